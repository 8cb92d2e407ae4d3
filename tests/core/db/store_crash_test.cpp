// A process killed while it writes pages of messages: every page it saw
// committed is in the store, no page is there in part, and the store opens
// and searches cleanly. The writer is this test binary run again as a child.
#include "shared/store/daos/messages_dao.h"
#include "shared/store/store_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>
#include <thread>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

const char* const kCrashDirVariable = "TALVIO_STORE_CRASH_DIR";
const char* const kCrashKeyVariable = "TALVIO_STORE_CRASH_KEY";
constexpr int kCrashPageSize = 400;

QList<Message> crashPage(int page) {
  QList<Message> messages;
  for (int i = 0; i < kCrashPageSize; ++i) {
    Message m;
    m.clientId = QStringLiteral("srv-p%1-%2").arg(page).arg(i);
    m.id = QStringLiteral("p%1-%2").arg(page).arg(i);
    m.chatId = QStringLiteral("chat-%1").arg(i % 7);
    m.senderId = QStringLiteral("u1");
    m.sentAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + page * 10'000LL + i, Qt::UTC);
    m.status = MessageStatus::sent;
    m.seq = page * kCrashPageSize + i + 1;
    m.content = TextContent{QStringLiteral("page %1 line %2 of the crash run").arg(page).arg(i)};
    messages.append(m);
  }
  return messages;
}

// The writer: runs only as the child, writing pages until it is killed.
TEST(StoreCrashChild, WritesPagesUntilKilled) {
  const QByteArray directory = qgetenv(kCrashDirVariable);
  if (directory.isEmpty()) GTEST_SKIP() << "runs only as the child of StoreCrash";
  auto secure = std::make_shared<InMemorySecureStore>();
  resultOf(secure->write(SecureStoreKeys::dbKey, QString::fromLatin1(qgetenv(kCrashKeyVariable))));
  auto db = resultOf(openTalvioDatabase(QString::fromLocal8Bit(directory), secure));
  for (int page = 0;; ++page) {
    resultOf(db->messagesDao().upsertMessages(crashPage(page)), 60s);
    std::printf("committed %d\n", page);
    std::fflush(stdout);
  }
}

class StoreCrashTest : public StoreTest {};

TEST_F(StoreCrashTest, AKilledWriterKeepsEveryCommittedPageAndTheStoreOpensCleanly) {
  const QString hexKey = key();
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kCrashDirVariable), directory());
  environment.insert(QString::fromLatin1(kCrashKeyVariable), hexKey);
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=StoreCrashChild.WritesPagesUntilKilled")});
  ASSERT_TRUE(child.waitForStarted(10'000));

  // Kill it at a random moment of its eighth page or later: it spends nearly
  // all its time inside a transaction.
  int lastReported = -1;
  QByteArray pending;
  while (lastReported < 7) {
    ASSERT_TRUE(child.waitForReadyRead(60'000)) << child.readAllStandardError().toStdString();
    pending += child.readAllStandardOutput();
    qsizetype end = 0;
    while ((end = pending.indexOf('\n')) >= 0) {
      const QByteArray line = pending.left(end);
      pending.remove(0, end + 1);
      if (line.startsWith("committed ")) lastReported = line.mid(10).toInt();
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch() % 37));
  child.kill();
  child.waitForFinished(10'000);
  pending += child.readAllStandardOutput();
  for (const QByteArray& line : pending.split('\n')) {
    if (line.startsWith("committed ")) lastReported = std::max(lastReported, line.mid(10).toInt());
  }

  auto db = openReady();
  const auto perPage = resultOf(db->executor().run([](SqlConnection& c) {
    QList<std::int64_t> counts;
    for (const SqlRow& row : c.select(QStringLiteral(
             "SELECT substr(client_id, 6, instr(substr(client_id, 6), '-') - 1) AS page, count(*) AS n "
             "FROM cached_messages GROUP BY page ORDER BY CAST(page AS INTEGER)"))) {
      counts.append(row.integer(QStringLiteral("n")));
    }
    return counts;
  }));
  // Every reported page whole; at most one more (committed before its report), also whole.
  ASSERT_GE(perPage.size(), lastReported + 1);
  ASSERT_LE(perPage.size(), lastReported + 2);
  for (std::int64_t count : perPage) EXPECT_EQ(count, kCrashPageSize);

  resultOf(db->executor().run([](SqlConnection& c) {
    EXPECT_EQ(std::get<QString>(c.scalar(QStringLiteral("PRAGMA integrity_check"))), QStringLiteral("ok"));
    c.exec(QStringLiteral("INSERT INTO message_fts(message_fts) VALUES ('integrity-check')"));
    c.exec(QStringLiteral("INSERT INTO message_search(message_search) VALUES ('integrity-check')"));
  }));
  const QList<Message> found = resultOf(db->messagesDao().search(QStringLiteral("line 7 of the crash")));
  EXPECT_EQ(found.size(), perPage.size());
  resultOf(db->messagesDao().upsertMessages(crashPage(1000)));
}

}  // namespace
}  // namespace talvio
