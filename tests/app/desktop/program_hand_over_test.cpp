// The program itself, started again while it runs: each later start hands over
// and ends at once, while threads of its own start-up (the bundled fonts, the
// keyring's client) may still be at work.
#include "support/eventually.h"
#include "support/test_paths.h"
#include "support/test_session.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// A start that ended while its fonts were still being added once crashed in
// about half of the runs: ten starts make a miss unlikely.
constexpr int kLaterStarts = 10;
constexpr int kStartMs = 30'000;

QProcessEnvironment programEnvironment(const QTemporaryDir& home) {
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // The running instance says when its first window is up.
  environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("talvio.startup.info=true"));
  return environment;
}

TEST(ProgramHandOver, LaterStartsEndCleanlyWhileTheirStartUpThreadsWork) {
  if (!inPrivateTestSession()) GTEST_SKIP() << "needs the private test session (scripts/with-test-session)";
  ASSERT_TRUE(QFileInfo::exists(QStringLiteral(TALVIO_PROGRAM))) << TALVIO_PROGRAM;
  const LongerWaits waits(std::chrono::milliseconds(kStartMs));
  QTemporaryDir home;
  const QProcessEnvironment environment = programEnvironment(home);

  QProcess first;
  first.setProcessEnvironment(environment);
  first.setProcessChannelMode(QProcess::MergedChannels);
  first.start(QStringLiteral(TALVIO_PROGRAM), {});
  QString output;
  ASSERT_EVENTUALLY(
      (output += QString::fromLocal8Bit(first.readAll())).contains(QStringLiteral("first window after")) ||
      first.state() == QProcess::NotRunning);
  ASSERT_EQ(first.state(), QProcess::Running) << output.toStdString();

  for (int i = 0; i < kLaterStarts; ++i) {
    SCOPED_TRACE(i);
    QProcess later;
    later.setProcessEnvironment(environment);
    later.setProcessChannelMode(QProcess::MergedChannels);
    later.start(QStringLiteral(TALVIO_PROGRAM), {});
    ASSERT_TRUE(later.waitForFinished(kStartMs));
    const std::string said = QString::fromLocal8Bit(later.readAll()).toStdString();
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit) << said;
    EXPECT_EQ(later.exitCode(), 0) << said;
  }

  first.terminate();
  EXPECT_TRUE(first.waitForFinished(kStartMs));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
}

}  // namespace TALVIO_FILE_LOCAL
}  // namespace talvio
