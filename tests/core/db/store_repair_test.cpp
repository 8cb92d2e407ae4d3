/*
 * Damages a store file on disk and checks that opening or reading it through the database provider
 * replaces it with a working one that still holds the unsent messages. A test first fills the
 * store through a direct connection and closes it, then spoils the file, and only then asks the
 * provider for the database. Repairs are observed from two sides, the notices gathered in told_
 * and the captured log. The last test checks the access rights of the folder and files instead.
 */
#include "core/db/database_error.h"
#include "core/db/store_fixture.h"
#include "core/db/store_repair.h"
#include "core/db/talvio_database_provider.h"
#include "core/di/di.h"
#include "core/security/secure_store_provider.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace talvio {
namespace {

namespace fs = std::filesystem;

// Stored as the body of the unsent messages: it must survive a repair in the store but never turn
// up in a log.
const QString kSecretBody = QStringLiteral("a very private unsent text");

// A real store behind the database provider, as the app opens it.
class StoreRepairTest : public StoreTest {
 protected:
  void SetUp() override {
    container_ = std::make_unique<ProviderContainer>(std::vector<Override>{
        secureStoreProvider.overrideWithValue(store_), databaseDirectoryProvider.overrideWithValue(directory())});
    // Listening starts before the database is first read, because a repair can happen during that
    // very opening.
    notices_ = container_->read(storeRepairProvider)->notices().listen([this](const StoreRepaired& notice) {
      told_.push_back(notice);
    });
  }
  void TearDown() override {
    // The order matters: the listener writes to told_, so it goes first; then the container lets
    // go of the store, and the file's closing is awaited before the base class tears down the
    // rest.
    notices_.cancel();
    container_.reset();
    resultOf(QueryExecutor::waitForCloses(path()));
    StoreTest::TearDown();
  }

  // Asks the provider afresh on each call, so it returns the same store until a repair and the new
  // one afterwards.
  std::shared_ptr<TalvioDatabase> database() { return resultOf(container_->read(talvioDatabaseProvider.future())); }

  // Two unsent messages written first, so their rows sit on the first pages;
  // then enough received messages to fill many pages after them.
  void fill() {
    auto db = openReady();
    resultOf(db->executor().transaction([](SqlConnection& c) {
      for (std::int64_t i = 0; i < 2; ++i) {
        const QString id = QStringLiteral("unsent-%1").arg(i);
        c.execute(QStringLiteral("INSERT INTO outbox (client_id, chat_id, payload, attempts, created_at_ms) "
                                 "VALUES (?, 'chat-1', '{}', 0, ?)"),
                  {id, i});
        c.execute(QStringLiteral("INSERT INTO cached_messages (client_id, chat_id, sent_at_ms, status, body, payload) "
                                 "VALUES (?, 'chat-1', ?, 'sending', ?, '{}')"),
                  {id, i, kSecretBody});
      }
      for (std::int64_t i = 0; i < 3000; ++i) {
        // 3000 payloads of 300 characters make about 900,000 bytes, some 220 pages of 4096, so the
        // middle of the file lies well past the unsent rows.
        c.execute(QStringLiteral("INSERT INTO cached_messages (client_id, server_id, chat_id, sent_at_ms, status, "
                                 "payload) VALUES (?, ?, 'chat-2', ?, 'sent', ?)"),
                  {QStringLiteral("received-%1").arg(i), QStringLiteral("server-%1").arg(i), 1000 + i,
                   QString(300, QLatin1Char('x'))});
      }
    }));
    closeAll();
  }

  static std::int64_t count(TalvioDatabase& db, const QString& sql) {
    const SqlValue value = resultOf(db.executor().run([sql](SqlConnection& c) { return c.scalar(sql); }));
    return std::get<std::int64_t>(value);
  }
  static std::int64_t unsent(TalvioDatabase& db) { return count(db, QStringLiteral("SELECT count(*) FROM outbox")); }
  static std::int64_t received(TalvioDatabase& db) {
    return count(db, QStringLiteral("SELECT count(*) FROM cached_messages WHERE chat_id = 'chat-2'"));
  }

  // Overwrites `pages` pages from the middle of the file with noise.
  void spoilMiddle(int pages) {
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 page = 4096;
    // Rounds down to the start of a page: for a file of 1,000,000 bytes, 500,000 / 4096 gives 122
    // and the noise starts at 499,712.
    const qint64 from = (file.size() / 2 / page) * page;
    ASSERT_TRUE(file.seek(from));
    file.write(QByteArray(pages * page, '\xab'));
  }

  std::unique_ptr<ProviderContainer> container_;
  std::vector<StoreRepaired> told_;
  Subscription notices_;
};

TEST_F(StoreRepairTest, ACutOffStoreIsRebuiltAtOpeningWithItsUnsentMessages) {
  fill();
  // Cuts off the second half and keeps the first pages, where the unsent rows are.
  QFile::resize(path(), QFileInfo(path()).size() / 2);

  // Created before the opening, since the repair is logged while the store opens.
  LogCapture logs;
  auto db = database();
  EXPECT_EQ(unsent(*db), 2);
  EXPECT_EQ(received(*db), 0);  // to be filled again from the server
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].keptMessages, 2);
  EXPECT_TRUE(logs.contains(QStringLiteral("talvio.db"), 900, QStringLiteral("2 unsent messages kept")));
  EXPECT_TRUE(logs.nowhereContains(kSecretBody));
  EXPECT_TRUE(logs.nowhereContains(QStringLiteral("unsent-0")));
}

TEST_F(StoreRepairTest, ADamagedPageFoundByAReadRebuildsTheStoreOnce) {
  fill();
  spoilMiddle(40);

  auto damaged = database();
  EXPECT_EQ(unsent(*damaged), 2);  // the opening reads only the first pages
  // Two reads meet the damage; the store is rebuilt once.
  auto first = damaged->executor().run(
      [](SqlConnection& c) { return c.select(QStringLiteral("SELECT * FROM cached_messages")).size(); });
  auto second = damaged->executor().run(
      [](SqlConnection& c) { return c.select(QStringLiteral("SELECT * FROM cached_messages")).size(); });
  // Both reads were started before either is awaited, so the second is already under way or
  // waiting when the first meets the damage.
  EXPECT_THROW(resultOf(std::move(first)), DatabaseException);
  // The second read may fail for another reason than the damage itself, so just the fact that it
  // fails is checked.
  EXPECT_ANY_THROW(resultOf(std::move(second)));

  auto healed = database();
  // The old pointer is still held here, so the new store cannot have the same address by chance.
  EXPECT_NE(healed, damaged);
  EXPECT_EQ(unsent(*healed), 2);
  EXPECT_EQ(
      count(*healed, QStringLiteral("SELECT count(*) FROM cached_messages WHERE body = 'a very private unsent text'")),
      2);
  EXPECT_EQ(received(*healed), 0);
  EXPECT_EQ(told_.size(), 1u);
  // The rebuilt store reads whole, and stays as it is at the next opening.
  EXPECT_EQ(count(*healed, QStringLiteral("SELECT count(*) FROM cached_messages")), 2);
  EXPECT_EQ(database(), healed);
}

TEST_F(StoreRepairTest, TheStoreIsTheUsersAlone) {
  // A folder left open by an earlier version is closed as well.
  ASSERT_TRUE(QDir().mkpath(directory()));
  fs::permissions(directory().toStdString(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
  auto db = database();
  // A write makes SQLite create the -wal and -shm files, whose rights are checked below along with
  // the database's own.
  resultOf(db->executor().run(
      [](SqlConnection& c) { c.execute(QStringLiteral("INSERT INTO sync_cursors VALUES ('c1', 1, NULL)")); }));
  const auto modeOf = [](const QString& file) { return fs::status(file.toStdString()).permissions(); };
  EXPECT_EQ(modeOf(directory()), fs::perms::owner_all);
  for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
    ASSERT_TRUE(QFile::exists(path() + suffix)) << suffix.toStdString();
    EXPECT_EQ(modeOf(path() + suffix), fs::perms::owner_read | fs::perms::owner_write) << suffix.toStdString();
  }
}

}  // namespace
}  // namespace talvio
