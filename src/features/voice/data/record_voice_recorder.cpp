/*
 * Records the microphone into one file at a time and samples its loudness ten times a second.
 * start opens the capture module when first needed, keeps the path and starts the sampling timer.
 * stop lets the last sound arrive, ends the capture and completes the file on a worker thread,
 * then answers with the path only if all of that worked. cancel and dispose end a recording
 * without completing it.
 */
#include "features/voice/data/record_voice_recorder.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/library_symbol.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>


namespace talvio {

using namespace std::chrono_literals;

namespace {

const QString kVoiceRecorderLog = QStringLiteral("talvio.voice");
// How long a stop waits at most for the sound due until then.
constexpr qint64 kLastSoundWaitMs = 500;

}  // namespace

std::unique_ptr<voicecapture::Recorder> openVoiceCaptureModule() {
  static voicecapture::OpenFunction open = nullptr;
  // Once found, the entry point is kept for the life of the process. When this runs from start,
  // whatever it throws becomes an unavailable answer there.
  if (!open) {
    if (const auto problem = openAppModule(voicecapture::kModuleFile, voicecapture::kOpenSymbol, open)) {
      throw std::runtime_error(problem->loaded ? "the voice capture module has no entry point"
                                               : "the voice capture module cannot be loaded");
    }
  }
  voicecapture::Config config;
  config.log = [](int level, const QString& message) { developerLog(kVoiceRecorderLog, level, message); };
  QString error;
  std::unique_ptr<voicecapture::Recorder> recorder(open(&config, &error));
  if (!recorder) throw std::runtime_error("the voice capture module made no recorder");
  return recorder;
}

RecordVoiceRecorder::RecordVoiceRecorder(OpenPlatformRecorder open) : open_(std::move(open)) {}

RecordVoiceRecorder::~RecordVoiceRecorder() { dispose(); }

voicecapture::Recorder* RecordVoiceRecorder::platform() {
  // If open_ throws, recorder_ stays null and the next start tries again.
  if (!recorder_) recorder_ = open_();
  return recorder_.get();
}

QCoro::Task<MicrophoneAccess> RecordVoiceRecorder::access() { co_return MicrophoneAccess::granted; }

QCoro::Task<MicrophoneAccess> RecordVoiceRecorder::requestAccess() { co_return MicrophoneAccess::granted; }

QCoro::Task<RecordingStart> RecordVoiceRecorder::start(QString path) {
  try {
    voicecapture::Recorder* recorder = platform();
    if (!recorder->hasInput()) {
      developerLog(kVoiceRecorderLog, LogLevel::warning, QStringLiteral("could not start: no audio input"));
      co_return RecordingUnavailable{};
    }
    const QString failure = recorder->start(path);
    if (!failure.isEmpty()) {
      developerLog(kVoiceRecorderLog, LogLevel::warning, QStringLiteral("could not start: ") + failure);
      co_return RecordingUnavailable{};
    }
    path_ = path;
    sampling_ = Clock::current().startTimer(
        std::chrono::milliseconds(100), [this] { sampleLevel(); }, true);
    co_return RecordingStarted{};
  } catch (...) {
    developerLog(kVoiceRecorderLog, LogLevel::warning,
                 QStringLiteral("could not start: ") + errorTypeName(std::current_exception()));
    co_return RecordingUnavailable{};
  }
}

void RecordVoiceRecorder::sampleLevel() {
  // Reading the peak also restarts its measuring, so each level covers about 100 ms, and a second
  // reader would take peaks away from this one. A peak of -25 dBFS gives 0.5; no new sound gives
  // 0.
  if (!recorder_ || !recorder_->isRecording()) return;
  levels_.add(voiceLevelOfDbfs(recorder_->takePeakDbfs()));
}

QCoro::Task<std::optional<QString>> RecordVoiceRecorder::stop() {
  // No levels are sampled while the last sound is awaited, and the path leaves its member, so a
  // second stop cannot return it.
  sampling_.reset();
  std::optional<QString> path = std::exchange(path_, std::nullopt);
  if (!recorder_ || !recorder_->isRecording()) co_return std::nullopt;
  // Held by this task: the recorder may go away while it waits.
  std::shared_ptr<voicecapture::Recorder> recorder = recorder_;
  // An input hands its sound over a little behind time, more so on a busy
  // machine: the last words, spoken before the stop, are still on their way.
  recorder->markEnd();
  // Polled every 10 ms, so some fifty rounds at most; the wait suspends the task instead of
  // blocking the thread. Past the limit the recording ends with the sound it has.
  QElapsedTimer waited;
  waited.start();
  while (!recorder->caughtUp() && waited.elapsed() < kLastSoundWaitMs) co_await QCoro::sleepFor(10ms);
  QString failure = recorder->stopCapture();
  if (failure.isEmpty()) {
    // The encoder's last work and the file's end wait off this thread.
    auto finishing = QtConcurrent::run([recorder] { return recorder->finishFile(); });
    failure = co_await finishing;
  }
  // A failure of either step gives no path; the incomplete file is not deleted here.
  if (!failure.isEmpty()) {
    developerLog(kVoiceRecorderLog, LogLevel::warning, QStringLiteral("could not stop: ") + failure);
    co_return std::nullopt;
  }
  co_return path;
}

// The file stays on disk for the caller to delete, and without a recorder there is nothing to end.
QCoro::Task<> RecordVoiceRecorder::cancel() {
  sampling_.reset();
  path_.reset();
  if (recorder_) recorder_->cancel();
  co_return;
}

Stream<double> RecordVoiceRecorder::levels() { return levels_.stream(); }

void RecordVoiceRecorder::dispose() {
  sampling_.reset();
  // Moved out first, so that the destructor's call after an earlier dispose finds nothing to do; a
  // stop still waiting keeps its own reference.
  auto recorder = std::move(recorder_);
  if (recorder && recorder->isRecording()) {
    // Going away mid-recording (the app quits): the unfinished file goes too.
    recorder->cancel();
    if (path_) QFile::remove(*path_);
  }
  path_.reset();
}

QCoro::Task<bool> PlatformMicrophoneSettings::open() {
  developerLog(kVoiceRecorderLog, LogLevel::warning,
               QStringLiteral("could not open the settings: no settings page on this desktop"));
  co_return false;
}

}  // namespace talvio
