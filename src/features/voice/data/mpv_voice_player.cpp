/*
 * Plays voice messages through an mpv engine made on first need, and turns its signals into
 * snapshots. Each handler copies the last snapshot, changes its own fields and hands the copy to
 * publish, which stores it and sends it to listeners. open starts the bookkeeping over; onPosition
 * and onCompleted then share startPosition_ and advanced_ to tell a real ending from a file that
 * never played.
 */
#include "features/voice/data/mpv_voice_player.h"

#include "core/config/build_defines.h"
#include "core/diagnostics/developer_log.h"
#include "core/utils/media/media_engine.h"
#include "core/utils/media/mpv_player.h"

namespace talvio {

namespace {
const QString kVoicePlayerLog = QStringLiteral("talvio.voice");
}  // namespace

MpvConfiguration MpvVoicePlayer::configuration() {
  // Voice messages come from other people: the viewer's guarded engine, sound only.
  return MpvConfiguration::defaults()
      .withTitle(QStringLiteral("Talvio"))
      .withBufferSize(2'097'152)
      .withOption(QStringLiteral("vid"), QStringLiteral("no"))
      .forRemoteMedia(storageAllowsLoopbackHttp());
}

MpvVoicePlayer::MpvVoicePlayer() = default;

MpvVoicePlayer::~MpvVoicePlayer() { dispose(); }

MpvPlayer& MpvVoicePlayer::player() {
  if (!player_) {
    player_ = newMpvPlayer(configuration());
    MpvPlayer* engine = player_.get();
    // Each connection ends with the engine, its context object; lifetime_ ties the callback to
    // this object, since the engine may outlive it while being disposed of in the background.
    QObject::connect(engine, &MpvPlayer::playingChanged, engine, lifetime_.bind([this](bool p) { onPlaying(p); }));
    QObject::connect(engine, &MpvPlayer::positionChanged, engine,
                     lifetime_.bind([this](std::chrono::microseconds d) { onPosition(d); }));
    QObject::connect(engine, &MpvPlayer::durationChanged, engine,
                     lifetime_.bind([this](std::chrono::microseconds d) { onDuration(d); }));
    QObject::connect(engine, &MpvPlayer::completedChanged, engine, lifetime_.bind([this](bool c) { onCompleted(c); }));
    QObject::connect(engine, &MpvPlayer::error, engine, lifetime_.bind([this](const QString&) { onError(); }));
  }
  return *player_;
}

void MpvVoicePlayer::publish(const VoicePlayerSnapshot& next) {
  // Streams handed out earlier read the shared copy, so both copies change together, even after
  // dispose, when the closed controller gets nothing more.
  snapshot_ = next;
  *current_ = next;
  if (!disposed_) controller_.add(snapshot_);
}

void MpvVoicePlayer::onPlaying(bool playing) {
  VoicePlayerSnapshot next = snapshot_;
  next.playing = playing;
  if (playing) next.completed = false;
  publish(next);
}

void MpvVoicePlayer::onPosition(std::chrono::microseconds position) {
  if (snapshot_.playing) {
    // The first position reported while playing is only the baseline: opened at 3 s, a report of 3
    // s sets it, and only a later one above 3 s counts as progress.
    if (!startPosition_) {
      startPosition_ = position;
    } else if (position > *startPosition_) {
      advanced_ = true;
    }
  }
  VoicePlayerSnapshot next = snapshot_;
  next.position = position;
  publish(next);
}

void MpvVoicePlayer::onDuration(std::chrono::microseconds duration) {
  VoicePlayerSnapshot next = snapshot_;
  next.duration = duration < std::chrono::microseconds(1) ? std::nullopt : std::optional(duration);
  publish(next);
}

void MpvVoicePlayer::onCompleted(bool completed) {
  // A failure already published stays; the end of the file must not turn it into a completed
  // playback.
  if (!completed || snapshot_.failed) return;
  VoicePlayerSnapshot next = snapshot_;
  if (advanced_) {
    next.completed = true;
  } else {
    developerLog(kVoicePlayerLog, LogLevel::warning, QStringLiteral("playback ended before it started"));
    next.failed = true;
  }
  next.playing = false;
  publish(next);
}

void MpvVoicePlayer::onError() {
  developerLog(kVoicePlayerLog, LogLevel::warning, QStringLiteral("playback failed"));
  VoicePlayerSnapshot next = snapshot_;
  next.failed = true;
  next.playing = false;
  publish(next);
}

QCoro::Task<> MpvVoicePlayer::open(QUrl uri, std::chrono::microseconds start) {
  // Cleared before the load, so that progress in the previous file does not count for this one;
  // the empty snapshot also takes back an earlier failure.
  startPosition_.reset();
  advanced_ = false;
  publish(VoicePlayerSnapshot{});
  MpvPlayer& engine = player();
  MpvPlayer::LoadOptions options;
  options.start = start < std::chrono::microseconds(1) ? std::chrono::microseconds(0) : start;
  options.play = true;
  // A local file goes as a plain path, with a space as a space; any other address keeps its
  // percent encoding, such as %20.
  engine.loadFile(uri.isLocalFile() ? uri.toLocalFile() : uri.toString(QUrl::FullyEncoded), options);
  co_return;
}

QCoro::Task<> MpvVoicePlayer::play() {
  player().play();
  co_return;
}

QCoro::Task<> MpvVoicePlayer::pause() {
  // Pausing, stopping or seeking before an engine exists makes none.
  if (player_) player_->pause();
  co_return;
}

QCoro::Task<> MpvVoicePlayer::stop() {
  if (player_) player_->stop();
  VoicePlayerSnapshot next = snapshot_;
  next.playing = false;
  next.position = std::chrono::microseconds(0);
  next.completed = false;
  publish(next);
  co_return;
}

QCoro::Task<> MpvVoicePlayer::seek(std::chrono::microseconds position) {
  if (player_) player_->seek(position);
  co_return;
}

Stream<VoicePlayerSnapshot> MpvVoicePlayer::snapshots() {
  // The current snapshot first, then every change.
  return Stream<VoicePlayerSnapshot>(
      [current = current_, changes = controller_.stream()](Listener<VoicePlayerSnapshot> out) {
        // Delivered before listening to the changes, because the listener is moved away by the
        // next statement.
        out.onData(*current);
        return changes.listen(std::move(out));
      });
}

void MpvVoicePlayer::dispose() {
  if (disposed_) return;
  disposed_ = true;
  lifetime_.end();
  if (player_) MpvPlayer::disposeInBackground(std::move(player_));
  controller_.close();
}

}  // namespace talvio
