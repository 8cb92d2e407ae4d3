/*
 * Rings by looping a sound file in an mpv player that is built on demand and reused. The ringing
 * flag steers everything: start() sets it before touching the player, stop() clears it, and a
 * repeated call of either returns at once. Player errors are logged instead of reaching the
 * caller. dispose() stops the sound first and then gives the player away for release in the
 * background.
 */
#include "features/calls/data/desktop/mpv_call_ringtone.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/assets.h"
#include "core/utils/media/media_engine.h"
#include "core/utils/media/mpv_player.h"

namespace talvio {

namespace {
const QString kRingtoneLog = QStringLiteral("talvio.calls");
constexpr auto kRingtoneAsset = "assets/sounds/ringtone.m4a";
}  // namespace

// Only sound is wanted, so the null video output keeps mpv from opening a window. The back buffer
// is limited to 524288 bytes, which is 512 KiB.
MpvConfiguration MpvCallRingtone::playerConfiguration() {
  return MpvConfiguration::defaults()
      .withOption(QStringLiteral("vo"), QStringLiteral("null"))
      .withTitle(QStringLiteral("Talvio"))
      .withBufferSize(524'288)
      .withOption(QStringLiteral("demuxer-max-back-bytes"), QStringLiteral("524288"))
      .withLogLevel(QStringLiteral("error"))
      .withOption(QStringLiteral("demuxer-lavf-o"),
                  QStringLiteral("protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto]"))
      .withOption(QStringLiteral("stream-lavf-o"),
                  QStringLiteral("protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto]"));
}

MpvCallRingtone::MpvCallRingtone(PlayerFactory makePlayer) : makePlayer_(std::move(makePlayer)) {
  if (!makePlayer_) {
    makePlayer_ = [](MpvConfiguration configuration) { return newMpvPlayer(std::move(configuration)); };
  }
}

MpvCallRingtone::~MpvCallRingtone() { lifetime_.end(); }

QCoro::Task<> MpvCallRingtone::start() {
  if (ringing_) co_return;
  ringing_ = true;
  try {
    // If the factory throws, player_ stays null and the next start() tries again.
    if (!player_) player_ = makePlayer_(playerConfiguration());
    // Set before the file is loaded, so looping already applies to its first pass.
    player_->setMpvProperty(QStringLiteral("loop-file"), QStringLiteral("inf"));
    player_->setMpvProperty(QStringLiteral("loop-playlist"), QStringLiteral("no"));
    player_->loadFile(assetPath(QString::fromLatin1(kRingtoneAsset)));
    // A stop that came while the file opened leaves the player stopped.
    if (!ringing_) player_->stop();
  } catch (...) {
    // Without this the guard at the top would turn away every later start().
    ringing_ = false;
    developerLog(kRingtoneLog, LogLevel::warning,
                 QStringLiteral("could not ring: ") + errorTypeName(std::current_exception()));
  }
}

QCoro::Task<> MpvCallRingtone::stop() {
  if (!ringing_) co_return;
  // Cleared before the player is touched, so isRinging() answers false even if stopping fails.
  ringing_ = false;
  try {
    if (player_) player_->stop();
  } catch (...) {
    developerLog(kRingtoneLog, LogLevel::warning,
                 QStringLiteral("could not stop the ringtone: ") + errorTypeName(std::current_exception()));
  }
}

QCoro::Task<> MpvCallRingtone::dispose() {
  auto stopping = stop();
  co_await std::move(stopping);
  try {
    // Emptying the member first means player() no longer hands out the player being released, and
    // a later start() builds a new one.
    auto player = std::move(player_);
    player_.reset();
    if (player) MpvPlayer::disposeInBackground(std::move(player));
  } catch (...) {
    developerLog(kRingtoneLog, LogLevel::warning,
                 QStringLiteral("could not release the ringtone: ") + errorTypeName(std::current_exception()));
  }
}

}  // namespace talvio
