/*
 * Runs the call window's side of the conversation with the main window. Requests enter through the
 * channel handler into handle(), which has them read, passes the valid ones to answer(), and from
 * there to the matching serve(). Show, update and hide replace the state the window draws, while
 * preview, join and leave drive one media engine that is made on first need. User actions and
 * media events travel the other way through send(). The object must be owned by a shared_ptr
 * before start(), because the handler and the event listeners hold it weakly.
 */
#include "features/calls/call_windows/application/call_window_engine.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/overloaded.h"

namespace talvio {

namespace {

QCoro::Task<CallWindowReply> callWindowRefused(QString reason) { co_return dropCallWindowRequest(reason); }

QCoro::Task<CallWindowReply> callWindowAnswered(QVariant value) { co_return value; }

}  // namespace

// Lets go of the old engine's listener before engineVideo_ is replaced, as the id means something
// only to the object that gave it. An engine that does not implement CallVideo leaves engineVideo_
// null, so both views are empty. The closing notify() makes the listeners read the views again,
// also when the engine is taken away.
void CallWindowEngineVideo::setEngine(std::shared_ptr<MediaEngine> engine) {
  if (engineVideo_ && engineListener_) engineVideo_->removeVideoListener(engineListener_);
  engine_ = std::move(engine);
  engineVideo_ = std::dynamic_pointer_cast<CallVideo>(engine_);
  engineListener_ = engineVideo_ ? engineVideo_->addVideoListener([this] { notify(); }) : 0;
  notify();
}

std::optional<CallVideoView> CallWindowEngineVideo::localView(bool mirror) const {
  return engineVideo_ ? engineVideo_->localView(mirror) : std::nullopt;
}

std::optional<CallVideoView> CallWindowEngineVideo::remoteView() const {
  return engineVideo_ ? engineVideo_->remoteView() : std::nullopt;
}

int CallWindowEngineVideo::addVideoListener(std::function<void()> changed) {
  // Ids start at 1 and are not reused, so a late removal cannot hit a newer listener.
  const int id = nextListener_++;
  listeners_.emplace(id, std::move(changed));
  return id;
}

void CallWindowEngineVideo::removeVideoListener(int id) { listeners_.erase(id); }

void CallWindowEngineVideo::notify() {
  // A copy: a listener may remove itself.
  const auto listeners = listeners_;
  for (const auto& [id, changed] : listeners) {
    // Skips a listener that an earlier one removed in this round. With listeners 1 and 2, if 1
    // removes 2, the copy still holds 2 but count(2) is 0, so 2 is not called. One added during
    // the round waits for the next change.
    if (listeners_.count(id)) changed();
  }
}

CallWindowEngine::CallWindowEngine(std::shared_ptr<CallWindowChannel> channel, MediaEngineFactory mediaEngineFactory,
                                   std::shared_ptr<CallWindowSelf> self)
    : channel_(std::move(channel)), mediaEngineFactory_(std::move(mediaEngineFactory)), self_(std::move(self)) {}

// dispose() clears listening_, so a disposed engine does not close the channel a second time here.
// The video object is shared through video() and may outlive this engine, hence it is told to drop
// the media engine.
CallWindowEngine::~CallWindowEngine() {
  if (listening_) channel_->close();
  if (video_) video_->setEngine(nullptr);
}

QCoro::Task<> CallWindowEngine::start() {
  const auto keep = shared_from_this();
  // The handler is in place before the ready notice goes out, because the main window answers that
  // notice with its first request. It holds the engine weakly, so the channel does not keep the
  // engine alive, and a request that comes after its end is refused as "released".
  channel_->setHandler(
      [weak = weak_from_this()](QString method, QVariantMap arguments) -> QCoro::Task<CallWindowReply> {
        const auto engine = weak.lock();
        if (!engine) co_return dropCallWindowRequest(QStringLiteral("released"));
        auto answering = engine->handle(std::move(method), std::move(arguments));
        co_return co_await std::move(answering);
      });
  listening_ = true;
  auto announcing = send(CallWindowReady{});
  co_await std::move(announcing);
}

void CallWindowEngine::dispose() {
  if (disposed_) return;
  disposed_ = true;
  if (listening_) channel_->close();
  listening_ = false;
  mediaEvents_.cancel();
  pulse_.close();
}

// Failures end here as a log line, which lets act() and the media event listener start it without
// waiting for it. The notice is taken by value because the coroutine can outlast the caller's
// object, and after the wait only locals are used.
QCoro::Task<> CallWindowEngine::send(CallWindowNotice notice) {
  const CallWindowMessage message = writeCallWindowNotice(notice);
  try {
    auto asking = channel_->invoke(message.method, message.arguments);
    co_await std::move(asking);
  } catch (...) {
    developerLog(QStringLiteral("talvio.calls.window"), LogLevel::warning,
                 QStringLiteral("the main window did not hear ") + message.method, std::current_exception());
  }
}

void CallWindowEngine::act(CallWindowAction action) { spawn(send(action)); }

void CallWindowEngine::minimise() {
  const auto& call = state().call;
  // A shown call that cannot be minimised is left to the main window: it gets the dismiss action
  // and the window itself stays as it is. With no surface or no call, the window is simply
  // minimised.
  if (state().surface != CallWindowSurface::none && call && !call->phase.canMinimise()) {
    act(CallWindowAction::dismiss);
    return;
  }
  if (self_) self_->minimise();
}

void CallWindowEngine::toggleMaximise() {
  if (self_) self_->toggleMaximise();
}

void CallWindowEngine::startDragging() {
  if (self_) self_->startDragging();
}

// Makes the engine on the first preview or join and returns the same one afterwards, so a join
// after a preview carries on with the previewing engine. Only those two requests come through
// here; the others read media_ directly and so do not create an engine.
std::shared_ptr<MediaEngine> CallWindowEngine::mediaEngine() {
  if (media_) return media_;
  media_ = mediaEngineFactory_();
  video_->setEngine(media_);
  mediaEvents_ = media_->events().listen([weak = weak_from_this()](const MediaEvent& event) {
    if (const auto engine = weak.lock()) spawn(engine->send(event));
  });
  return media_;
}

// The step is a parameter, so it lives in this coroutine's frame together with its captures until
// the awaited work ends. An exception becomes a refusal that carries the error's type name, so the
// callers can go on with their own clean-up after a failure.
QCoro::Task<CallWindowReply> CallWindowEngine::mediaStep(std::function<QCoro::Task<>()> step) {
  try {
    co_await step();
  } catch (...) {
    co_return CallWindowRefusal{QStringLiteral("media"), errorTypeName(std::current_exception())};
  }
  co_return QVariant();
}

QCoro::Task<CallWindowReply> CallWindowEngine::leave() {
  // Set before the wait, so mediaState() reads none while the disconnect is still running. The
  // engine stays in media_ for a later preview or join.
  mediaState_ = CallWindowMediaState::none;
  const auto media = media_;
  auto leaving = mediaStep([media]() -> QCoro::Task<> {
    if (!media) co_return;
    auto disconnecting = media->disconnect();
    co_await std::move(disconnecting);
  });
  co_return co_await std::move(leaving);
}

// Clears the surface and the call but carries the theme over.
void CallWindowEngine::hide() { state_.set(CallWindowState{CallWindowSurface::none, std::nullopt, state().theme}); }

QCoro::Task<CallWindowReply> CallWindowEngine::handle(QString method, QVariantMap arguments) {
  // Holds the engine until the reply is there, even if its last outside owner lets go during a
  // media step.
  const auto keep = shared_from_this();
  auto answering = std::visit(Overloaded{[this](const CallWindowRequest& request) { return answer(request); },
                                         [](const UnversionedCallWindowMessage&) {
                                           return callWindowRefused(QStringLiteral("not version 1"));
                                         },
                                         [this](const MalformedCallWindowMessage& malformed) {
                                           // After a release an unreadable request gets the same
                                           // "released" refusal as a readable one.
                                           return callWindowRefused(released_ ? QStringLiteral("released")
                                                                              : malformed.reason);
                                         }},
                              readCallWindowRequest(method, arguments));
  co_return co_await std::move(answering);
}

// Picks the overload while the request is still alive; serve() then works on its own copy. A new
// request type has to be added to the list below, or std::visit will not compile.
QCoro::Task<CallWindowReply> CallWindowEngine::answer(const CallWindowRequest& request) {
  return std::visit(
      Overloaded{[](const CallWindowPing&) { return callWindowAnswered(QStringLiteral("pong")); },
                 [](const CallWindowDebugState&) { return callWindowRefused(QStringLiteral("debug builds only")); },
                 [this](const OneOf<CallWindowBind, CallWindowShow, CallWindowUpdate, CallWindowHide, CallWindowRelease,
                                    CallWindowPreview, CallWindowJoin, CallWindowMicrophone, CallWindowCamera,
                                    CallWindowFacing, CallWindowLeave> auto& held) {
                   // After "release" only "ping" and "debug.state" are answered.
                   if (released_) return callWindowRefused(QStringLiteral("released"));
                   return serve(held);
                 }},
      request);
}

QCoro::Task<CallWindowReply> CallWindowEngine::serve(CallWindowBind bind) {
  if (self_) {
    // The window holds this callback, so it refers to the engine weakly. The 0 carries no meaning:
    // the event itself is the message.
    self_->bind(bind.id, [weak = weak_from_this()] {
      if (const auto engine = weak.lock()) engine->pulse_.add(0);
    });
  }
  co_return QVariant();
}

QCoro::Task<CallWindowReply> CallWindowEngine::serve(CallWindowShow show) {
  state_.set(CallWindowState{show.surface, std::move(show.call), show.theme});
  co_return QVariant();
}

QCoro::Task<CallWindowReply> CallWindowEngine::serve(CallWindowUpdate update) {
  // Nothing shown, nothing to update.
  if (state().surface != CallWindowSurface::none) {
    // The surface stays, the call is replaced, and a missing theme keeps the current one. With
    // "dark" shown and no theme in the update, it stays "dark".
    state_.set(CallWindowState{state().surface, std::move(update.call), update.theme.value_or(state().theme)});
  }
  co_return QVariant();
}

QCoro::Task<CallWindowReply> CallWindowEngine::serve(CallWindowHide) {
  hide();
  co_return QVariant();
}

QCoro::Task<CallWindowReply> CallWindowEngine::serve(CallWindowRelease) {
  const auto keep = shared_from_this();
  // Set before the first wait, so a join or show that arrives while the media are leaving is
  // already refused. The window is released and hidden even if the disconnect fails, and that
  // failure is still returned as the reply.
  released_ = true;
  auto leaving = leave();
  const CallWindowReply left = co_await std::move(leaving);
  if (self_) self_->release();
  hide();
  co_return left;
}

QCoro::Task<CallWindowReply> CallWindowEngine::serve(CallWindowPreview preview) {
  const auto keep = shared_from_this();
  auto previewing = mediaStep([this, facing = preview.facing]() -> QCoro::Task<> {
    const auto media = mediaEngine();
    auto starting = media->startPreview(facing);
    co_await std::move(starting);
  });
  const CallWindowReply reply = co_await std::move(previewing);
  // Only none moves on to previewing: a join that began during the wait has already set joining or
  // joined, and that must stand.
  if (mediaState_ == CallWindowMediaState::none) mediaState_ = CallWindowMediaState::previewing;
  co_return reply;
}

QCoro::Task<CallWindowReply> CallWindowEngine::serve(CallWindowJoin join) {
  const auto keep = shared_from_this();
  mediaState_ = CallWindowMediaState::joining;
  auto joining = mediaStep([this, join]() -> QCoro::Task<> {
    const auto media = mediaEngine();
    auto connecting = media->connect(join.url, join.token, join.microphone, join.camera);
    co_await std::move(connecting);
  });
  const CallWindowReply reply = co_await std::move(joining);
  // mediaStep() turns a failed connect into a refusal, so the kind of reply decides the state: a
  // refusal leads back to none, a null reply to joined.
  mediaState_ =
      std::holds_alternative<CallWindowRefusal>(reply) ? CallWindowMediaState::none : CallWindowMediaState::joined;
  co_return reply;
}

// Without an engine there is nothing to switch, and the reply is the same null as for a success.
// The captured pointer keeps the engine alive until the step ends. Camera and facing work the same
// way.
QCoro::Task<CallWindowReply> CallWindowEngine::serve(CallWindowMicrophone microphone) {
  const auto media = media_;
  auto switching = mediaStep([media, on = microphone.on]() -> QCoro::Task<> {
    if (!media) co_return;
    auto step = media->setMicrophoneEnabled(on);
    co_await std::move(step);
  });
  co_return co_await std::move(switching);
}

QCoro::Task<CallWindowReply> CallWindowEngine::serve(CallWindowCamera camera) {
  const auto media = media_;
  auto switching = mediaStep([media, on = camera.on]() -> QCoro::Task<> {
    if (!media) co_return;
    auto step = media->setCameraEnabled(on);
    co_await std::move(step);
  });
  co_return co_await std::move(switching);
}

QCoro::Task<CallWindowReply> CallWindowEngine::serve(CallWindowFacing facing) {
  const auto media = media_;
  auto turning = mediaStep([media, to = facing.facing]() -> QCoro::Task<> {
    if (!media) co_return;
    auto step = media->setCameraFacing(to);
    co_await std::move(step);
  });
  co_return co_await std::move(turning);
}

QCoro::Task<CallWindowReply> CallWindowEngine::serve(CallWindowLeave) {
  auto leaving = leave();
  co_return co_await std::move(leaving);
}

}  // namespace talvio
