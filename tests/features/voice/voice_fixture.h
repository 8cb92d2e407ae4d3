#pragma once

// The app's container over the dev backend with the demo user signed in and
// the outbox delivering; recordings go to a folder of the test's own.

#include "features/messages/application/chat_thread.h"
#include "features/messages/data/outbox_sender.h"
#include "features/messages/application/message_providers.h"
#include "features/signed_in_container.h"
#include "features/voice/application/voice_providers.h"
#include "features/voice/application/voice_recording.h"
#include "features/voice/data/temp_dir_voice_file_store.h"
#include "features/voice/data/voice_capture.h"
#include "support/event_loop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace talvio::voicetest {

inline const QString kVoiceChat = QStringLiteral("chat-anna");

// What ffprobe reads of an audio file.
struct ProbedAudio {
  QString codec;
  QString profile;
  int sampleRate = 0;
  int channels = 0;
  double seconds = 0;
};

inline ProbedAudio probeAudio(const QString& path) {
  QProcess ffprobe;
  ffprobe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name,profile,sample_rate,channels:format=duration"),
                 QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), path});
  ffprobe.waitForFinished(30'000);
  ProbedAudio probed;
  for (const QString& line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    const QString key = line.section(QLatin1Char('='), 0, 0);
    const QString value = line.section(QLatin1Char('='), 1);
    if (key == QLatin1String("codec_name")) probed.codec = value;
    if (key == QLatin1String("profile")) probed.profile = value;
    if (key == QLatin1String("sample_rate")) probed.sampleRate = value.toInt();
    if (key == QLatin1String("channels")) probed.channels = value.toInt();
    if (key == QLatin1String("duration")) probed.seconds = value.toDouble();
  }
  return probed;
}

// A short tone made by ffmpeg, as the recorder would write it.
inline QString makeToneFile(const QString& path, double seconds = 1.0) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), QStringLiteral("-c:a"),
                QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("64k"), path});
  ffmpeg.waitForFinished(30'000);
  return path;
}

// The files in the recordings folder.
inline QStringList recordingsIn(const QTemporaryDir& temp) {
  return QDir(QDir(temp.path()).filePath(QStringLiteral("talvio-voice"))).entryList(QDir::Files);
}

class VoiceFixture : public accounttest::SignedInContainerTest {
 protected:
  void SetUp() override {
    SignedInContainerTest::SetUp();
    if (IsSkipped()) return;
    std::vector<Override> overrides = extraOverrides();
    overrides.push_back(voiceFileStoreProvider.overrideWithValue(
        std::shared_ptr<VoiceFileStore>(std::make_shared<TempDirVoiceFileStore>(temp.path()))));
    start(std::move(overrides));
    signIn();
    container->read(outboxSenderProvider)->start();
    // The chat's thread stays built while the test runs, as its screen keeps it.
    threadWatch = container->listen(chatThreadProvider(kVoiceChat), [](const ChatThreadState&) {});
  }

  void TearDown() override {
    threadWatch = {};
    SignedInContainerTest::TearDown();
  }

  virtual std::vector<Override> extraOverrides() { return {}; }

  std::shared_ptr<VoiceRecording> voice() { return container->read(voiceRecordingProvider.notifier()); }
  VoiceRecordingState recordingState() { return container->read(voiceRecordingProvider); }
  ChatThreadState thread() { return container->read(chatThreadProvider(kVoiceChat)); }
  bool until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    return processEventsUntil(done, limit);
  }

  QTemporaryDir temp;
  ProviderSubscription threadWatch;
};

// Stands in for the machine's input where a test is about what the app does
// with the recorder's answers: a missing input, or a file that could not be
// completed.
class ScriptedPlatformRecorder final : public voicecapture::Recorder {
 public:
  bool input = true;
  QString stopFailure;

  bool hasInput() override { return input; }
  QString start(const QString& path) override {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write");
    file.write("partial");
    recording_ = true;
    return {};
  }
  // How far behind time the input hands over its sound.
  std::chrono::milliseconds soundLag{0};
  // Whether the sound due until the stop had all arrived when the input ended.
  std::optional<bool> tailKept;

  double takePeakDbfs() override { return -10.0; }
  void markEnd() override { ended_.start(); }
  bool caughtUp() override { return ended_.isValid() && ended_.elapsed() >= soundLag.count(); }
  QString stopCapture() override {
    tailKept = caughtUp();
    recording_ = false;
    return {};
  }
  QString finishFile() override { return stopFailure; }
  void cancel() override { recording_ = false; }
  bool isRecording() const override { return recording_; }

 private:
  bool recording_ = false;
  QElapsedTimer ended_;
};

}  // namespace talvio::voicetest
