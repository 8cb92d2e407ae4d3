// A store that cannot be read, each way it happens: what the user's unsent
// messages become, and what the user and the log are told.
#include "shared/store/daos/messages_dao.h"
#include "shared/store/daos/outbox_dao.h"
#include "core/db/database_error.h"
#include "shared/store/store_fixture.h"
#include "shared/store/store_repair.h"
#include "shared/store/talvio_database_provider.h"
#include "core/di/di.h"
#include "core/security/secure_store_provider.h"
#include "l10n/app_localizations.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/power_cut_vfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const QString kSecretBody = QStringLiteral("a very private unsent text");
constexpr int kStorePage = 4096;

Message unsentMessage(int i) {
  Message m;
  m.clientId = QStringLiteral("unsent-%1").arg(i);
  m.chatId = QStringLiteral("chat-1");
  m.senderId = QStringLiteral("me");
  m.sentAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + i, Qt::UTC);
  m.status = MessageStatus::sending;
  m.content = TextContent{kSecretBody};
  return m;
}

OutgoingMessage outgoingOf(const Message& m) {
  return OutgoingMessage{m.chatId, m.clientId, m.content, std::nullopt, {}};
}

QList<Message> receivedPage(int page) {
  QList<Message> messages;
  for (int i = 0; i < 500; ++i) {
    Message m;
    m.clientId = QStringLiteral("received-%1-%2").arg(page).arg(i);
    m.id = QStringLiteral("server-%1-%2").arg(page).arg(i);
    m.chatId = QStringLiteral("chat-2");
    m.senderId = QStringLiteral("someone");
    m.sentAt = QDateTime::fromMSecsSinceEpoch(1'700'000'100'000LL + page * 1000 + i, Qt::UTC);
    m.status = MessageStatus::sent;
    m.content = TextContent{QString(300, QLatin1Char('x'))};
    messages.append(m);
  }
  return messages;
}

// A real store behind the database provider, as the app opens it.
class StoreRepairTest : public StoreTest {
 protected:
  void SetUp() override { startContainer(directory()); }
  void TearDown() override {
    stopContainer();
    StoreTest::TearDown();
  }

  void startContainer(const QString& folder, std::chrono::milliseconds checkDelay = 1h) {
    folder_ = folder;
    container_ = std::make_unique<ProviderContainer>(std::vector<Override>{
        secureStoreProvider.overrideWithValue(store_), databaseDirectoryProvider.overrideWithValue(folder),
        storeCheckDelayProvider.overrideWithValue(checkDelay)});
    notices_ = container_->read(storeRepairProvider)->notices().listen([this](const StoreRepaired& notice) {
      told_.push_back(notice);
    });
  }
  void stopContainer() {
    notices_.cancel();
    container_.reset();
    resultOf(QueryExecutor::waitForAllCloses());
  }

  std::shared_ptr<TalvioDatabase> database() { return resultOf(container_->read(talvioDatabaseProvider.future())); }

  // Two messages queued as the app queues them, then pages of received
  // messages: many pages of cache after the outbox's entries.
  void fill(TalvioDatabase& db, int pages = 6) {
    for (int i = 0; i < 2; ++i) {
      const Message m = unsentMessage(i);
      resultOf(db.outboxDao().queue(m, outgoingOf(m), m.sentAt));
    }
    for (int page = 0; page < pages; ++page) resultOf(db.messagesDao().upsertMessages(receivedPage(page)));
  }
  void fillAndClose() {
    fill(*database());
    stopContainer();
    startContainer(folder_);
  }

  static std::int64_t count(TalvioDatabase& db, const QString& sql) {
    const SqlValue value = resultOf(db.executor().run([sql](SqlConnection& c) { return c.scalar(sql); }));
    return std::get<std::int64_t>(value);
  }
  static std::int64_t unsent(TalvioDatabase& db) { return count(db, QStringLiteral("SELECT count(*) FROM outbox")); }
  // Unsent messages the thread shows: their rows, still "sending".
  static std::int64_t unsentRows(TalvioDatabase& db) {
    return count(db, QStringLiteral("SELECT count(*) FROM cached_messages WHERE status = 'sending' AND body = "
                                    "'a very private unsent text'"));
  }
  static std::int64_t received(TalvioDatabase& db) {
    return count(db, QStringLiteral("SELECT count(*) FROM cached_messages WHERE chat_id = 'chat-2'"));
  }

  // Overwrites `pages` pages of `file` from `page` on (negative: from the end) with noise.
  static void spoil(const QString& file, qint64 page, int pages) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadWrite));
    const qint64 count = out.size() / kStorePage;
    ASSERT_GT(count, 0);
    ASSERT_TRUE(out.seek((page < 0 ? count + page : page) * kStorePage));
    out.write(QByteArray(pages * kStorePage, '\xab'));
  }

  std::unique_ptr<ProviderContainer> container_;
  QString folder_;
  std::vector<StoreRepaired> told_;
  Subscription notices_;
};

TEST_F(StoreRepairTest, WhateverBefallsTheCacheTheUnsentMessagesStayAndTheUserIsToldWhatWasKept) {
  struct Case {
    const char* name;
    // Done to the closed store.
    std::function<void(StoreRepairTest&)> spoil;
    // What the reopened store holds of the two unsent messages, and what is said.
    int keptUnsent;
    std::optional<StoreRepaired> told;
    // Words of the log line that says why the cache starts empty; none when it does not.
    QString why;
  };
  const std::vector<Case> cases{
      {"cut-off file", [](StoreRepairTest& t) { QFile::resize(t.path(), QFileInfo(t.path()).size() / 2); }, 2,
       StoreRepaired{2, false}, QStringLiteral("SQLITE_CORRUPT")},
      {"empty file", [](StoreRepairTest& t) { QFile::resize(t.path(), 0); }, 2, StoreRepaired{2, false},
       QStringLiteral("empty")},
      {"damaged header", [](StoreRepairTest& t) { spoil(t.path(), 0, 1); }, 2, StoreRepaired{2, false},
       QStringLiteral("SQLITE_NOTADB")},
      // Another key opens neither file: the unsent messages cannot be read either.
      {"another key", [](StoreRepairTest& t) { t.replaceKey(QString(64, QLatin1Char('1'))); }, 0,
       StoreRepaired{0, true}, QStringLiteral("SQLITE_NOTADB")},
      // A newer version's store is used as it is: nothing to repair, nothing to say.
      {"newer schema",
       [](StoreRepairTest& t) {
         auto raw = t.raw(t.key());
         raw->setUserVersion(TalvioSchema::version + 5);
       },
       2, std::nullopt, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    told_.clear();
    fillAndClose();
    c.spoil(*this);

    LogCapture logs;
    auto db = database();
    EXPECT_EQ(unsent(*db), c.keptUnsent);
    EXPECT_EQ(unsentRows(*db), c.keptUnsent);
    if (c.told) {
      EXPECT_EQ(received(*db), 0);  // to be fetched again from the server
      ASSERT_EQ(told_.size(), 1u);
      EXPECT_EQ(told_[0], *c.told);
      EXPECT_TRUE(logs.contains(QStringLiteral("talvio.db"), 900, QStringLiteral("starts empty")));
      EXPECT_TRUE(logs.contains(QStringLiteral("talvio.db"), 900, c.why)) << c.why.toStdString();
      EXPECT_TRUE(
          logs.contains(QStringLiteral("talvio.db"), 900, QStringLiteral("%1 unsent messages kept").arg(c.keptUnsent)));
    } else {
      EXPECT_EQ(received(*db), 3000);
      EXPECT_TRUE(told_.empty());
      EXPECT_EQ(std::get<std::int64_t>(resultOf(db->executor().run([](SqlConnection& connection) {
                  return connection.scalar(QStringLiteral("PRAGMA user_version"));
                }))),
                TalvioSchema::version + 5);
    }
    EXPECT_TRUE(logs.nowhereContains(kSecretBody));
    EXPECT_TRUE(logs.nowhereContains(QStringLiteral("unsent-0")));

    // The store works on: the unsent messages are sent and leave the outbox.
    for (int i = 0; i < c.keptUnsent; ++i) resultOf(db->outboxDao().dequeue(QStringLiteral("unsent-%1").arg(i)));
    EXPECT_EQ(unsent(*db), 0);
    stopContainer();
    resultOf(store_->remove(SecureStoreKeys::dbKey));
    deleteStoreFiles(path());
    startContainer(folder_);
  }
}

TEST_F(StoreRepairTest, ADamagedPageThatNoReadMeetsIsFoundInTheBackgroundAndRepaired) {
  {
    auto db = database();
    fill(*db);
    // The file's last pages: a table the app never reads.
    resultOf(db->executor().run([](SqlConnection& c) {
      c.exec(QStringLiteral("VACUUM"));
      c.exec(QStringLiteral("CREATE TABLE never_read (x BLOB)"));
      for (int i = 0; i < 8; ++i) c.exec(QStringLiteral("INSERT INTO never_read VALUES (zeroblob(3000))"));
    }));
    stopContainer();
  }
  spoil(path(), -2, 2);
  startContainer(folder_, 0ms);

  LogCapture logs;

  auto damaged = database();
  EXPECT_EQ(unsent(*damaged), 2);
  ASSERT_EVENTUALLY(logs.contains(QStringLiteral("talvio.db"), 900, QStringLiteral("integrity check found")));
  // Whoever uses the store next (the app's screens watch it) gets the rebuilt one.
  std::shared_ptr<TalvioDatabase> healed;
  ASSERT_EVENTUALLY((healed = database()) != damaged);
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0], (StoreRepaired{2, false}));
  EXPECT_EQ(unsentRows(*healed), 2);
  EXPECT_EQ(received(*healed), 0);
}

TEST_F(StoreRepairTest, ADamagedPageFoundByAReadRebuildsTheStoreOnceKeepingTheUnsentMessages) {
  fillAndClose();
  spoil(path(), QFileInfo(path()).size() / kStorePage / 2, 20);

  auto damaged = database();
  // Two reads meet the damage; the store is rebuilt once.
  auto first = damaged->executor().run(
      [](SqlConnection& c) { return c.select(QStringLiteral("SELECT * FROM cached_messages")).size(); });
  auto second = damaged->executor().run(
      [](SqlConnection& c) { return c.select(QStringLiteral("SELECT * FROM cached_messages")).size(); });
  EXPECT_THROW(resultOf(std::move(first)), DatabaseException);
  EXPECT_ANY_THROW(resultOf(std::move(second)));

  auto healed = database();
  EXPECT_NE(healed, damaged);
  EXPECT_EQ(unsent(*healed), 2);
  EXPECT_EQ(unsentRows(*healed), 2);
  EXPECT_EQ(received(*healed), 0);
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0], (StoreRepaired{2, false}));
  // The rebuilt store stays as it is at the next opening.
  EXPECT_EQ(database(), healed);
}

TEST_F(StoreRepairTest, ADamagedOutboxStoreGivesWhatItStillHolds) {
  fillAndClose();
  // Page 1 holds the store's header and schema; the entries sit further on.
  const QString outbox = outboxFileFor(path());
  {
    QFile file(outbox);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_GE(file.size(), 4 * kStorePage);
  }
  spoil(outbox, -1, 1);

  auto db = database();
  ASSERT_EQ(told_.size(), 1u);
  // Whatever the damaged page held is gone; the rest came back, rows and all.
  EXPECT_EQ(told_[0], (StoreRepaired{int(unsent(*db)), true, StoreDamage::outbox}));
  EXPECT_EQ(unsentRows(*db), unsent(*db));
  EXPECT_EQ(received(*db), 3000);  // the cache was not touched
}

// A power cut keeps only what reached the disk: the cache's last commits may
// go (the server gives them again), the outbox's never do.
TEST_F(StoreRepairTest, APowerCutLosesNoUnsentMessage) {
  QTemporaryDir afterCut;
  ASSERT_TRUE(afterCut.isValid());
  {
    PowerCutVfs disk;
    auto db = database();
    fill(*db, 1);
    disk.cutPowerInto(directory(), afterCut.path());
    stopContainer();
  }
  startContainer(afterCut.path());
  auto db = database();
  EXPECT_EQ(unsent(*db), 2);
  EXPECT_EQ(unsentRows(*db), 2);
  EXPECT_TRUE(told_.empty());
}

// The outbox store alone cannot be read: the chats stay, and the notice
// speaks of the messages waiting to be sent, not of the chats.
TEST_F(StoreRepairTest, AnUnreadableOutboxStoreAloneIsToldForWhatItIs) {
  fillAndClose();
  spoil(outboxFileFor(path()), 0, 1);

  auto db = database();
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0], (StoreRepaired{0, true, StoreDamage::outbox}));
  EXPECT_EQ(unsent(*db), 0);
  EXPECT_EQ(received(*db), 3000);  // the cache was not touched
  const QString notice = noticeOf(told_[0], AppLocalizations::english());
  EXPECT_FALSE(notice.contains(QStringLiteral("chats"))) << notice.toStdString();
  EXPECT_TRUE(notice.contains(QStringLiteral("waiting to be sent"))) << notice.toStdString();
}

// After a kill or a power cut the outbox store's last commits are in its log.
// A log torn in the middle (a damaged frame, or a damaged header) makes
// SQLite skip every commit from there on without an error: the user is told.
TEST_F(StoreRepairTest, ATornOutboxLogNeverLosesUnsentMessagesUntold) {
  struct Case {
    const char* name;
    // The frame of the outbox log to spoil; none: its header.
    std::optional<int> frame;
  };
  for (const Case& c :
       {Case{"a damaged frame", 1}, Case{"a damaged header", std::nullopt}, Case{"nothing damaged", -1}}) {
    SCOPED_TRACE(c.name);
    told_.clear();
    QTemporaryDir before;
    QTemporaryDir afterCut;
    ASSERT_TRUE(before.isValid() && afterCut.isValid());
    stopContainer();
    startContainer(before.path());
    {
      PowerCutVfs disk;
      auto db = database();
      fill(*db, 1);
      for (int i = 2; i < 6; ++i) {
        const Message m = unsentMessage(i);
        resultOf(db->outboxDao().queue(m, outgoingOf(m), m.sentAt));
      }
      disk.cutPowerInto(before.path(), afterCut.path());
      stopContainer();
    }
    const QString log = outboxFileFor(QDir(afterCut.path()).filePath(databaseFileName)) + QStringLiteral("-wal");
    QFile wal(log);
    ASSERT_TRUE(wal.open(QIODevice::ReadWrite));
    const qint64 frames = (wal.size() - 32) / (24 + kStorePage);
    ASSERT_GE(frames, 6) << "the queued messages are in the outbox store's log";
    if (c.frame && *c.frame >= 0) {
      ASSERT_TRUE(wal.seek(32 + *c.frame * (24 + kStorePage) + 24 + 100));
      wal.write(QByteArray(16, '\xab'));
    } else if (!c.frame) {
      ASSERT_TRUE(wal.seek(0));
      wal.write(QByteArray(8, '\xab'));
    }
    wal.close();

    startContainer(afterCut.path());
    auto db = database();
    if (c.frame == -1) {
      EXPECT_EQ(unsent(*db), 6);
      EXPECT_TRUE(told_.empty());
    } else {
      EXPECT_LT(unsent(*db), 6);
      ASSERT_EQ(told_.size(), 1u);
      EXPECT_EQ(told_[0], (StoreRepaired{int(unsent(*db)), true, StoreDamage::outboxLog}));
    }
  }
}

TEST_F(StoreRepairTest, TheStoreIsTheUsersAlone) {
  // A folder left open by an earlier version is closed as well.
  ASSERT_TRUE(QDir().mkpath(directory()));
  fs::permissions(directory().toStdString(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
  auto db = database();
  resultOf(db->executor().run(
      [](SqlConnection& c) { c.execute(QStringLiteral("INSERT INTO sync_cursors VALUES ('c1', 1, NULL)")); }));
  const auto modeOf = [](const QString& file) { return fs::status(file.toStdString()).permissions(); };
  EXPECT_EQ(modeOf(directory()), fs::perms::owner_all);
  for (const QString& file : {path(), outboxFileFor(path())}) {
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
      ASSERT_TRUE(QFile::exists(file + suffix)) << (file + suffix).toStdString();
      EXPECT_EQ(modeOf(file + suffix), fs::perms::owner_read | fs::perms::owner_write) << suffix.toStdString();
    }
  }
}

}  // namespace
}  // namespace talvio
