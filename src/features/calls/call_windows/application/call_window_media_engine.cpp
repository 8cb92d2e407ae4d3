/*
 * Presents a single media engine to the call while the real work happens either in the call
 * window, reached through the session, or in a local engine. The first preview or connect chooses
 * the side in pick(), and target_ keeps that choice until disconnect() or the loss of the window.
 * Later steps follow target_, and only events from the chosen side are passed on. start() has to
 * run once the object is owned by a shared_ptr, since its listeners need a weak pointer to it.
 */
#include "features/calls/call_windows/application/call_window_media_engine.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"

namespace talvio {

CallWindowMediaEngine::CallWindowMediaEngine(std::shared_ptr<CallWindowSession> session,
                                             LocalEngineFactory localEngineFactory)
    : session_(std::move(session)), localEngineFactory_(std::move(localEngineFactory)) {}

void CallWindowMediaEngine::start() {
  const std::weak_ptr<CallWindowMediaEngine> weak = weak_from_this();
  subscriptions_.push_back(session_->mediaEvents().listen([weak](const MediaEvent& event) {
    const auto self = weak.lock();
    // Events from the window count only while it carries the media, so late ones after a
    // disconnect are dropped.
    if (self && self->target_ == Target::window) self->events_.add(event);
  }));
  subscriptions_.push_back(session_->windowLost().listen([weak](int) {
    const auto self = weak.lock();
    if (!self || self->target_ != Target::window) return;
    // The call logic treats the call's media as dropped.
    self->target_ = Target::none;
    // Sent after target_ is cleared, so a disconnect() made in response sends no leave request to
    // the lost window, and the next connect chooses a side afresh.
    self->events_.add(MediaDisconnected{});
  }));
}

// Makes the local engine on first use and keeps it for later calls. Its events pass only while
// target_ is local, whereas its video changes are passed on without that check.
std::shared_ptr<MediaEngine> CallWindowMediaEngine::local() {
  if (local_) return local_;
  local_ = localEngineFactory_();
  const std::weak_ptr<CallWindowMediaEngine> weak = weak_from_this();
  localEvents_ = local_->events().listen([weak](const MediaEvent& event) {
    const auto self = weak.lock();
    if (self && self->target_ == Target::local) self->events_.add(event);
  });
  if (const auto video = std::dynamic_pointer_cast<CallVideo>(local_)) {
    localVideoListener_ = video->addVideoListener([weak] {
      if (const auto self = weak.lock()) self->notifyVideo();
    });
  }
  return local_;
}

QCoro::Task<> CallWindowMediaEngine::pick() {
  // A choice already made stands, so a connect after a preview uses the same side as the preview.
  if (target_ != Target::none) co_return;
  if (!session_->inApp()) {
    auto ensuring = session_->ensure();
    const auto window = co_await std::move(ensuring);
    // Asked again because the answer may have changed while the window was being made. No window,
    // or calls now kept in the app, leads to the local engine.
    if (window && !session_->inApp()) {
      target_ = Target::window;
      co_return;
    }
  }
  target_ = Target::local;
}

QCoro::Task<> CallWindowMediaEngine::forward(CallWindowRequest request) {
  // Read before the request is moved into send(), as the log line needs the name afterwards.
  const QString method = writeCallWindowRequest(request).method;
  try {
    auto sending = session_->send(std::move(request));
    co_await std::move(sending);
  } catch (...) {
    // The caller sees no error from a step the window did not take. If the window itself is lost,
    // the session reports that separately through windowLost(), which start() turns into a
    // disconnect event.
    developerLog(QStringLiteral("talvio.calls"), LogLevel::warning,
                 QStringLiteral("the call window did not take ") + method, std::current_exception());
  }
}

// A failure in the window is only logged by forward(), while a failure of the local engine reaches
// the caller.
QCoro::Task<> CallWindowMediaEngine::startPreview(CameraFacing facing) {
  const auto keep = shared_from_this();
  co_await pick();
  if (target_ == Target::window) {
    auto forwarding = forward(CallWindowPreview{facing});
    co_await std::move(forwarding);
  } else {
    auto previewing = local()->startPreview(facing);
    co_await std::move(previewing);
  }
}

QCoro::Task<> CallWindowMediaEngine::connect(QString url, QString token, bool microphone, bool camera) {
  const auto keep = shared_from_this();
  co_await pick();
  if (target_ == Target::window) {
    // A failure reaches the caller.
    auto joining = session_->send(CallWindowJoin{url, token, microphone, camera});
    co_await std::move(joining);
  } else {
    auto joining = local()->connect(url, token, microphone, camera);
    co_await std::move(joining);
  }
}

QCoro::Task<> CallWindowMediaEngine::setMicrophoneEnabled(bool on) {
  const auto keep = shared_from_this();
  // With no target nothing happens: a switch neither chooses a side nor makes an engine. Camera
  // and facing follow the same rule.
  if (target_ == Target::local) {
    auto step = local()->setMicrophoneEnabled(on);
    co_await std::move(step);
  } else if (target_ == Target::window) {
    auto forwarding = forward(CallWindowMicrophone{on});
    co_await std::move(forwarding);
  }
}

QCoro::Task<> CallWindowMediaEngine::setCameraEnabled(bool on) {
  const auto keep = shared_from_this();
  if (target_ == Target::local) {
    auto step = local()->setCameraEnabled(on);
    co_await std::move(step);
  } else if (target_ == Target::window) {
    auto forwarding = forward(CallWindowCamera{on});
    co_await std::move(forwarding);
  }
}

QCoro::Task<> CallWindowMediaEngine::setCameraFacing(CameraFacing facing) {
  const auto keep = shared_from_this();
  if (target_ == Target::local) {
    auto step = local()->setCameraFacing(facing);
    co_await std::move(step);
  } else if (target_ == Target::window) {
    auto forwarding = forward(CallWindowFacing{facing});
    co_await std::move(forwarding);
  }
}

QCoro::Task<> CallWindowMediaEngine::setAudioRoute(AudioRoute route) {
  const auto keep = shared_from_this();
  // The route applies to the local engine alone; the window is not told of it.
  if (target_ != Target::local) co_return;
  auto step = local()->setAudioRoute(route);
  co_await std::move(step);
}

QCoro::Task<> CallWindowMediaEngine::disconnect() {
  const auto keep = shared_from_this();
  // Cleared before the wait, so events raised while leaving are no longer passed on. A local
  // engine that exists is told to disconnect even when no side was chosen, but none is made just
  // for that.
  const Target was = std::exchange(target_, Target::none);
  if (was == Target::window) {
    auto forwarding = forward(CallWindowLeave{});
    co_await std::move(forwarding);
  } else if (was == Target::local || local_) {
    auto leaving = local()->disconnect();
    co_await std::move(leaving);
  }
}

std::optional<CallVideoView> CallWindowMediaEngine::localView(bool mirror) const {
  // While the window has the media, its pictures are not available here, so both views are empty.
  // They are also empty when the local engine offers no CallVideo.
  if (target_ != Target::local) return std::nullopt;
  const auto video = std::dynamic_pointer_cast<CallVideo>(local_);
  return video ? video->localView(mirror) : std::nullopt;
}

std::optional<CallVideoView> CallWindowMediaEngine::remoteView() const {
  if (target_ != Target::local) return std::nullopt;
  const auto video = std::dynamic_pointer_cast<CallVideo>(local_);
  return video ? video->remoteView() : std::nullopt;
}

int CallWindowMediaEngine::addVideoListener(std::function<void()> changed) {
  const int id = nextVideoListener_++;
  videoListeners_.emplace(id, std::move(changed));
  return id;
}

void CallWindowMediaEngine::removeVideoListener(int id) { videoListeners_.erase(id); }

void CallWindowMediaEngine::notifyVideo() {
  // Iterates over a copy, since a listener may add or remove entries, and the count() check passes
  // over those removed during the round.
  const auto listeners = videoListeners_;
  for (const auto& [id, changed] : listeners) {
    if (videoListeners_.count(id)) changed();
  }
}

void CallWindowMediaEngine::dispose() {
  if (disposed_) return;
  disposed_ = true;
  // The sources are cut before events_ is closed, so they cannot feed a closed stream. The local
  // engine itself is left to its provider.
  subscriptions_.clear();
  localEvents_.cancel();
  if (const auto video = std::dynamic_pointer_cast<CallVideo>(local_); video && localVideoListener_) {
    video->removeVideoListener(localVideoListener_);
  }
  videoListeners_.clear();
  events_.close();
}

}  // namespace talvio
