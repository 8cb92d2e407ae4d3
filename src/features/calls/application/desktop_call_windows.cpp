/*
 * Maps each state of the call to a surface: a card while an incoming call rings, a window for
 * other live phases, nothing without a call. The controller's changes come in through
 * onCallChanged(), which sets the ringtone and then shows, updates or hides the host. The user's
 * choices come back on the host's action stream and become controller operations. The surface last
 * asked for is remembered, so a change within one surface is an update and not a new show.
 */
#include "features/calls/application/desktop_call_windows.h"

#include "core/diagnostics/uncaught_errors.h"
#include "features/calls/application/call_controller.h"

namespace talvio {

DesktopCallWindows::DesktopCallWindows(ControllerGetter controller, std::shared_ptr<CallWindowHost> host,
                                       MessageCallback message, std::shared_ptr<CallRingtone> ringtone)
    : controller_(std::move(controller)),
      host_(std::move(host)),
      message_(std::move(message)),
      ringtone_(std::move(ringtone)) {
  // The listener holds a bare `this`, so the subscription must be cancelled before the object
  // goes; dispose() does that, and the destructor calls it.
  actions_ = host_->actions().listen([this](CallWindowAction action) { onAction(action); });
}

DesktopCallWindows::~DesktopCallWindows() { dispose(); }

void DesktopCallWindows::onCallChanged(const std::optional<Call>& call) {
  if (!host_) return;
  if (!call) {
    if (ringtone_) spawn(ringtone_->stop());
    surface_ = CallWindowSurface::none;
    shown_.reset();
    host_->hide();
    return;
  }
  shown_ = call;
  const bool ringing = call->phase.is<CallIncomingRinging>();
  // Runs on every change of the call, so start() and stop() are called again while nothing about
  // the ringing has changed.
  if (ringtone_) spawn(ringing ? ringtone_->start() : ringtone_->stop());
  // An ended call stays up only if its window was already showing, so the user can still act on
  // it. A card that was ringing when the call ended goes away: ended with surface `card` falls
  // through to hide(), ended with `window` becomes an update.
  if (!call->phase.is<CallEnded>() || surface_ == CallWindowSurface::window) {
    const CallWindowSurface wanted = ringing ? CallWindowSurface::card : CallWindowSurface::window;
    if (wanted == surface_) {
      host_->update(*call);
    } else {
      surface_ = wanted;
      // The window asks for the focus, the card does not: an incoming call must not take the
      // keyboard from what the user is typing.
      host_->show(wanted, *call, wanted == CallWindowSurface::window);
    }
    return;
  }
  surface_ = CallWindowSurface::none;
  host_->hide();
}

void DesktopCallWindows::returnToCall() {
  if (host_) host_->focusWindow();
}

void DesktopCallWindows::onAction(CallWindowAction action) {
  // Fetched anew for each action, so a replaced controller is used at once; without one the action
  // is dropped.
  std::shared_ptr<CallController> controller = controller_ ? controller_() : nullptr;
  if (!controller) return;
  switch (action) {
    case CallWindowAction::accept:
      spawn(controller->accept());
      break;
    case CallWindowAction::acceptVoiceOnly:
      spawn(controller->accept(true));
      break;
    case CallWindowAction::decline:
      controller->decline();
      break;
    case CallWindowAction::hangUp:
      controller->hangUp();
      break;
    case CallWindowAction::toggleMute:
      controller->toggleMute();
      break;
    case CallWindowAction::toggleCamera:
      controller->toggleCamera();
      break;
    case CallWindowAction::switchToVideo:
      // The controller is passed as a parameter, not captured: parameters are kept in the
      // coroutine's frame, while this temporary lambda is gone after the statement.
      spawn([](std::shared_ptr<CallController> c) -> QCoro::Task<> {
        auto switching = c->switchToVideo();
        co_await std::move(switching);
      }(controller));
      break;
    case CallWindowAction::allowMicrophone:
      spawn(controller->allowMicrophone());
      break;
    case CallWindowAction::openSettings:
      spawn(controller->openSettings());
      break;
    case CallWindowAction::callWithVoiceOnly:
      spawn(controller->callWithVoiceOnly());
      break;
    case CallWindowAction::dismiss:
      controller->dismiss();
      break;
    case CallWindowAction::callAgain:
      spawn([](std::shared_ptr<CallController> c) -> QCoro::Task<> {
        auto calling = c->callAgain();
        co_await std::move(calling);
      }(controller));
      break;
    case CallWindowAction::message: {
      // Copied before dismiss(), which can end the call and so bring onCallChanged() with no call,
      // clearing shown_.
      const std::optional<CallPeer> peer = shown_ ? std::optional<CallPeer>(shown_->peer) : std::nullopt;
      controller->dismiss();
      if (peer && message_) message_(*peer);
      break;
    }
  }
}

void DesktopCallWindows::dispose() {
  // Cancelled first, so that nothing the host does while hiding comes back as an action. The null
  // checks let an inactive driver pass through here too.
  actions_.cancel();
  if (ringtone_) spawn(ringtone_->stop());
  if (host_) host_->hide();
}

}  // namespace talvio
