// The desktop session ends the program with SIGTERM (a logout, a shutdown):
// the program quits as on Quit, and its store is closed on the way out.
#include "bootstrap.h"
#include "shared/store/daos/outbox_dao.h"
#include "shared/store/database_opener.h"
#include "core/db/query_executor.h"
#include "shared/store/talvio_database_provider.h"
#include "core/di/provider_container.h"
#include "core/diagnostics/termination_signals.h"
#include "core/security/secure_store_keys.h"
#include "core/security/secure_store_provider.h"
#include "core/utils/wait_for.h"
#include "support/in_memory_secure_store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Carries the store's folder from parent to child and tells each test which of the two processes
// it runs in: empty means the parent.
const char* const kTerminationDirVariable = "TALVIO_TERMINATION_DIR";
const char* const kTerminationKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Each call makes a new keyring, held in memory by one process. The fixed key is what lets the
// parent reopen the store that the child wrote.
std::shared_ptr<InMemorySecureStore> terminationKeyring() {
  auto store = std::make_shared<InMemorySecureStore>();
  waitForTask(store->write(SecureStoreKeys::dbKey, QString::fromLatin1(kTerminationKey)));
  return store;
}

// The program: a store open with an unsent message, until the session ends it.
// As the call media library writes: writev, which cannot ask for the error alone.
TEST(Termination, AWriteToASocketWhosePeerHasGoneFailsAndTheProgramGoesOn) {
  // Needed before the write: SIGPIPE's default action would end the whole test process instead of
  // letting writev return -1.
  ignoreBrokenPipes();
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  ::close(ends[1]);
  char byte = 'x';
  iovec piece{&byte, 1};
  errno = 0;
  EXPECT_EQ(::writev(ends[0], &piece, 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(ends[0]);
}

TEST(TerminationChild, RunsUntilTheSessionEndsIt) {
  const QString directory = qEnvironmentVariable(kTerminationDirVariable);
  if (directory.isEmpty()) GTEST_SKIP() << "runs only as the child of Termination";
  // Installed before "ready" is printed, since the parent sends SIGTERM as soon as it reads that
  // line.
  quitOnTerminationSignals();
  {
    // The container lives in this inner block, so it is destroyed after the event loop returns and
    // before endRun() is called.
    ProviderContainer container({secureStoreProvider.overrideWithValue(terminationKeyring()),
                                 databaseDirectoryProvider.overrideWithValue(directory)});
    auto db = waitForTask(container.read(talvioDatabaseProvider.future()));
    Message unsent;
    unsent.clientId = QStringLiteral("unsent-1");
    unsent.chatId = QStringLiteral("chat-1");
    unsent.senderId = QStringLiteral("me");
    unsent.sentAt = QDateTime::currentDateTimeUtc();
    unsent.status = MessageStatus::sending;
    unsent.content = TextContent{QStringLiteral("written just before the logout")};
    // Waited for before "ready", so the message is already queued when the signal comes.
    waitForTask(db->outboxDao().queue(
        unsent, OutgoingMessage{unsent.chatId, unsent.clientId, unsent.content, std::nullopt, {}}, unsent.sentAt));
    std::printf("ready\n");
    // Stdout is a pipe here and therefore buffered; without the flush the parent would wait for
    // "ready" until its read timed out.
    std::fflush(stdout);
    EXPECT_EQ(QApplication::exec(), 0);
  }
  endRun();
}

TEST(Termination, SigtermQuitsAndClosesTheStore) {
  if (!qEnvironmentVariableIsEmpty(kTerminationDirVariable)) GTEST_SKIP() << "already the child";
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kTerminationDirVariable), directory.path());
  child.setProcessEnvironment(environment);
  // Starts this same test binary again, filtered down to the one test that plays the program.
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=TerminationChild.RunsUntilTheSessionEndsIt")});
  ASSERT_TRUE(child.waitForStarted(10'000));
  QByteArray output;
  // Output can arrive in pieces and starts with the test framework's own lines, so it is gathered
  // until the marker appears. The 60 seconds limit each wait, not the whole loop.
  while (!output.contains("ready\n")) {
    ASSERT_TRUE(child.waitForReadyRead(60'000)) << child.readAllStandardError().toStdString();
    output += child.readAllStandardOutput();
  }
  const QString store = QDir(directory.path()).filePath(databaseFileName);
  // Shows that the store is open with a live log, which gives the later check that the log is gone
  // its meaning.
  ASSERT_TRUE(QFile::exists(store + QStringLiteral("-wal")));

  child.terminate();  // SIGTERM
  ASSERT_TRUE(child.waitForFinished(30'000));
  output += child.readAll();
  // A process killed by the signal itself would be reported as CrashExit.
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // Exit code 0 is not enough: a skipped test also gives it, but the summary would then count 0
  // passed tests.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
  // Closed, not left open: the last close folds each log into its file and removes it.
  for (const QString& file : {store, outboxFileFor(store)}) {
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal"))) << file.toStdString();
  }

  {
    ProviderContainer container({secureStoreProvider.overrideWithValue(terminationKeyring()),
                                 databaseDirectoryProvider.overrideWithValue(directory.path())});
    auto db = waitForTask(container.read(talvioDatabaseProvider.future()));
    const auto entries = waitForTask(db->outboxDao().pending());
    // Stops the test on an empty list, so front() below has an element to read.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front().clientId, QStringLiteral("unsent-1"));
  }
  // Comes after the block has destroyed the container and before `directory` goes out of scope and
  // removes the folder under the store.
  waitForTask(QueryExecutor::waitForAllCloses());
}

}  // namespace
}  // namespace talvio
