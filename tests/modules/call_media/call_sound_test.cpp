// Call sound on a sound server of the test's own, which it can rearrange
// without disturbing the suites that share the session's: the far end
// played by the speaker and heard again by the microphone (a room's echo),
// and the input in use going away. The test runs itself again as a child
// whose sound server is that one: its default input hears its default output.

#include "audio_devices.h"
#include "audio_thread.h"
#include "module_ffi.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>

namespace talvio::callmedia {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

const char* const kOwnSoundServer = "TALVIO_CALL_SOUND_OWN_SERVER";

// Runs pactl against the server this process uses; its output.
QString soundServerCommand(const QStringList& arguments) {
  QProcess pactl;
  pactl.start(QStringLiteral("pactl"), arguments);
  pactl.waitForFinished(10'000);
  return QString::fromLocal8Bit(pactl.readAllStandardOutput()).trimmed();
}

// A tone played into a sink of its own, heard through a source named `name`
// that follows the latency its clients ask for (as a microphone does). The
// ids of the modules, last first, to unload it.
QStringList addToneSource(const QString& name, int frequency) {
  const QString feed = name + QStringLiteral("_feed");
  QStringList modules;
  modules.prepend(soundServerCommand({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                      QStringLiteral("sink_name=") + feed, QStringLiteral("rate=48000"),
                                      QStringLiteral("channels=1")}));
  modules.prepend(soundServerCommand({QStringLiteral("load-module"), QStringLiteral("module-sine"),
                                      QStringLiteral("sink=") + feed, QStringLiteral("frequency=%1").arg(frequency)}));
  modules.prepend(soundServerCommand({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                                      QStringLiteral("master=") + feed + QStringLiteral(".monitor"),
                                      QStringLiteral("source_name=") + name}));
  return modules;
}

QAudioDevice inputNamed(const QString& name) {
  for (const QAudioDevice& input : QMediaDevices::audioInputs()) {
    if (input.id() == name.toUtf8()) return input;
  }
  return {};
}

// What a capture handed on, from the audio thread.
class Captured {
 public:
  MicrophoneCapture::BlockHandler handler() {
    return [this](const std::int16_t* samples, int count) {
      const std::lock_guard lock(mutex_);
      samples_.insert(samples_.end(), samples, samples + count);
    };
  }
  std::size_t count() const {
    const std::lock_guard lock(mutex_);
    return samples_.size();
  }
  // The latest `count` samples.
  std::vector<std::int16_t> latest(std::size_t count) const {
    const std::lock_guard lock(mutex_);
    count = std::min(count, samples_.size());
    return {samples_.end() - static_cast<std::ptrdiff_t>(count), samples_.end()};
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::int16_t> samples_;
};

class CallSoundOnItsOwnServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty(kOwnSoundServer)) GTEST_SKIP() << "run by CallSoundTest on a server of its own";
  }
};

double energy(const std::vector<std::int16_t>& samples) {
  double sum = 0;
  for (const std::int16_t sample : samples) sum += static_cast<double>(sample) * sample;
  return sum;
}

TEST_F(CallSoundOnItsOwnServer, TheFarEndPlayedHereIsCancelledFromWhatTheMicrophoneSends) {
  // The microphone hears exactly what the speaker plays: all echo, nothing else.
  ASSERT_EQ(QMediaDevices::defaultAudioInput().id(), "echo_path");

  SpeakerOutput speaker;
  const int farEnd = speaker.addStream();
  MicrophoneCapture microphone;
  Captured sent;
  microphone.setBlockHandler(sent.handler());
  QString error;
  ASSERT_TRUE(microphone.start(&error)) << error.toStdString();

  // The far end talks: bursts of noise with pauses, fed in 10 ms steps as a
  // peer's sound arrives.
  std::mt19937 random(53);
  std::normal_distribution<double> noise(0, 1);
  int step = 0;
  double farEndEnergy = 0;
  bool counting = false;
  const auto talk = [&](std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    auto next = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
      std::vector<std::int16_t> block(480, 0);
      const int phase = step % 50;
      if (phase < 30) {
        for (auto& sample : block) sample = static_cast<std::int16_t>(std::clamp(noise(random) * 2500, -32000.0, 32000.0));
      }
      ++step;
      speaker.push(farEnd, block.data(), block.size());
      if (counting) farEndEnergy += energy(block);
      next += 10ms;
      processEventsUntil([&] { return std::chrono::steady_clock::now() >= next; }, 50ms);
    }
  };

  // Without the canceller the far end goes out as it came (the loop works).
  talk(3s);
  const std::size_t plainStart = sent.count();
  counting = true;
  farEndEnergy = 0;
  talk(2s);
  counting = false;
  const double plainSent = energy(sent.latest(sent.count() - plainStart));
  const double plainFarEnd = farEndEnergy;
  ASSERT_GT(plainSent, plainFarEnd * 0.5) << "the microphone does not hear the speaker: no loop to cancel";

  // With it, once it has learnt the echo's path, hardly anything of it goes out.
  auto canceller = std::make_shared<EchoCanceller>(moduleFfi(), EchoCanceller::Settings{});
  speaker.setEchoCanceller(canceller);
  microphone.setEchoCanceller(canceller);
  talk(5s);
  // Second by second: a busy machine can stall a thread for a moment, after
  // which the canceller finds the path again; the typical second counts.
  std::vector<double> attenuations;
  for (int second = 0; second < 5; ++second) {
    const std::size_t start = sent.count();
    counting = true;
    farEndEnergy = 0;
    talk(1s);
    const double cancelledSent = energy(sent.latest(sent.count() - start));
    // How much less of the far end goes out than the microphone heard.
    attenuations.push_back(10 * std::log10((plainSent / plainFarEnd) / (std::max(cancelledSent, 1.0) / farEndEnergy)));
  }
  std::sort(attenuations.begin(), attenuations.end());
  EXPECT_GE(attenuations[2], 20.0) << "dB of the far end taken out of what is sent, in the median second";
  microphone.stop();
  speaker.removeStream(farEnd);
}

TEST_F(CallSoundOnItsOwnServer, AMicrophoneWhoseDeviceGoesAwayIsToldOnce) {
  QString error;
  // A microphone chosen by device that goes away is told, once.
  const QStringList chosen = addToneSource(QStringLiteral("tone_chosen"), 450);
  ASSERT_TRUE(processEventsUntil([] { return !inputNamed(QStringLiteral("tone_chosen")).isNull(); }, 10s));
  MicrophoneCapture pinned(inputNamed(QStringLiteral("tone_chosen")));
  Captured pinnedSent;
  pinned.setBlockHandler(pinnedSent.handler());
  QString why;
  int pinnedFailures = 0;
  pinned.failed = [&](const QString& reason) {
    why = reason;
    ++pinnedFailures;
  };
  ASSERT_TRUE(pinned.start(&error)) << error.toStdString();
  ASSERT_TRUE(processEventsUntil([&] { return pinnedSent.count() >= 4'800; }, 10s));
  for (const QString& module : chosen) soundServerCommand({QStringLiteral("unload-module"), module});
  EXPECT_TRUE(processEventsUntil([&] { return pinnedFailures > 0; }, 10s)) << "nobody was told";
  processEventsUntil([] { return false; }, 1s);
  EXPECT_EQ(pinnedFailures, 1);
  EXPECT_FALSE(why.isEmpty());
}

// An output that once ran dry has its sink's drain under way until the server
// answers, which it does as the stream goes. The child's freed memory is
// overwritten (its environment below): an answer that reached a deleted sink
// would end this test.
TEST_F(CallSoundOnItsOwnServer, AnOutputThatRanDryOutlivesTheServersLastAnswer) {
  SpeakerOutput speaker;
  // Stopped at different times after it ran dry, around when the server answers.
  for (int round = 0; round < 24; ++round) {
    const int stream = speaker.addStream();
    processEventsUntil([] { return false; }, 60ms);
    // Nothing written for longer than the output's buffer: it runs dry, and
    // the output stops right after.
    AudioThread::instance().run([&] {
      std::this_thread::sleep_for(SpeakerOutput::kOutputBuffer + std::chrono::milliseconds(2 * round));
      speaker.removeStream(stream);
    });
    AudioThread::instance().run([] {});
  }
  processEventsUntil([] { return false; }, 1s);
}

// The parent: a sound server of the test's own and the child that uses it.
TEST(CallSoundTest, OnASoundServerOfItsOwn) {
  if (!qEnvironmentVariableIsEmpty(kOwnSoundServer)) GTEST_SKIP() << "the child itself";
  if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) GTEST_SKIP() << "no pulseaudio here";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QDir dir(folder.path());
  QFile client(dir.filePath(QStringLiteral("client.conf")));
  ASSERT_TRUE(client.open(QIODevice::WriteOnly));
  client.write("autospawn = no\n");
  client.close();
  QFile script(dir.filePath(QStringLiteral("server.pa")));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 socket=%1\n"
                              "load-module module-null-sink sink_name=speaker rate=48000 channels=1\n"
                              "load-module module-remap-source master=speaker.monitor source_name=echo_path\n"
                              "set-default-sink speaker\n"
                              "set-default-source echo_path\n")
                   .arg(dir.filePath(QStringLiteral("native")))
                   .toUtf8());
  script.close();
  dir.mkpath(QStringLiteral("state"));

  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + dir.filePath(QStringLiteral("native")));
  environment.insert(QStringLiteral("PULSE_CLIENTCONFIG"), client.fileName());
  environment.remove(QStringLiteral("PULSE_COOKIE"));
  QProcess server;
  auto serverEnvironment = environment;
  serverEnvironment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir.path());
  serverEnvironment.insert(QStringLiteral("PULSE_STATE_PATH"), dir.filePath(QStringLiteral("state")));
  // No bus: the server must not take names on the bus the tests use.
  serverEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
  server.setProcessEnvironment(serverEnvironment);
  server.start(QStringLiteral("pulseaudio"),
               {QStringLiteral("-n"), QStringLiteral("-F"), script.fileName(), QStringLiteral("--daemonize=no"),
                QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                QStringLiteral("--log-target=file:") + dir.filePath(QStringLiteral("server.log"))});
  const auto up = [&] {
    QProcess info;
    info.setProcessEnvironment(environment);
    info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return info.waitForFinished(5'000) && info.exitCode() == 0;
  };
  if (!processEventsUntil(up, 10s)) {
    server.kill();
    server.waitForFinished();
    GTEST_SKIP() << "pulseaudio did not start here";
  }

  QProcess child;
  environment.insert(QString::fromLatin1(kOwnSoundServer), QStringLiteral("1"));
  // Freed memory is overwritten at once, so that a late call into a deleted object fails here.
  environment.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.tcache_count=0"));
  environment.insert(QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("165"));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CallSoundOnItsOwnServer.*")});
  QByteArray output;
  const bool ended = processEventsUntil(
      [&] {
        output += child.readAll();
        return child.state() == QProcess::NotRunning;
      },
      180s);
  if (!ended) child.kill();
  child.waitForFinished(5'000);
  output += child.readAll();
  server.terminate();
  if (!server.waitForFinished(5'000)) server.kill();
  EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
              output.contains("[  PASSED  ] 3 tests"))
      << output.toStdString();
}

}  // namespace
}  // namespace talvio::callmedia
