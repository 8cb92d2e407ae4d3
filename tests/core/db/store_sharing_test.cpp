// One store, two writers: a second process (a second instance, a tool) and
// this one. Each waits for the other's write instead of failing; a write that
// still finds the store held is logged with SQLite's code and tried again.
#include "shared/store/daos/messages_dao.h"
#include "shared/store/daos/outbox_dao.h"
#include "core/db/database_error.h"
#include "shared/store/store_fixture.h"
#include "core/sync/remote_mirror.h"
#include "core/utils/reactive/value_stream.h"
#include "support/eventually.h"
#include "support/log_capture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// These variables carry the folder, the key and the writer's name to the child process. The folder
// also acts as the switch: without it the child's test is skipped in a normal run.
const char* const kSharedDirVariable = "TALVIO_SHARED_STORE_DIR";
const char* const kSharedKeyVariable = "TALVIO_SHARED_STORE_KEY";
const char* const kSharedNameVariable = "TALVIO_SHARED_STORE_WRITER";
// Each writer stores 30 pages of 50 messages and queues one more message on each of its first 15
// pages.
constexpr int kSharedPages = 30;
constexpr int kSharedQueued = 15;

// One writer's work: pages of received messages and queued messages, interleaved.
void writeAsOneWriter(TalvioDatabase& db, const QString& writer) {
  for (int page = 0; page < kSharedPages; ++page) {
    QList<Message> messages;
    for (int i = 0; i < 50; ++i) {
      Message m;
      // The writer's name keeps the ids of the two processes apart, as in this-p0-0 and
      // other-p0-0. With shared ids one upsert would overwrite the other and the final count would
      // fall short.
      m.clientId = QStringLiteral("%1-p%2-%3").arg(writer).arg(page).arg(i);
      m.id = m.clientId;
      m.chatId = QStringLiteral("chat-%1").arg(i % 5);
      m.senderId = QStringLiteral("someone");
      // Pages lie 100 ms apart and hold 50 messages 1 ms apart, so no two received messages of one
      // writer share a time.
      m.sentAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + page * 100 + i, Qt::UTC);
      m.status = MessageStatus::sent;
      m.content = TextContent{QStringLiteral("line %1 of page %2").arg(i).arg(page)};
      messages.append(m);
    }
    // The write may have to wait for the other process, hence the long limit.
    resultOf(db.messagesDao().upsertMessages(messages), 60s);
    if (page < kSharedQueued) {
      Message mine;
      mine.clientId = QStringLiteral("%1-unsent-%2").arg(writer).arg(page);
      mine.chatId = QStringLiteral("chat-0");
      mine.senderId = QStringLiteral("me");
      mine.sentAt = QDateTime::fromMSecsSinceEpoch(1'700'000'500'000LL + page, Qt::UTC);
      mine.status = MessageStatus::sending;
      mine.content = TextContent{QStringLiteral("unsent %1").arg(page)};
      // Queuing stores the message in cached_messages as well as in the outbox; the totals
      // expected at the end count it in both.
      resultOf(db.outboxDao().queue(mine, OutgoingMessage{mine.chatId, mine.clientId, mine.content, std::nullopt, {}},
                                    mine.sentAt),
               60s);
    }
  }
}

// The other process: this test binary again.
TEST(StoreSharingChild, WritesBesideTheParent) {
  const QByteArray directory = qgetenv(kSharedDirVariable);
  if (directory.isEmpty()) GTEST_SKIP() << "runs only as the child of StoreSharing";
  auto secure = std::make_shared<InMemorySecureStore>();
  // The key comes from the parent, so both processes open the same encrypted file with the same
  // key.
  resultOf(secure->write(SecureStoreKeys::dbKey, QString::fromLatin1(qgetenv(kSharedKeyVariable))));
  auto db = resultOf(openTalvioDatabase(QString::fromLocal8Bit(directory), secure));
  // A finished job proves that the connection is open before the parent is told to start.
  resultOf(db->executor().run([](SqlConnection& c) { return c.userVersion(); }));
  std::printf("ready\n");
  // Output to a pipe is buffered, so without the flush the parent could wait for a line that is
  // still in this process.
  std::fflush(stdout);
  writeAsOneWriter(*db, QString::fromLatin1(qgetenv(kSharedNameVariable)));
  resultOf(db->close());
}

class StoreSharingTest : public StoreTest {};

TEST_F(StoreSharingTest, TwoProcessesWritingOneStoreLoseNothing) {
  // Opened before the child starts, so the child finds a store that already exists.
  auto db = openReady();
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kSharedDirVariable), directory());
  environment.insert(QString::fromLatin1(kSharedKeyVariable), key());
  environment.insert(QString::fromLatin1(kSharedNameVariable), QStringLiteral("other"));
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=StoreSharingChild.WritesBesideTheParent")});
  ASSERT_TRUE(child.waitForStarted(10'000));
  QByteArray output;
  // The output arrives in pieces, mixed with the test runner's own lines, so it is gathered until
  // the whole word is there.
  while (!output.contains("ready\n")) {
    ASSERT_TRUE(child.waitForReadyRead(60'000)) << child.readAllStandardError().toStdString();
    output += child.readAllStandardOutput();
  }

  // Starts only after the child is ready, so that the two really write at the same time.
  writeAsOneWriter(*db, QStringLiteral("this"));
  // The child may be done already (its end seen while the parent wrote): waitForFinished is false then.
  ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(120'000));
  output += child.readAll();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // A skipped test also ends with exit code 0; this line shows that the child's test ran and
  // passed.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();

  const auto counts = resultOf(db->executor().run([](SqlConnection& c) {
    return std::pair{std::get<std::int64_t>(c.scalar(QStringLiteral("SELECT count(*) FROM cached_messages"))),
                     std::get<std::int64_t>(c.scalar(QStringLiteral("SELECT count(*) FROM outbox")))};
  }));
  // Each writer adds 30 * 50 + 15 = 1515 rows, so 3030 in all, and the outbox holds 2 * 15 = 30.
  EXPECT_EQ(counts.first, 2 * (kSharedPages * 50 + kSharedQueued));
  EXPECT_EQ(counts.second, 2 * kSharedQueued);
}

// An online signal that stays online.
class SharingOnline final : public OnlineSignal {
 public:
  bool isOnline() const override { return true; }
  Stream<bool> watch() const override { return value.watch(); }
  ValueStream<bool> value{true};
};

TEST_F(StoreSharingTest, AnUpdateThatFindsTheStoreHeldIsLoggedWithItsCodeAndAppliedOnceItIsFree) {
  // The timeout is a setting shared beyond this test, so its value is kept and put back at the
  // end. At 50 ms the held store is reported soon instead of after a long wait.
  const auto restore = storeBusyTimeout();
  setStoreBusyTimeout(50ms);
  auto db = openReady();
  // Another writer holds the store.
  auto other = raw(key());
  // Takes the write lock at once, without writing anything, so the mirror's insert finds the store
  // busy.
  other->exec(QStringLiteral("BEGIN IMMEDIATE"));

  LogCapture logs;
  StreamController<QString> remote;
  auto mirror = RemoteMirror<QString>::create(
      [db](QString chatId) -> QCoro::Task<> {
        // The chat id is copied into the job, and the captured db keeps the store alive while the
        // write is pending.
        auto writing = db->executor().run([chatId](SqlConnection& c) {
          c.execute(QStringLiteral("INSERT INTO sync_cursors VALUES (?, 1, NULL)"), {chatId});
        });
        co_await std::move(writing);
      },
      QStringLiteral("cursors"), std::make_shared<SharingOnline>(), [&remote] { return remote.stream(); });
  mirror->acquire();
  remote.add(QStringLiteral("c1"));

  // The lock is released only after this entry appears, which proves that the first attempt
  // failed. Released earlier, the insert might succeed without ever being busy.
  ASSERT_EVENTUALLY(!logs.matching(QStringLiteral("talvio.sync"), 900, QStringLiteral("busy")).isEmpty());
  const LogRecord busy = logs.matching(QStringLiteral("talvio.sync"), 900, QStringLiteral("busy")).first();
  EXPECT_EQ(busy.errorCode, QStringLiteral("SQLITE_BUSY"));
  other->exec(QStringLiteral("COMMIT"));

  // The update was sent once, so the row can only come from the mirror's own retry; the query is
  // repeated until that has happened.
  EXPECT_EVENTUALLY_EQ(resultOf(db->executor().run([](SqlConnection& c) {
                         return c.select(QStringLiteral("SELECT * FROM sync_cursors WHERE chat_id = 'c1'")).size();
                       })),
                       1u);
  EXPECT_FALSE(logs.contains(QStringLiteral("talvio.sync"), 900, QStringLiteral("could not apply")));
  // The mirror's source refers to the local stream controller, so the mirror is disposed of before
  // this function ends.
  mirror->release();
  resultOf(mirror->dispose());
  other.reset();
  setStoreBusyTimeout(restore);
}

}  // namespace
}  // namespace talvio
