// The media engine is not part of start-up: libmpv is opened by the first
// player. Checked on the real program and on a child process of this suite,
// whose own players have long opened the engine in this process.

#include "core/utils/media/media_engine.h"
#include "core/utils/media/mpv_library.h"
#include "core/utils/media/mpv_player.h"
#include "support/event_loop.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtMath>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// The shared libraries mapped into process `pid` whose file name contains `part`.
QStringList mappedLibraries(qint64 pid, const QString& part) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  // An unreadable list gives one entry instead of none, so a check that a library is absent fails
  // rather than passing by accident.
  if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("(maps unreadable)")};
  QStringList found;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QString path = QString::fromLocal8Bit(line).section(QLatin1Char(' '), -1);
    // A library has one line for each mapped segment, so repeated paths are skipped.
    if (path.contains(part) && !found.contains(path)) found << path;
  }
  return found;
}

// One second of a 440 Hz tone as 8 kHz mono 16-bit PCM.
QString writeTone(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  QDataStream out(&file);
  // WAV numbers are little-endian, while QDataStream writes big-endian unless told otherwise.
  out.setByteOrder(QDataStream::LittleEndian);
  constexpr int kRate = 8000;
  const quint32 dataBytes = kRate * 2;
  // Raw writes put out just the four letters. Streaming the text with << would add a length and a
  // final zero.
  out.writeRawData("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 36 bytes of remaining header plus 8000 * 2
  // bytes of samples make 16036.
  out << quint32(36 + dataBytes);
  out.writeRawData("WAVEfmt ", 8);
  // The format block in order: its 16 bytes of length, PCM, one channel, 8000 samples and 16000
  // bytes a second, 2 bytes a sample, 16 bits.
  out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2) << quint16(2) << quint16(16);
  out.writeRawData("data", 4);
  out << dataBytes;
  for (int i = 0; i < kRate; ++i) out << qint16(8000 * qSin(2 * M_PI * 440 * i / kRate));
  return path;
}

TEST(MediaEngineOnDemand, TheProgramStartsWithoutTheMediaEngines) {
  const QString program = QDir(QStringLiteral(TALVIO_DATA_DIR)).absoluteFilePath(QStringLiteral("../talvio"));
  if (!QFile::exists(program)) GTEST_SKIP() << "the program is not built";
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  auto environment = QProcessEnvironment::systemEnvironment();
  // A fresh data folder means the marker awaited below can't come from an earlier run.
  environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess talvio;
  talvio.setProcessEnvironment(environment);
  talvio.setProcessChannelMode(QProcess::ForwardedChannels);
  talvio.start(program);
  ASSERT_TRUE(talvio.waitForStarted(10'000));
  // The install marker is written just before the first window is made.
  const QString marker = data.filePath(QStringLiteral("Talvio/Talvio/talvio.install.v1"));
  // Also stops waiting when the program exits, so a crash at start does not cost the full 30
  // seconds.
  const bool started =
      processEventsUntil([&] { return QFile::exists(marker) || talvio.state() == QProcess::NotRunning; }, 30s);
  const qint64 pid = talvio.processId();
  // The maps have to be read before the kill, as they vanish with the process.
  const QStringList app = mappedLibraries(pid, QStringLiteral("libapp.so"));
  const QStringList mpv = mappedLibraries(pid, QStringLiteral("libmpv"));
  const QStringList multimedia = mappedLibraries(pid, QStringLiteral("Multimedia"));
  const QStringList callMedia = mappedLibraries(pid, QStringLiteral("call_media"));
  const QStringList livekit = mappedLibraries(pid, QStringLiteral("rtc-node"));
  talvio.kill();
  talvio.waitForFinished(10'000);
  // Checked after the kill, so a failure does not leave the program running. The marker is asked
  // for again because the wait also ends when the program has merely exited.
  ASSERT_TRUE(started && QFile::exists(marker)) << "the program did not start";
  // The counterpart to the checks below: finding a library that must be there shows that the empty
  // lists mean something.
  EXPECT_FALSE(app.isEmpty());
  EXPECT_TRUE(mpv.isEmpty()) << mpv.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(multimedia.isEmpty()) << multimedia.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(callMedia.isEmpty()) << callMedia.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(livekit.isEmpty()) << livekit.join(QLatin1Char(' ')).toStdString();
}

// Runs this suite's child test `filter` in a process of its own.
void expectChildPasses(const QString& filter) {
  auto environment = QProcessEnvironment::systemEnvironment();
  // Without this variable the child tests skip themselves, which is what they do in a normal run
  // of the suite.
  environment.insert(QStringLiteral("TALVIO_MEDIA_CHILD"), QStringLiteral("1"));
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
  ASSERT_TRUE(child.waitForStarted(10'000));
  const bool finished = child.waitForFinished(60'000);
  if (!finished) child.kill();
  const QString output = QString::fromLocal8Bit(child.readAll());
  // The output is read first so that a child that hung can still show how far it got. A failure
  // here leaves this helper, not the calling test.
  ASSERT_TRUE(finished) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // The exit code is also 0 when the filter matches nothing or the test is skipped, so the summary
  // has to say that one test passed.
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
}

bool isChild() { return !qEnvironmentVariableIsEmpty("TALVIO_MEDIA_CHILD"); }

TEST(MediaEngineOnDemandChild, TheFirstPlayerOpensTheEngineAndPlays) {
  if (!isChild()) GTEST_SKIP() << "runs only as a child process of MediaEngineOnDemand";
  const qint64 self = QCoreApplication::applicationPid();
  // Initialising must not open the library: it is neither mapped nor loaded until the player is
  // made below.
  initialiseMediaEngine();
  EXPECT_TRUE(mappedLibraries(self, QStringLiteral("libmpv")).isEmpty());
  EXPECT_EQ(MpvLibrary::loaded(), nullptr);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString tone = writeTone(dir.filePath(QStringLiteral("tone.wav")));
  // The null output plays without a sound device.
  auto player = newMpvPlayer(MpvConfiguration::defaults().withAudioOutput(QStringLiteral("null")));
  EXPECT_FALSE(mappedLibraries(self, QStringLiteral("libmpv")).isEmpty());
  // Set up before the file is loaded, so that the signal can't be missed.
  QSignalSpy completed(player.get(), &MpvPlayer::completedChanged);
  player->loadFile(tone);
  ASSERT_TRUE(completed.wait(10'000));
  EXPECT_TRUE(player->isCompleted());
  EXPECT_NEAR(std::chrono::duration<double>(player->duration()).count(), 1.0, 0.05);
}

TEST(MediaEngineOnDemandChild, WithoutLibmpvMakingAPlayerFailsWithTheEngineError) {
  if (!isChild()) GTEST_SKIP() << "runs only as a child process of MediaEngineOnDemand";
  // Takes effect because this process has not opened the library yet, which is why the test needs
  // a process of its own.
  MpvLibrary::setFileName(QStringLiteral("libmpv-not-installed.so.2"));
  // The second attempt shows that a failed load is reported again in the same way and leaves
  // nothing half loaded behind.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      (void)newMpvPlayer();
      ADD_FAILURE() << "a player was made";
    } catch (const MpvError& error) {
      EXPECT_EQ(error.code(), MPV_ERROR_UNSUPPORTED);
      EXPECT_TRUE(QString::fromUtf8(error.what())
                      .startsWith(QStringLiteral("mpv: loading the engine: libmpv is not available")))
          << error.what();
    }
  }
  EXPECT_EQ(MpvLibrary::loaded(), nullptr);
}

TEST(MediaEngineOnDemand, APlayerMadeAfterStartUpOpensTheEngineAndPlays) {
  // Keeps a child from starting children of its own.
  if (isChild()) GTEST_SKIP() << "already a child";
  expectChildPasses(QStringLiteral("MediaEngineOnDemandChild.TheFirstPlayerOpensTheEngineAndPlays"));
}

TEST(MediaEngineOnDemand, AMachineWithoutLibmpvGetsThePlayersError) {
  if (isChild()) GTEST_SKIP() << "already a child";
  expectChildPasses(QStringLiteral("MediaEngineOnDemandChild.WithoutLibmpvMakingAPlayerFailsWithTheEngineError"));
}

}  // namespace
}  // namespace talvio
