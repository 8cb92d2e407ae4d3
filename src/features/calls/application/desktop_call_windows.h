#pragma once

#include "core/di/di.h"
#include "core/utils/reactive/subscription.h"
#include "features/calls/domain/call.h"
#include "features/calls/domain/call_ringtone.h"
#include "features/calls/domain/call_window_host.h"

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class CallController;

// Between the call controller and the host that shows the call: follows every
// change of the call, decides the surface, rings while the card shows, and
// turns the user's choices into controller operations.
class DesktopCallWindows {
 public:
  using ControllerGetter = std::function<std::shared_ptr<CallController>()>;
  using MessageCallback = std::function<void(const CallPeer&)>;

  // An inactive driver: it does nothing.
  DesktopCallWindows() = default;
  DesktopCallWindows(ControllerGetter controller, std::shared_ptr<CallWindowHost> host, MessageCallback message,
                     std::shared_ptr<CallRingtone> ringtone);
  ~DesktopCallWindows();

  bool active() const { return host_ != nullptr; }
  void onCallChanged(const std::optional<Call>& call);
  void returnToCall();
  void dispose();

  CallWindowSurface shownSurface() const { return surface_; }

 private:
  void onAction(CallWindowAction action);

  ControllerGetter controller_;
  std::shared_ptr<CallWindowHost> host_;
  MessageCallback message_;
  std::shared_ptr<CallRingtone> ringtone_;
  CallWindowSurface surface_ = CallWindowSurface::none;
  std::optional<Call> shown_;
  Subscription actions_;
};

}  // namespace talvio
