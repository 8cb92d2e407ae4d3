#pragma once

#include "core/utils/lifetime.h"
#include "core/utils/media/mpv_configuration.h"
#include "features/calls/domain/call_ringtone.h"

#include <functional>
#include <memory>

namespace talvio {

class MpvPlayer;

// The app's ringtone asset played in a loop through a libmpv player, made at
// the first ring and kept for the later ones.
class MpvCallRingtone : public CallRingtone {
 public:
  using PlayerFactory = std::function<std::unique_ptr<MpvPlayer>(MpvConfiguration)>;
  // Players come from newMpvPlayer() unless `makePlayer` is given.
  explicit MpvCallRingtone(PlayerFactory makePlayer = {});
  ~MpvCallRingtone() override;

  QCoro::Task<> start() override;
  QCoro::Task<> stop() override;
  QCoro::Task<> dispose() override;

  static MpvConfiguration playerConfiguration();
  bool isRinging() const { return ringing_; }
  MpvPlayer* player() const { return player_.get(); }

 private:
  PlayerFactory makePlayer_;
  std::unique_ptr<MpvPlayer> player_;
  bool ringing_ = false;
  Lifetime lifetime_;
};

}  // namespace talvio
