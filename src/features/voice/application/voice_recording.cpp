/*
 * Records one voice message at a time and hands it to the media sender. The state goes from idle
 * to active when the recorder has started, and back to idle through finish, which sends, or
 * discard, which deletes. Starting can wait on a permission question, so a finish or discard
 * arriving meanwhile is noted and carried out once the start has ended. A ticker and a level
 * subscription feed the active state until either way out stops them.
 */
#include "features/voice/application/voice_recording.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "features/media/application/media_sender.h"
#include "features/messages/application/conversation_state.h"
#include "features/voice/application/voice_playback.h"
#include "features/voice/application/voice_providers.h"
#include "features/voice/domain/voice_audio_source.h"
#include "features/voice/domain/voice_file_store.h"
#include "features/voice/domain/voice_recorder.h"

#include <QDateTime>
#include <QFileInfo>

namespace talvio {

namespace {

const QString kVoiceRecordingLog = QStringLiteral("talvio.voice");

// Cuts off rather than rounds: 1,999 nanoseconds become 1 microsecond.
std::chrono::microseconds voiceRecordingMicros(std::chrono::nanoseconds value) {
  return std::chrono::duration_cast<std::chrono::microseconds>(value);
}

}  // namespace

VoiceRecordingState VoiceRecording::build(Ref& ref) {
  ref.onDispose([this] {
    stopTimers();
    lifetime_.renew();
  });
  return VoiceRecordingIdle{};
}

void VoiceRecording::stopTimers() {
  // The stopwatch goes too, so the length must be read before this is called.
  ticker_.reset();
  levelSubscription_.cancel();
  stopwatch_.reset();
}

QCoro::Task<VoiceStartOutcome> VoiceRecording::start(QString chatId, bool byTap) {
  if (std::holds_alternative<VoiceRecordingActive>(state()) || starting_) co_return VoiceBusy{};
  starting_ = true;
  // A request left from an earlier attempt must not end this one.
  pending_.reset();
  const LifetimeGuard alive = lifetime_.guard();
  auto steps = startSteps(std::move(chatId), byTap);
  const VoiceStartOutcome outcome = co_await std::move(steps);
  if (!alive) co_return outcome;
  starting_ = false;
  const std::optional<VoiceFinishRequest> pending = std::exchange(pending_, std::nullopt);
  // The noted request matters only if recording really began. After a refusal there is nothing to
  // finish or discard.
  if (pending && std::holds_alternative<VoiceRecordingActive>(state())) {
    if (pending->send) {
      // The wrapper drops the outcome, so a delayed finish reports to nobody. It captures nothing,
      // because the lambda is gone before its coroutine ends; the task lives on as a parameter.
      spawn([](QCoro::Task<VoiceFinishOutcome> t) -> QCoro::Task<> { co_await std::move(t); }(finish()));
    } else {
      spawn([](QCoro::Task<VoiceFinishOutcome> t) -> QCoro::Task<> { co_await std::move(t); }(discard()));
    }
  }
  co_return outcome;
}

// Returns the outcome and leaves starting_ and the noted request to start. An exception on the way
// is logged and becomes VoiceUnavailable.
QCoro::Task<VoiceStartOutcome> VoiceRecording::startSteps(QString chatId, bool byTap) {
  const LifetimeGuard alive = lifetime_.guard();
  try {
    auto recorder = ref().read(voiceRecorderProvider);
    auto asking = recorder->access();
    MicrophoneAccess access = co_await std::move(asking);
    if (access != MicrophoneAccess::granted) {
      auto requesting = recorder->requestAccess();
      access = co_await std::move(requesting);
      if (!alive) co_return VoiceUnavailable{};
      if (access != MicrophoneAccess::granted) co_return VoiceNotAllowed{access};
      // After a permission question only a start by tap goes on to record. Otherwise the caller
      // learns that recording is allowed from now on.
      if (!byTap) co_return VoiceAllowedNow{};
    }
    // Playback is told to pause before the microphone opens, though its end is not waited for.
    ref().read(voicePlaybackProvider.notifier())->pause();
    const QString path = ref().read(voiceFileStoreProvider)->newRecordingPath();
    auto starting = recorder->start(path);
    const RecordingStart started = co_await std::move(starting);
    if (!alive) co_return VoiceUnavailable{};
    if (const auto* refused = std::get_if<RecordingNotAllowed>(&started)) co_return VoiceNotAllowed{refused->access};
    if (std::holds_alternative<RecordingUnavailable>(started)) co_return VoiceUnavailable{};
    // Remembered only once the recorder has accepted the path, so finish and discard never delete
    // a file for a start that was refused.
    path_ = path;
    levels_.clear();
    stopwatch_.emplace(startMonotonicStopwatch());
    setState(VoiceRecordingActive{chatId, byTap, std::chrono::microseconds(0), 0.0, false});
    // Each level is kept for the waveform. The state is read anew every time, since the elapsed
    // time and the discard mark change between levels.
    levelSubscription_ = recorder->levels().listen([this](const double& level) {
      levels_.append(level);
      const VoiceRecordingState now = state();
      if (const auto* active = std::get_if<VoiceRecordingActive>(&now)) setState(active->withLevel(level));
    });
    // Ten checks a second keep the overrun past the longest length small, while tick publishes
    // only when the whole second changes.
    ticker_ = Clock::current().startTimer(
        std::chrono::milliseconds(100), [this] { tick(); }, true);
    co_return VoiceStarted{};
  } catch (...) {
    developerLog(kVoiceRecordingLog, LogLevel::warning,
                 QStringLiteral("could not start recording: ") + errorTypeName(std::current_exception()));
    co_return VoiceUnavailable{};
  }
}

void VoiceRecording::tick() {
  const VoiceRecordingState current = state();
  const auto* active = std::get_if<VoiceRecordingActive>(&current);
  if (!active || !stopwatch_ || !stopwatch_->isRunning()) return;
  const auto elapsed = voiceRecordingMicros(stopwatch_->elapsed());
  if (elapsed >= kLongestVoiceRecording) {
    // Reaching the limit sends the recording. The finish leaves the active state and stops the
    // ticker before its first wait, so the limit is acted on once.
    spawn([](QCoro::Task<VoiceFinishOutcome> t) -> QCoro::Task<> { co_await std::move(t); }(finish()));
    return;
  }
  using std::chrono::duration_cast;
  using std::chrono::seconds;
  // With 1.05 seconds in the state, 1.95 changes nothing and 2.05 is published, as the whole
  // seconds go from 1 to 2.
  if (duration_cast<seconds>(elapsed) != duration_cast<seconds>(active->elapsed)) {
    setState(active->withElapsed(elapsed));
  }
}

// Ends the recording, checks the file and sends it. Called while starting, it only notes the wish
// and answers VoiceDiscarded at once, although the recording may still be sent later.
QCoro::Task<VoiceFinishOutcome> VoiceRecording::finish() {
  if (starting_) {
    pending_ = VoiceFinishRequest{true};
    co_return VoiceDiscarded{};
  }
  // The pointer below looks into this copy, so it stays valid when the state is set to idle.
  const VoiceRecordingState current = state();
  const auto* active = std::get_if<VoiceRecordingActive>(&current);
  if (!active) co_return VoiceDiscarded{};
  const LifetimeGuard alive = lifetime_.guard();
  const QString chatId = active->chatId;
  // Length and waveform are taken before the timers stop. The published time can lag by almost a
  // second, so it serves only without a stopwatch.
  const std::chrono::microseconds length = stopwatch_ ? voiceRecordingMicros(stopwatch_->elapsed()) : active->elapsed;
  const QList<double> waveform = waveformOf(levels_);
  stopTimers();
  // Idle is set before the first wait, so a second finish or a discard finds nothing to act on.
  setState(VoiceRecordingIdle{});
  auto recorder = ref().read(voiceRecorderProvider);
  auto files = ref().read(voiceFileStoreProvider);
  const std::optional<QString> remembered = std::exchange(path_, std::nullopt);
  auto stopping = recorder->stop();
  const std::optional<QString> path = co_await std::move(stopping);
  if (!alive) co_return VoiceDiscarded{};
  if (!path) {
    // A file the recorder could not complete is not a voice message.
    if (remembered) files->remove(*remembered);
    co_return VoiceNotSent{AppFailure::unknown()};
  }
  // Judged only after the recorder has stopped, when the file is complete and can be removed.
  if (length < kShortestVoiceRecording) {
    files->remove(*path);
    co_return VoiceTooShort{};
  }
  const QFileInfo file(*path);
  if (!file.isFile() || file.size() <= 0) {
    files->remove(*path);
    co_return VoiceNotSent{AppFailure::unknown()};
  }
  // Since the limit is noticed on a tick, the measured length can lie slightly past it and is cut
  // back to it.
  auto sending = send(RecordedVoice{*path, std::min(length, kLongestVoiceRecording), file.size(), waveform}, chatId);
  co_return co_await std::move(sending);
}

QCoro::Task<VoiceFinishOutcome> VoiceRecording::send(RecordedVoice voice, QString chatId) {
  const LifetimeGuard alive = lifetime_.guard();
  auto modes = ref().read(composerModeOfProvider(chatId).notifier());
  std::optional<QString> replyToId;
  const ComposerMode mode = modes->state();
  if (const auto* replying = std::get_if<ComposerReplying>(&mode)) {
    replyToId = replying->message.id;
    // The reply is used up here, before the sending, so the next message written is not a reply as
    // well.
    modes->clear();
  }
  LocalFile file;
  file.path = voice.path;
  file.fileName = QStringLiteral("voice-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                  QStringLiteral(".m4a");
  file.mimeType = QStringLiteral("audio/mp4");
  file.sizeBytes = voice.sizeBytes;
  file.duration = voice.duration;
  auto sender = ref().read(mediaSenderProvider);
  auto files = ref().read(voiceFileStoreProvider);
  auto sources = ref().read(voiceAudioSourceProvider);
  auto sending = sender->sendVoice(chatId, file, voice.duration, replyToId, voice.waveform);
  const Result<QString> sent = co_await std::move(sending);
  if (const Err* err = sent.err()) {
    // The file is removed before the guard is looked at, so a failed sending leaves none behind
    // even after a rebuild.
    files->remove(voice.path);
    if (!alive) co_return VoiceDiscarded{};
    co_return VoiceNotSent{err->failure};
  }
  if (!alive) co_return VoiceDiscarded{};
  // Ties the id returned by the sender to the recorded file, which is kept for this after a
  // successful sending.
  sources->remember(sent.ok()->value, voice.path);
  co_return VoiceSent{};
}

QCoro::Task<VoiceFinishOutcome> VoiceRecording::discard() {
  if (starting_) {
    pending_ = VoiceFinishRequest{false};
    co_return VoiceDiscarded{};
  }
  if (!std::holds_alternative<VoiceRecordingActive>(state())) co_return VoiceDiscarded{};
  const LifetimeGuard alive = lifetime_.guard();
  // As in finish, the state turns idle before the wait. The path is taken out as well, so a
  // recording begun meanwhile keeps its own.
  stopTimers();
  setState(VoiceRecordingIdle{});
  auto recorder = ref().read(voiceRecorderProvider);
  auto files = ref().read(voiceFileStoreProvider);
  const std::optional<QString> path = std::exchange(path_, std::nullopt);
  auto cancelling = recorder->cancel();
  co_await std::move(cancelling);
  // The file goes even when the controller went meanwhile: a recording is never left behind.
  if (path) files->remove(*path);
  co_return VoiceDiscarded{};
}

void VoiceRecording::discardIn(const QString& chatId) {
  if (!mounted()) return;
  const VoiceRecordingState current = state();
  const auto* active = std::get_if<VoiceRecordingActive>(&current);
  if (!active || active->chatId != chatId) return;
  spawn([](QCoro::Task<VoiceFinishOutcome> t) -> QCoro::Task<> { co_await std::move(t); }(discard()));
}

void VoiceRecording::setOverDiscard(bool over) {
  const VoiceRecordingState current = state();
  const auto* active = std::get_if<VoiceRecordingActive>(&current);
  // An unchanged mark sets no new state, so repeated calls with the same value cost nothing.
  if (!active || active->overDiscard == over) return;
  setState(active->withOverDiscard(over));
}

const NotifierProvider<VoiceRecording> voiceRecordingProvider{QStringLiteral("voiceRecordingProvider")};

}  // namespace talvio
