#include "features/calls/call_windows/application/call_window_engine.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"

namespace talvio {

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
  const int id = nextListener_++;
  listeners_.emplace(id, std::move(changed));
  return id;
}

void CallWindowEngineVideo::removeVideoListener(int id) { listeners_.erase(id); }

void CallWindowEngineVideo::notify() {
  // A copy: a listener may remove itself.
  const auto listeners = listeners_;
  for (const auto& [id, changed] : listeners) {
    if (listeners_.count(id)) changed();
  }
}

CallWindowEngine::CallWindowEngine(std::shared_ptr<CallWindowChannel> channel, MediaEngineFactory mediaEngineFactory,
                                   std::shared_ptr<CallWindowSelf> self)
    : channel_(std::move(channel)), mediaEngineFactory_(std::move(mediaEngineFactory)), self_(std::move(self)) {}

CallWindowEngine::~CallWindowEngine() {
  if (listening_) channel_->close();
  if (video_) video_->setEngine(nullptr);
}

QCoro::Task<> CallWindowEngine::start() {
  const auto keep = shared_from_this();
  channel_->setHandler([weak = weak_from_this()](QString method, QVariantMap arguments) -> QCoro::Task<QVariant> {
    const auto engine = weak.lock();
    if (!engine) throw dropCallWindowRequest(QStringLiteral("released"));
    auto answering = engine->handle(std::move(method), std::move(arguments));
    co_return co_await std::move(answering);
  });
  listening_ = true;
  auto announcing = send(QStringLiteral("ready"), bareCallWindowMessage());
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

QCoro::Task<> CallWindowEngine::send(QString method, QVariantMap arguments) {
  try {
    auto asking = channel_->invoke(method, std::move(arguments));
    co_await std::move(asking);
  } catch (...) {
    developerLog(QStringLiteral("talvio.calls.window"), LogLevel::warning,
                 QStringLiteral("the main window did not hear ") + method, std::current_exception());
  }
}

void CallWindowEngine::act(CallWindowAction action) { spawn(send(QStringLiteral("action"), actionMessage(action))); }

void CallWindowEngine::minimise() {
  const auto& call = state().call;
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

std::shared_ptr<MediaEngine> CallWindowEngine::mediaEngine() {
  if (media_) return media_;
  media_ = mediaEngineFactory_();
  video_->setEngine(media_);
  mediaEvents_ = media_->events().listen([weak = weak_from_this()](const MediaEvent& event) {
    if (const auto engine = weak.lock()) spawn(engine->send(QStringLiteral("media.event"), mediaEventMessage(event)));
  });
  return media_;
}

QCoro::Task<> CallWindowEngine::mediaStep(std::function<QCoro::Task<>()> step) {
  std::exception_ptr failure;
  try {
    co_await step();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) throw CallWindowChannelError(QStringLiteral("media"), errorTypeName(failure));
}

QCoro::Task<> CallWindowEngine::leave() {
  mediaState_ = CallWindowMediaState::none;
  const auto media = media_;
  auto leaving = mediaStep([media]() -> QCoro::Task<> {
    if (!media) co_return;
    auto disconnecting = media->disconnect();
    co_await std::move(disconnecting);
  });
  co_await std::move(leaving);
}

void CallWindowEngine::hide() { state_.set(CallWindowState{CallWindowSurface::none, std::nullopt, state().theme}); }

QCoro::Task<QVariant> CallWindowEngine::handle(QString method, QVariantMap arguments) {
  const auto keep = shared_from_this();
  if (!hasProtocolVersion(arguments)) throw dropCallWindowRequest(QStringLiteral("not version 1"));
  if (method == QLatin1String("ping")) co_return QStringLiteral("pong");
  if (method == QLatin1String("debug.state")) throw dropCallWindowRequest(QStringLiteral("debug builds only"));
  if (released_) throw dropCallWindowRequest(QStringLiteral("released"));

  if (method == QLatin1String("window")) {
    const auto id = readWindowMessage(arguments);
    if (!id) throw dropCallWindowRequest(QStringLiteral("no id"));
    if (self_) {
      self_->bind(*id, [weak = weak_from_this()] {
        if (const auto engine = weak.lock()) engine->pulse_.add(0);
      });
    }
    co_return QVariant();
  }
  if (method == QLatin1String("show")) {
    auto show = readShowMessage(arguments);
    if (!show) throw dropCallWindowRequest(QStringLiteral("not a show"));
    state_.set(CallWindowState{show->surface, std::move(show->call), show->theme});
    co_return QVariant();
  }
  if (method == QLatin1String("update")) {
    auto update = readUpdateMessage(arguments);
    if (!update) throw dropCallWindowRequest(QStringLiteral("not an update"));
    if (state().surface != CallWindowSurface::none) {
      state_.set(CallWindowState{state().surface, std::move(update->call), update->theme.value_or(state().theme)});
    }
    co_return QVariant();
  }
  if (method == QLatin1String("hide")) {
    hide();
    co_return QVariant();
  }
  if (method == QLatin1String("media.startPreview")) {
    const auto facing = readFacingMessage(arguments);
    if (!facing) throw dropCallWindowRequest(QStringLiteral("no facing"));
    auto previewing = mediaStep([this, facing = *facing]() -> QCoro::Task<> {
      const auto media = mediaEngine();
      auto starting = media->startPreview(facing);
      co_await std::move(starting);
    });
    co_await std::move(previewing);
    if (mediaState_ == CallWindowMediaState::none) mediaState_ = CallWindowMediaState::previewing;
    co_return QVariant();
  }
  if (method == QLatin1String("media.connect")) {
    const auto join = readConnectMessage(arguments);
    if (!join) throw dropCallWindowRequest(QStringLiteral("not a join"));
    mediaState_ = CallWindowMediaState::joining;
    std::exception_ptr failure;
    try {
      auto joining = mediaStep([this, join = *join]() -> QCoro::Task<> {
        const auto media = mediaEngine();
        auto connecting = media->connect(join.url, join.token, join.microphone, join.camera);
        co_await std::move(connecting);
      });
      co_await std::move(joining);
    } catch (...) {
      failure = std::current_exception();
    }
    mediaState_ = failure ? CallWindowMediaState::none : CallWindowMediaState::joined;
    if (failure) std::rethrow_exception(failure);
    co_return QVariant();
  }
  if (method == QLatin1String("media.setMicrophone") || method == QLatin1String("media.setCamera")) {
    const auto on = readSwitchMessage(arguments);
    if (!on) throw dropCallWindowRequest(QStringLiteral("no switch"));
    const bool microphone = method == QLatin1String("media.setMicrophone");
    const auto media = media_;
    auto switching = mediaStep([media, microphone, on = *on]() -> QCoro::Task<> {
      if (!media) co_return;
      auto step = microphone ? media->setMicrophoneEnabled(on) : media->setCameraEnabled(on);
      co_await std::move(step);
    });
    co_await std::move(switching);
    co_return QVariant();
  }
  if (method == QLatin1String("media.setFacing")) {
    const auto facing = readFacingMessage(arguments);
    if (!facing) throw dropCallWindowRequest(QStringLiteral("no facing"));
    const auto media = media_;
    auto turning = mediaStep([media, facing = *facing]() -> QCoro::Task<> {
      if (!media) co_return;
      auto step = media->setCameraFacing(facing);
      co_await std::move(step);
    });
    co_await std::move(turning);
    co_return QVariant();
  }
  if (method == QLatin1String("media.disconnect")) {
    co_await leave();
    co_return QVariant();
  }
  if (method == QLatin1String("release")) {
    released_ = true;
    std::exception_ptr failure;
    try {
      co_await leave();
    } catch (...) {
      failure = std::current_exception();
    }
    if (self_) self_->release();
    hide();
    if (failure) std::rethrow_exception(failure);
    co_return QVariant();
  }
  throw dropCallWindowRequest(QStringLiteral("unknown method"));
}

}  // namespace talvio
