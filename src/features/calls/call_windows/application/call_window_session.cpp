/*
 * Manages the single call window for the main window: makes it on demand, sends it requests, hears
 * its notices and takes it down. ensure() shares one running creation among its callers, and a
 * creation first waits for a pending teardown, so the old window is gone before a new one is made.
 * current_ is set only after the window has said it is ready and has been bound. A window that
 * vanishes or does not answer in time goes through lose(), and repeated failures make the session
 * give up on windows.
 */
#include "features/calls/call_windows/application/call_window_session.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/overloaded.h"

namespace talvio {

namespace {

const QString kCallWindowSessionLog = QStringLiteral("talvio.calls.window");

void callWindowSessionWarning(const QString& message, std::exception_ptr error = {}) {
  developerLog(kCallWindowSessionLog, LogLevel::warning, message, std::move(error));
}

// Waits for a shared load, whatever its outcome.
QCoro::Task<> callWindowSettledOf(std::shared_ptr<SharedLoad<bool>> load) {
  try {
    co_await load->get();
  } catch (...) {
  }
}

// Holds the window until it is gone but the session only weakly, so this wait does not prolong the
// session's life.
QCoro::Task<> watchCallWindowGone(std::weak_ptr<CallWindowSession> session, std::shared_ptr<CallWindow> window,
                                  std::function<void(const std::shared_ptr<CallWindow>&)> lose) {
  co_await window->gone();
  if (session.lock()) lose(window);
}

}  // namespace

CallWindowSession::CallWindowSession(std::shared_ptr<CallWindowFactory> factory,
                                     std::shared_ptr<CallWindowChannel> channel, std::shared_ptr<CallClock> clock,
                                     FocusMainWindow focusMainWindow)
    : factory_(std::move(factory)),
      channel_(std::move(channel)),
      clock_(std::move(clock)),
      focusMainWindow_(std::move(focusMainWindow)) {}

CallWindowSession::~CallWindowSession() {
  if (listening_) channel_->close();
}

QCoro::Task<std::shared_ptr<CallWindow>> CallWindowSession::ensure() {
  // Null tells the caller to do without a window; it is not an error.
  if (disposed_ || disposing_ || gaveUp_) co_return std::shared_ptr<CallWindow>();
  // A copy: co_return of a member would move it out.
  if (current_) co_return std::shared_ptr<CallWindow>(current_);
  // A second caller during a creation finds the pending load here and awaits the same window
  // instead of making another.
  std::shared_ptr<WindowLoad> load = pendingCreation_;
  if (!load) {
    load = std::make_shared<WindowLoad>([this] { return create(); });
    pendingCreation_ = load;
    // Cleared once it ends, unless a newer creation took its place.
    spawn([](std::weak_ptr<CallWindowSession> weak, std::shared_ptr<WindowLoad> load) -> QCoro::Task<> {
      try {
        co_await load->get();
      } catch (...) {
      }
      if (const auto self = weak.lock(); self && self->pendingCreation_ == load) self->pendingCreation_.reset();
    }(weak_from_this(), load));
  }
  co_return co_await load->get();
}

QCoro::Task<std::shared_ptr<CallWindow>> CallWindowSession::create() {
  const auto self = shared_from_this();
  // The outcome of the old teardown does not matter, only that it has ended. The session may have
  // been disposed during this wait, hence the check after it.
  if (pendingTeardown_) co_await callWindowSettledOf(pendingTeardown_);
  if (disposed_) co_return std::shared_ptr<CallWindow>();

  std::shared_ptr<CallWindow> window;
  std::exception_ptr failure;
  try {
    // The handler belongs to the session, not to one window, so it is set once and serves later
    // windows too.
    if (!listening_) {
      // The main window never refuses: what does not read is ignored and answered with null.
      channel_->setHandler(
          [weak = weak_from_this()](QString method, QVariantMap arguments) -> QCoro::Task<CallWindowReply> {
            const auto self = weak.lock();
            if (!self) co_return QVariant();
            std::visit(Overloaded{[&](const CallWindowNotice& notice) { self->hear(notice); },
                                  [](const UnversionedCallWindowMessage&) {},
                                  [](const MalformedCallWindowMessage&) {}},
                       readCallWindowNotice(method, arguments));
            co_return QVariant();
          });
      listening_ = true;
    }
    // Armed before the window exists, so an early "ready" is not lost.
    readyWait_ = std::make_shared<CallWindowCompletion>();
    const auto ready = readyWait_;
    auto making = factory_->create();
    window = co_await std::move(making);
    // The window registers its own handler before it reports ready, so the bind request is sent
    // only after that. Each of the two waits has its own limit, and running out of either counts
    // as a failed creation.
    auto readying = callWindowWithin(*clock_, ready->wait(), kReadyLimit, QStringLiteral("ready"));
    co_await std::move(readying);
    auto telling =
        callWindowWithin(*clock_, invoke(CallWindowBind{window->id()}), kWindowReplyLimit, QStringLiteral("window"));
    co_await std::move(telling);
  } catch (...) {
    failure = std::current_exception();
  }
  readyWait_.reset();
  if (failure) {
    callWindowSessionWarning(QStringLiteral("could not make the call window"), failure);
    // A window that was made but never became ready or bound still has to go. Its destruction is
    // tracked as a teardown, so the next creation waits for it.
    if (window) trackTeardown([window] { return [](std::shared_ptr<CallWindow> w) -> QCoro::Task<bool> {
      co_await w->destroy();
      co_return true;
    }(window); });
    // Counts failures in a row, as a success sets the counter back to 0. Fail, succeed, fail
    // leaves it at 1; fail, fail brings it to 2, and the session gives up.
    countFailure(++creationFailures_);
    co_return std::shared_ptr<CallWindow>();
  }
  // Disposal began while the window was being made, so it is destroyed without becoming current.
  // During a plain destroy() it does become current, and teardown(), which waits for this
  // creation, takes it from there.
  if (disposed_ || disposing_) {
    co_await window->destroy();
    co_return std::shared_ptr<CallWindow>();
  }
  creationFailures_ = 0;
  current_ = window;
  spawn(watchCallWindowGone(weak_from_this(), window,
                            [weak = weak_from_this()](const std::shared_ptr<CallWindow>& gone) {
                              if (const auto self = weak.lock()) self->lose(gone);
                            }));
  co_return window;
}

// Does not look at current_, unlike send(): the bind request goes out before current_ is set and
// the release request after it is cleared.
QCoro::Task<QVariant> CallWindowSession::invoke(const CallWindowRequest& request) {
  const CallWindowMessage message = writeCallWindowRequest(request);
  return channel_->invoke(message.method, message.arguments);
}

QCoro::Task<QVariant> CallWindowSession::send(CallWindowRequest request,
                                              std::optional<std::chrono::milliseconds> within) {
  const auto self = shared_from_this();
  // Remembers which window was asked, so a failure after a long wait is not blamed on a newer
  // window.
  const std::shared_ptr<CallWindow> window = current_;
  if (!window) throw CallWindowGoneException(QStringLiteral("no call window"));
  const CallWindowMessage message = writeCallWindowRequest(request);
  const QString& method = message.method;
  std::exception_ptr failure;
  bool lost = false;
  QVariant reply;
  try {
    auto asking = channel_->invoke(message.method, message.arguments);
    if (within) {
      auto raced = callWindowWithin(*clock_, std::move(asking), *within, method);
      reply = co_await std::move(raced);
    } else {
      reply = co_await std::move(asking);
    }
  } catch (const CallWindowGoneException&) {
    failure = std::current_exception();
    lost = true;
  } catch (const CallWindowTimeout&) {
    callWindowSessionWarning(QStringLiteral("the call window did not answer ") + method + QStringLiteral(" in time"));
    failure = std::current_exception();
    lost = true;
  } catch (...) {
    // Any other error is passed to the caller but the window is kept; only a vanished or silent
    // one is given up.
    failure = std::current_exception();
  }
  // Done before the rethrow, so the caller that catches the error already finds the session
  // without this window.
  if (lost) lose(window);
  if (failure) std::rethrow_exception(failure);
  co_return reply;
}

void CallWindowSession::lose(const std::shared_ptr<CallWindow>& window) {
  // The same window can be reported twice, by a timed-out request and by the watch on gone(). The
  // second report finds current_ already changed and is not counted.
  if (!window || window != current_) return;
  current_.reset();
  countFailure(++lossesThisCall_);
  // Tracked before windowLost_ fires, so a listener that asks for a new window at once gets one
  // only after this one is destroyed.
  trackTeardown([this, window] { return handBackAndDestroy(window); });
  windowLost_.add(0);
}

QCoro::Task<bool> CallWindowSession::handBackAndDestroy(std::shared_ptr<CallWindow> window) {
  const auto self = shared_from_this();
  // Asked while the window still exists. focusMainWindow() swallows its errors, so the destruction
  // below goes ahead regardless.
  if (window->isFocused()) co_await focusMainWindow(false);
  auto destroying = window->destroy();
  co_await std::move(destroying);
  co_return true;
}

void CallWindowSession::countFailure(int count) {
  // Creation failures and losses are counted apart: one of each passes 1 twice and does not give
  // up, while two of one kind does. The gaveUp_ check keeps the warning to a single line.
  if (count < 2 || gaveUp_) return;
  gaveUp_ = true;
  callWindowSessionWarning(QStringLiteral("the call window failed twice: calls stay in the main window"));
}

std::shared_ptr<SharedLoad<bool>> CallWindowSession::trackTeardown(std::function<QCoro::Task<bool>()> start) {
  auto load = std::make_shared<SharedLoad<bool>>(std::move(start));
  pendingTeardown_ = load;
  // The session and load are passed as parameters, not captured, because a coroutine lambda's
  // captures die with the temporary lambda while its parameters live in the coroutine frame. The
  // comparison with pendingTeardown_ keeps an older teardown from clearing a newer one.
  spawn([](std::weak_ptr<CallWindowSession> weak, std::shared_ptr<SharedLoad<bool>> load) -> QCoro::Task<> {
    co_await callWindowSettledOf(load);
    if (const auto self = weak.lock(); self && self->pendingTeardown_ == load) self->pendingTeardown_.reset();
  }(weak_from_this(), load));
  return load;
}

QCoro::Task<> CallWindowSession::destroy() {
  const auto self = shared_from_this();
  // A teardown that ends at once is cleared before this line resumes: keep our own hold.
  const auto teardownLoad = pendingTeardown_ ? pendingTeardown_ : trackTeardown([this] { return teardown(); });
  co_await teardownLoad->get();
}

QCoro::Task<bool> CallWindowSession::teardown() {
  const auto self = shared_from_this();
  // A window still in the making would otherwise become current after this teardown had found
  // nothing to destroy.
  if (const auto creation = pendingCreation_) {
    try {
      co_await creation->get();
    } catch (...) {
    }
  }
  // Taken out of current_ first, so the window's end is not treated as a loss: lose() ignores it,
  // no failure is counted and windowLost_ stays quiet.
  const std::shared_ptr<CallWindow> window = std::exchange(current_, nullptr);
  if (!window) co_return true;
  if (window->isFocused()) co_await focusMainWindow(false);
  try {
    // Gives the window the chance to leave the call before it is destroyed. A refusal to answer or
    // a timeout is only logged, and the destruction follows either way.
    auto releasing = callWindowWithin(*clock_, invoke(CallWindowRelease{}), kReleaseLimit, QStringLiteral("release"));
    co_await std::move(releasing);
  } catch (...) {
    callWindowSessionWarning(QStringLiteral("the call window did not release"), std::current_exception());
  }
  co_await window->destroy();
  co_return true;
}

QCoro::Task<> CallWindowSession::focusMainWindow(bool evenIfHidden) {
  const auto self = shared_from_this();
  try {
    if (focusMainWindow_) {
      auto focusing = focusMainWindow_(evenIfHidden);
      co_await std::move(focusing);
    }
  } catch (...) {
    callWindowSessionWarning(QStringLiteral("could not focus the main window"), std::current_exception());
  }
}

QCoro::Task<> CallWindowSession::dispose() {
  const auto self = shared_from_this();
  if (disposed_ || disposing_) co_return;
  // Set before the wait so that ensure() hands out no more windows. The channel is closed only
  // after destroy(), which still needs it for the release request.
  disposing_ = true;
  co_await destroy();
  disposed_ = true;
  if (listening_) {
    // Cleared before the close, so the destructor does not try again even if closing throws.
    listening_ = false;
    try {
      channel_->close();
    } catch (...) {
      callWindowSessionWarning(QStringLiteral("could not close the channel"), std::current_exception());
    }
  }
  actions_.close();
  mediaEvents_.close();
  windowLost_.close();
}

void CallWindowSession::hear(const CallWindowNotice& notice) {
  std::visit(Overloaded{[this](const CallWindowReady&) {
                          // Accepted without a current window, since the one being made becomes
                          // current only after this notice. When nobody is waiting for it, it is
                          // ignored.
                          if (readyWait_) readyWait_->complete();
                        },
                        // What the window says counts only while it is the current one.
                        [this](CallWindowAction action) {
                          if (current_) actions_.add(action);
                        },
                        [this](const MediaEvent& event) {
                          if (current_) mediaEvents_.add(event);
                        }},
             notice);
}

}  // namespace talvio
