#pragma once

#include "core/utils/lifetime.h"
#include "core/utils/media/mpv_configuration.h"
#include "core/utils/reactive/stream_controller.h"
#include "features/voice/domain/voice_player.h"

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class MpvPlayer;

// Voice messages through the media engine, audio only: the engine's events
// become snapshots. A file that ends before playback moved past its first
// position counts as failed, not completed.
class MpvVoicePlayer final : public VoicePlayer {
 public:
  // The engine's settings for voice: the product's title, a 2 MiB buffer.
  static MpvConfiguration configuration();

  MpvVoicePlayer();
  ~MpvVoicePlayer() override;

  QCoro::Task<> open(QUrl uri, std::chrono::microseconds start) override;
  QCoro::Task<> play() override;
  QCoro::Task<> pause() override;
  QCoro::Task<> stop() override;
  QCoro::Task<> seek(std::chrono::microseconds position) override;
  Stream<VoicePlayerSnapshot> snapshots() override;
  void dispose() override;

  const VoicePlayerSnapshot& snapshot() const { return snapshot_; }

 private:
  MpvPlayer& player();
  void publish(const VoicePlayerSnapshot& next);
  void onPlaying(bool playing);
  void onPosition(std::chrono::microseconds position);
  void onDuration(std::chrono::microseconds duration);
  void onCompleted(bool completed);
  void onError();

  std::unique_ptr<MpvPlayer> player_;
  StreamController<VoicePlayerSnapshot> controller_;
  VoicePlayerSnapshot snapshot_;
  // The same, for listeners that arrive later.
  std::shared_ptr<VoicePlayerSnapshot> current_ = std::make_shared<VoicePlayerSnapshot>();
  std::optional<std::chrono::microseconds> startPosition_;
  bool advanced_ = false;
  bool disposed_ = false;
  Lifetime lifetime_;
};

}  // namespace talvio
