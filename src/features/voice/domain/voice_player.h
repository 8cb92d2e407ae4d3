#pragma once

#include "core/utils/reactive/stream.h"

#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <optional>

namespace talvio {

struct VoicePlayerSnapshot {
  bool playing = false;
  std::chrono::microseconds position{0};
  // None until the player reports one.
  std::optional<std::chrono::microseconds> duration;
  bool completed = false;
  bool failed = false;
  bool operator==(const VoicePlayerSnapshot&) const = default;
};

// One audio player for voice messages.
class VoicePlayer {
 public:
  virtual ~VoicePlayer() = default;
  // Opens `uri` and plays from `start` (zero: the beginning).
  virtual QCoro::Task<> open(QUrl uri, std::chrono::microseconds start) = 0;
  virtual QCoro::Task<> play() = 0;
  virtual QCoro::Task<> pause() = 0;
  virtual QCoro::Task<> stop() = 0;
  virtual QCoro::Task<> seek(std::chrono::microseconds position) = 0;
  // The current snapshot first, then every change.
  virtual Stream<VoicePlayerSnapshot> snapshots() = 0;
  virtual void dispose() = 0;
};

}  // namespace talvio
