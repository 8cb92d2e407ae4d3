/*
 * Keeps at most one voice message current and publishes its state, with one shared player behind
 * it. A toggle or seek for a message that is not current goes through startAt, which stops the
 * player, resolves the address and opens it; for the current message they act on the player
 * directly. Player snapshots come back through follow, which turns them into state. The state must
 * name the new message before the first wait, because startAt compares against it after each wait
 * to learn whether another message took over.
 */
#include "features/voice/application/voice_playback.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "features/people/application/current_user_provider.h"
#include "features/voice/application/voice_providers.h"
#include "features/voice/domain/voice_audio_source.h"
#include "features/voice/domain/voice_player.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

const QString kVoicePlaybackLog = QStringLiteral("talvio.voice");

// The voice content of a message, or none.
const VoiceContent* playedVoiceOf(const Message& message) { return message.content.as<VoiceContent>(); }

// Runs a player step without waiting; an error is logged with its type.
QCoro::Task<> stopVoicePlayerQuietly(std::shared_ptr<VoicePlayer> player, QString what) {
  // The player and the text are taken by value, so they live in the coroutine until the stop has
  // ended, whatever the caller does meanwhile.
  try {
    auto stopping = player->stop();
    co_await std::move(stopping);
  } catch (...) {
    developerLog(kVoicePlaybackLog, LogLevel::warning, what + errorTypeName(std::current_exception()));
  }
}

}  // namespace

VoicePlaybackState VoicePlayback::build(Ref& ref) {
  // Only a change of the user matters here, so the value itself is dropped. An id that is still
  // loading or has failed counts as no user.
  ref.watch(currentUserIdProvider.select([](const AsyncValue<std::optional<QString>>& id) {
    return id.valueOrNull() ? *id.valueOrNull() : std::nullopt;
  }));
  auto player = ref.watch(voicePlayerProvider);
  player_ = player;
  onFailure_ = nullptr;
  // Renewing the lifetime makes the guards held by waiting calls false. The player is captured by
  // value, so the one from this build is stopped even if player_ has moved on.
  ref.onDispose([this, player] {
    lifetime_.renew();
    spawn(stopVoicePlayerQuietly(player, QStringLiteral("could not stop: ")));
  });
  // The first snapshot comes at once, while this build runs and no message is current.
  following_ = false;
  lifetime_ += player->snapshots().listen([this](const VoicePlayerSnapshot& snapshot) {
    if (following_) follow(snapshot);
  });
  following_ = true;
  return VoicePlaybackState{};
}

// With no current message, or while one is loading, a snapshot can only tell of earlier playback,
// so it is ignored and cannot overwrite the new message's position.
void VoicePlayback::follow(const VoicePlayerSnapshot& snapshot) {
  const VoicePlaybackState current = state();
  if (!current.messageId || current.loading) return;
  if (snapshot.failed) {
    developerLog(kVoicePlaybackLog, LogLevel::warning, QStringLiteral("the player could not play a voice message"));
    // Only an address outside the device is worth asking for again, and only once per start. A
    // local file that fails, or a second failure, goes to the branch below.
    if (started_ && fromStorage_ && !renewed_ && current.isCurrent(*started_)) {
      // Its address may have expired or been revoked: forgotten, and asked
      // for once more from where it stopped.
      renewed_ = true;
      // A copy, since startAt assigns started_ again before the retry has ended.
      const Message again = *started_;
      const auto* voice = playedVoiceOf(again);
      if (voice) ref().read(voiceAudioSourceProvider)->forget(voice->attachment);
      auto callback = onFailure_;
      const std::chrono::microseconds from = current.position;
      // Loading again: what the failed player still says is not followed.
      VoicePlaybackState renewing = current;
      renewing.playing = false;
      renewing.loading = true;
      setState(renewing);
      // At the next turn: the failed player's own updates are told first.
      QTimer::singleShot(0, qApp, lifetime_.bind([this, again, from, callback] {
        // The renewal flag keeps renewed_ set, so a further failure ends playback instead of
        // looping. When startAt fails it drops onFailure_ and returns the error, which is why the
        // callback is called from here.
        lifetime_.run(startAt(again, from, callback, true), [callback](const Result<void>& started) {
          if (started.err() && callback) callback();
        });
      }));
      return;
    }
    // Taken out before the state is emptied, so one failure calls it once and the callback already
    // finds no current message.
    auto callback = std::exchange(onFailure_, nullptr);
    setState(VoicePlaybackState{});
    spawn(stopVoicePlayerQuietly(player_, QStringLiteral("could not stop after a failure: ")));
    if (callback) callback();
    return;
  }
  // With no message current after the end, the next toggle starts the message from zero.
  if (snapshot.completed) {
    onFailure_ = nullptr;
    setState(VoicePlaybackState{});
    return;
  }
  VoicePlaybackState next = current;
  next.playing = snapshot.playing;
  next.position = snapshot.position;
  // Until the player reports a length, the one carried by the message stays in place.
  if (snapshot.duration) next.duration = *snapshot.duration;
  setState(next);
}

QCoro::Task<Result<void>> VoicePlayback::toggle(Message message, std::function<void()> onFailure) {
  if (!state().isCurrent(message)) {
    auto starting = startAt(std::move(message), std::chrono::microseconds(0), std::move(onFailure));
    co_return co_await std::move(starting);
  }
  // A second tap while loading changes nothing, and the callback of the first call stays in force.
  if (state().loading) co_return Ok();
  onFailure_ = std::move(onFailure);
  // The local copy keeps this player alive through the wait, even if a rebuild replaces player_.
  // The playing flag is left to the snapshots.
  auto player = player_;
  if (state().playing) {
    auto pausing = player->pause();
    co_await std::move(pausing);
  } else {
    auto playing = player->play();
    co_await std::move(playing);
  }
  co_return Ok();
}

// Turns the fraction into a time. A quarter of an 8 second message gives 8,000,000 × 0.25 =
// 2,000,000 microseconds. A message that is not current, or still loading, is started at that
// point instead of being moved.
QCoro::Task<Result<void>> VoicePlayback::seek(Message message, double fraction, std::function<void()> onFailure) {
  const VoicePlaybackState current = state();
  const VoiceContent* voice = playedVoiceOf(message);
  std::chrono::microseconds length{0};
  if (current.isCurrent(message) && current.duration >= std::chrono::microseconds(1)) {
    length = current.duration;
  } else if (voice) {
    length = voice->duration;
  }
  // Clamping lets a NaN through, and rounding it to an integer has no defined result, so it
  // becomes the beginning.
  const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  const auto target = std::chrono::microseconds(std::llround(double(length.count()) * clamped));
  if (!current.isCurrent(message) || current.loading) {
    auto starting = startAt(std::move(message), target, std::move(onFailure));
    co_return co_await std::move(starting);
  }
  onFailure_ = std::move(onFailure);
  // The target is shown before the player answers, and its next snapshots correct it.
  VoicePlaybackState next = current;
  next.position = target;
  setState(next);
  auto player = player_;
  auto seeking = player->seek(target);
  co_await std::move(seeking);
  co_return Ok();
}

QCoro::Task<Result<void>> VoicePlayback::startAt(Message message, std::chrono::microseconds start,
                                                 std::function<void()> onFailure, bool renewal) {
  const VoiceContent* voice = playedVoiceOf(message);
  if (!voice) co_return Err{AppFailure::notFound()};
  const LifetimeGuard alive = lifetime_.guard();
  started_ = message;
  fromStorage_ = false;
  // A start by the user earns a new retry; a renewal has used its own.
  if (!renewal) renewed_ = false;
  const Attachment attachment = voice->attachment;
  onFailure_ = std::move(onFailure);
  VoicePlaybackState loading;
  loading.messageId = message.clientId;
  loading.chatId = message.chatId;
  loading.loading = true;
  loading.position = start;
  loading.duration = voice->duration;
  setState(loading);
  auto player = player_;
  auto source = ref().read(voiceAudioSourceProvider);
  try {
    auto stopping = player->stop();
    co_await std::move(stopping);
  } catch (...) {
    developerLog(kVoicePlaybackLog, LogLevel::warning,
                 QStringLiteral("could not stop: ") + errorTypeName(std::current_exception()));
  }
  // Being overtaken by another message is no failure, so the caller gets Ok.
  if (!alive || !state().isCurrent(message)) co_return Ok();
  auto resolving = source->uriFor(message.clientId, attachment);
  const Result<QUrl> uri = co_await std::move(resolving);
  if (!alive || !state().isCurrent(message)) co_return Ok();
  if (const Err* err = uri.err()) {
    onFailure_ = nullptr;
    setState(VoicePlaybackState{});
    co_return *err;
  }
  fromStorage_ = !uri.ok()->value.isLocalFile();
  // Loading ends before the open, because follow drops snapshots while it is set, including a
  // failure reported during the opening.
  VoicePlaybackState opened = state();
  opened.loading = false;
  setState(opened);
  try {
    auto opening = player->open(uri.ok()->value, start);
    co_await std::move(opening);
  } catch (...) {
    developerLog(kVoicePlaybackLog, LogLevel::warning,
                 QStringLiteral("could not open a voice message: ") + errorTypeName(std::current_exception()));
    // If another message is current by now, the error is only logged and that message's state and
    // callback are left alone.
    if (alive && state().isCurrent(message)) {
      onFailure_ = nullptr;
      setState(VoicePlaybackState{});
      co_return Err{AppFailure::unknown()};
    }
  }
  co_return Ok();
}

void VoicePlayback::pause() {
  if (!state().playing || !player_) return;
  spawn(player_->pause());
}

void VoicePlayback::stopIn(const QString& chatId) {
  // The chat is empty while nothing is current, so an idle player never matches.
  if (!mounted() || state().chatId != chatId) return;
  onFailure_ = nullptr;
  setState(VoicePlaybackState{});
  if (player_) spawn(stopVoicePlayerQuietly(player_, QStringLiteral("could not stop: ")));
}

const NotifierProvider<VoicePlayback> voicePlaybackProvider{QStringLiteral("voicePlaybackProvider")};

}  // namespace talvio
