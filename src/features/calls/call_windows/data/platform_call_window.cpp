/*
 * Makes, places and destroys call windows as top-level Qt widgets of this process. The factory has
 * the system create a hidden widget, finds it again by its "mw-" id and wraps it in a
 * CallWindowHandle, through which PlatformCallWindow makes its changes. The handle runs them in
 * order on one queue: direct widget actions as single steps, other changes gathered into batches
 * for the runner. A window counts as gone once the system no longer lists its id, which is checked
 * whenever the system reports a change. HandleCallWindowSelf wraps an existing window by native id
 * and hears its close requests.
 */
#include "features/calls/call_windows/data/platform_call_window.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace talvio {

namespace {

const QString kPlatformCallWindowLog = QStringLiteral("talvio.calls.window");

void platformWindowWarning(const QString& message, std::exception_ptr error = {}) {
  developerLog(kPlatformCallWindowLog, LogLevel::warning, message, std::move(error));
}

// Refuses close requests on a window and tells its listeners.
class CallWindowCloseFilter final : public QObject {
 public:
  // The parent is the watched widget, so the filter dies with it at the latest.
  explicit CallWindowCloseFilter(std::function<void()> onCloseRequest, QObject* parent)
      : QObject(parent), onCloseRequest_(std::move(onCloseRequest)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && watched == parent()) {
      // Both parts are needed: returning true keeps the event from the widget, and ignoring it
      // makes QWidget::close() leave the window open.
      event->ignore();
      onCloseRequest_();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onCloseRequest_;
};

// Resumes after `delay` on the call clock.
QCoro::Task<> callWindowPause(CallClock& clock, std::chrono::milliseconds delay) {
  // The clock is taken by reference, so the caller keeps it alive during the pause, as make() does
  // with its own copy. The timer stays in the coroutine frame until it has fired.
  CallWindowCompletion done;
  auto timer = clock.after(delay, [done]() mutable { done.complete(); });
  co_await done.wait();
}

}  // namespace

// ---- InProcessCallWindowSystem

InProcessCallWindowSystem::InProcessCallWindowSystem(EngineWindowMaker makeEngineWindow)
    : makeEngineWindow_(std::move(makeEngineWindow)) {}

// The flag is lowered first because deleting a widget emits destroyed, and that handler would
// erase from windows_ while this loop walks it.
InProcessCallWindowSystem::~InProcessCallWindowSystem() {
  *alive_ = false;
  for (auto& [id, window] : windows_) delete window.data();
}

std::optional<WindowEdges> InProcessCallWindowSystem::primaryWorkArea() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  const QRect area = screen->availableGeometry();
  if (area.isEmpty()) return std::nullopt;
  // Right and bottom are computed as exclusive edges: an area at 0,0 of 1920 by 1040 gives 1920
  // and 1040, where QRect::right() would give 1919.
  return WindowEdges{double(area.x()), double(area.y()), double(area.x() + area.width()),
                     double(area.y() + area.height())};
}

QCoro::Task<QStringList> InProcessCallWindowSystem::engineWindowIds() {
  QStringList ids;
  for (const auto& [id, window] : windows_) {
    if (window) ids << QStringLiteral("mw-%1").arg(id);
  }
  co_return ids;
}

QCoro::Task<QString> InProcessCallWindowSystem::createEngineWindow() {
  QWidget* widget = makeEngineWindow_();
  if (!widget) throw std::runtime_error("no engine window");
  // An accepted close therefore deletes the widget, and its destroyed signal is what removes the
  // id from the list and announces the change.
  widget->setAttribute(Qt::WA_DeleteOnClose);
  // Made hidden, with its native window, so that the desktop knows its id.
  widget->winId();
  // Ids count upwards and are not reused, so a stale id cannot name a newer window.
  const int id = nextId_++;
  windows_.emplace(id, widget);
  QObject::connect(widget, &QObject::destroyed, [this, alive = alive_, id] {
    if (!*alive) return;
    windows_.erase(id);
    changed_.add(0);
  });
  changed_.add(0);
  co_return QStringLiteral("mw-%1").arg(id);
}

// "mw-7" gives 7. An id of another form, a closed window and a widget without a native window all
// give null, which make() takes as "not there yet".
QWidget* InProcessCallWindowSystem::topLevelOf(const QString& engineWindowId) const {
  bool ok = false;
  const int id = engineWindowId.mid(3).toInt(&ok);
  if (!ok || !engineWindowId.startsWith(QLatin1String("mw-"))) return nullptr;
  const auto found = windows_.find(id);
  if (found == windows_.end() || !found->second || !found->second->windowHandle()) return nullptr;
  return found->second.data();
}

// ---- NativeCallWindowHandle

NativeCallWindowHandle::~NativeCallWindowHandle() { delete closeFilter_.data(); }

// Turns every failure, a vanished window included, into a warning, so callers can ask for changes
// without first checking that the window exists. The label completes "could not ...".
void NativeCallWindowHandle::act(const char* label, const std::function<void(QWidget&)>& action) {
  try {
    QWidget* widget = widget_.data();
    if (!widget) throw std::runtime_error("the window is gone");
    action(*widget);
  } catch (...) {
    platformWindowWarning(QStringLiteral("could not ") + QLatin1String(label), std::current_exception());
  }
}

void NativeCallWindowHandle::setFlag(Qt::WindowType flag, bool on) {
  QWidget* widget = widget_.data();
  if (!widget || widget->windowFlags().testFlag(flag) == on) return;
  const bool shown = widget->isVisible();
  widget->setWindowFlag(flag, on);
  // A widget window hides when its flags change.
  if (shown) widget->show();
}

void NativeCallWindowHandle::show() {
  act("show", [](QWidget& w) {
    w.show();
    w.raise();
  });
}

void NativeCallWindowHandle::showInactive() {
  act("show inactive", [](QWidget& w) {
    // The old value is put back so that a setting made through setNonActivating survives this one
    // show.
    const bool was = w.testAttribute(Qt::WA_ShowWithoutActivating);
    w.setAttribute(Qt::WA_ShowWithoutActivating, true);
    w.show();
    w.setAttribute(Qt::WA_ShowWithoutActivating, was);
  });
}

void NativeCallWindowHandle::focus() {
  act("focus", [](QWidget& w) {
    w.raise();
    w.activateWindow();
  });
}

void NativeCallWindowHandle::hide() {
  act("hide", [](QWidget& w) { w.hide(); });
}

void NativeCallWindowHandle::minimise() {
  act("minimise", [](QWidget& w) { w.showMinimized(); });
}

void NativeCallWindowHandle::startDragging() {
  act("drag", [](QWidget& w) {
    // startSystemMove() reports an unsupported move by returning false; throwing brings that into
    // the warning act() writes.
    if (!w.windowHandle() || !w.windowHandle()->startSystemMove()) throw std::runtime_error("no system move");
  });
}

// Ends the handle's hold without closing the widget. Calls through act() after this do nothing but
// log a warning.
void NativeCallWindowHandle::letGo() {
  // Nothing to let go of once the window has gone.
  delete closeFilter_.data();
  closeListeners_.clear();
  widget_ = nullptr;
}

void NativeCallWindowHandle::setInTaskbar(bool on) {
  // A tool window stays out of the taskbar; the window type is one value, not a bit.
  act("taskbar", [on](QWidget& w) {
    const Qt::WindowFlags type = on ? Qt::Window : Qt::Tool;
    // The whole masked type is compared because Qt::Tool (0xb) contains the bit of Qt::Window
    // (0x1): a bit test would take a tool window for a plain one.
    if ((w.windowFlags() & Qt::WindowType_Mask) == type) return;
    const bool shown = w.isVisible();
    w.setWindowFlags((w.windowFlags() & ~Qt::WindowType_Mask) | type);
    if (shown) w.show();
  });
}

void NativeCallWindowHandle::setOnAllWorkspaces(bool on) {
  // Qt has no call for it; window managers that honour the hint read the property.
  act("all Spaces", [on](QWidget& w) { w.setProperty("talvioOnAllWorkspaces", on); });
}

void NativeCallWindowHandle::setFocusable(bool on) {
  // The Qt flag has the opposite sense, hence the negation.
  act("focusable", [this, on](QWidget&) { setFlag(Qt::WindowDoesNotAcceptFocus, !on); });
}

void NativeCallWindowHandle::setNonActivating(bool on) {
  act("non-activating", [on](QWidget& w) { w.setAttribute(Qt::WA_ShowWithoutActivating, on); });
}

void NativeCallWindowHandle::setAlwaysOnTop(bool on) {
  act("on top", [this, on](QWidget&) { setFlag(Qt::WindowStaysOnTopHint, on); });
}

void NativeCallWindowHandle::setTitle(const QString& title) {
  act("title", [title](QWidget& w) { w.setWindowTitle(title); });
}

// One filter serves all listeners and is installed with the first. If the window is gone, a token
// is still returned, but it matches no listener and removing it changes nothing.
int NativeCallWindowHandle::addCloseListener(std::function<void()> onCloseRequest) {
  const int token = nextToken_++;
  act("hear close requests", [&](QWidget& w) {
    closeListeners_.emplace(token, std::move(onCloseRequest));
    if (!closeFilter_) {
      auto* filter = new CallWindowCloseFilter(
          [this] {
            const auto listeners = closeListeners_;
            for (const auto& [id, listener] : listeners) listener();
          },
          &w);
      w.installEventFilter(filter);
      closeFilter_ = filter;
    }
  });
  return token;
}

void NativeCallWindowHandle::removeCloseListener(int token) {
  act("stop hearing close requests", [this, token](QWidget&) {
    closeListeners_.erase(token);
    // Without the filter, close requests reach the widget again and can close it. The guarded
    // pointer becomes null by itself, so a later listener installs a new filter.
    if (closeListeners_.empty()) delete closeFilter_.data();
  });
}

void NativeCallWindowHandle::close() {
  // Just a request: while a close filter is installed it is refused and the widget stays.
  act("close", [](QWidget& w) { w.close(); });
}

bool NativeCallWindowHandle::isFocused() const {
  const QWidget* widget = widget_.data();
  return widget && widget->isVisible() && widget->isActiveWindow();
}

bool NativeCallWindowHandle::isMinimised() const {
  const QWidget* widget = widget_.data();
  return widget && widget->isMinimized();
}

// Supplies the starting value for CallWindowHandle::setFlag before a flag has been remembered.
// With no widget the answers are those of an ordinary window: title bar, buttons, shadow and
// resizing present, not over full screen.
bool NativeCallWindowHandle::flagOf(WindowOpKind kind) const {
  const QWidget* widget = widget_.data();
  const Qt::WindowFlags flags = widget ? widget->windowFlags() : Qt::WindowFlags();
  switch (kind) {
    case WindowOpKind::titleBarHidden:
      return widget && flags.testFlag(Qt::FramelessWindowHint);
    case WindowOpKind::controlButtonsVisible:
      // Buttons count as hidden only when the window customises its hints and leaves out the close
      // button.
      return !widget || !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowCloseButtonHint);
    case WindowOpKind::resizable: {
      const QWindow* window = widget ? widget->windowHandle() : nullptr;
      const QVariant resizable = window ? window->property("talvioResizable") : QVariant();
      // A window without the property counts as resizable.
      return !resizable.isValid() || resizable.toBool();
    }
    case WindowOpKind::hasShadow:
      return !widget || !flags.testFlag(Qt::NoDropShadowWindowHint);
    case WindowOpKind::overFullScreen:
      // The same hint that setAlwaysOnTop changes, so the two settings read and write one state.
      return widget && flags.testFlag(Qt::WindowStaysOnTopHint);
    // Not flags: sizes, places and one-off actions.
    case WindowOpKind::minimumSize:
    case WindowOpKind::position:
    case WindowOpKind::contentPosition:
    case WindowOpKind::contentSize:
    case WindowOpKind::center:
    case WindowOpKind::toggleMaximise:
    case WindowOpKind::restore:
      return false;
  }
  return false;
}

// ---- CallWindowHandle

CallWindowHandle::CallWindowHandle(std::unique_ptr<NativeCallWindowHandle> native, Runner runner)
    : native_(std::move(native)),
      id_(native_->widget() ? nativeWindowId(native_->widget()->windowHandle()) : 0),
      runner_(std::move(runner)) {
  // Completed at once, so the first change does not wait.
  tail_.complete();
}

// A native window is required because the id passed to the runner is taken from it once, at
// construction; otherwise the result is null and callers must check for it.
std::shared_ptr<CallWindowHandle> CallWindowHandle::of(QWidget* widget) {
  if (!widget || !widget->windowHandle()) return nullptr;
  return std::make_shared<CallWindowHandle>(std::make_unique<NativeCallWindowHandle>(widget));
}

// Each piece of work waits for the one queued before it. The `keep` parameter holds the handle
// until the work is done, so work may capture a bare `this`; for the same reason the handle must
// be owned by a shared_ptr.
void CallWindowHandle::enqueue(std::function<QCoro::Task<>()> work) {
  const CallWindowCompletion previous = tail_;
  CallWindowCompletion mine;
  tail_ = mine;
  spawn([](CallWindowCompletion previous, CallWindowCompletion mine, std::function<QCoro::Task<>()> work,
           [[maybe_unused]] std::shared_ptr<CallWindowHandle> keep) -> QCoro::Task<> {
    co_await previous.wait();
    try {
      co_await work();
    } catch (...) {
      platformWindowWarning(QStringLiteral("a window change failed"), std::current_exception());
    }
    // Also completed after a failure, so one bad change does not block the queue.
    mine.complete();
  }(previous, mine, std::move(work), shared_from_this()));
}

// Splits batches to keep the order asked for: resize, hide, resize runs as a batch, the hide, then
// a second batch, not as one batch with both sizes.
void CallWindowHandle::step(std::function<void(NativeCallWindowHandle&)> action) {
  if (disposed_) return;
  // Changes asked for after this one go into a new batch that runs after it.
  openBatch_.reset();
  enqueue([this, action = std::move(action)]() -> QCoro::Task<> {
    action(*native_);
    co_return;
  });
}

// Joins the batch still waiting to run, or opens one. The task ends when the whole batch has run,
// whether or not this change succeeded, as runBatch() handles errors itself.
QCoro::Task<> CallWindowHandle::add(WindowOp op) {
  if (disposed_) co_return;
  std::shared_ptr<Batch> batch = openBatch_;
  if (batch) {
    batch->ops.push_back(op);
  } else {
    batch = std::make_shared<Batch>();
    batch->ops.push_back(op);
    openBatch_ = batch;
    enqueue([this, batch] { return runBatch(batch); });
  }
  co_await batch->done.wait();
}

QCoro::Task<> CallWindowHandle::runBatch(std::shared_ptr<Batch> batch) {
  // Closes the batch to newcomers before its changes are copied, as a later one would be missed.
  // The comparison matters because a step may already have closed it and a newer batch be open.
  if (openBatch_ == batch) openBatch_.reset();
  const QList<WindowOp> ops = batch->ops;
  try {
    const int failed = co_await runner_(id_, ops);
    // The runner returns a number, not which changes failed, so all flags of the batch are
    // forgotten and the next setFlag asks the window itself.
    if (failed > 0) forgetFlags(ops);
  } catch (...) {
    forgetFlags(ops);
    platformWindowWarning(QStringLiteral("could not change the window"), std::current_exception());
  }
  batch->done.complete();
}

void CallWindowHandle::forgetFlags(const QList<WindowOp>& ops) {
  for (const WindowOp& op : ops) {
    const auto found = flags_.find(op.kind);
    // Forgets a value only if it is still the one this batch set. If a batch turning the shadow on
    // fails after a newer request turned it off, the remembered "off" stays. Sizes and positions
    // have no entry and are skipped.
    if (found != flags_.end() && found->second == op.flag) flags_.erase(found);
  }
}

QCoro::Task<> CallWindowHandle::setFlag(WindowOpKind kind, bool on) {
  const auto found = flags_.find(kind);
  const bool current = found != flags_.end() ? found->second : native_->flagOf(kind);
  if (current == on) co_return;
  // Remembered before the change has run, so repeating the request meanwhile queues nothing; that
  // second call returns without waiting for the first.
  flags_[kind] = on;
  co_await add(WindowOp::flagged(kind, on));
}

void CallWindowHandle::dispose() {
  if (disposed_) return;
  // Queued before the flag is set, because step() ignores requests on a disposed handle. Work
  // already in the queue still runs before the window is let go.
  step([](NativeCallWindowHandle& n) { n.letGo(); });
  disposed_ = true;
}

QCoro::Task<> CallWindowHandle::settled() {
  // Takes the tail of this moment, so changes queued later are not waited for.
  const CallWindowCompletion tail = tail_;
  co_await tail.wait();
}

// ---- PlatformCallWindow

PlatformCallWindow::PlatformCallWindow(std::shared_ptr<CallWindowHandle> handle, QString engineWindowId,
                                       std::shared_ptr<CallWindowSystem> system, std::shared_ptr<CallClock> clock)
    : handle_(std::move(handle)),
      engineWindowId_(std::move(engineWindowId)),
      system_(std::move(system)),
      clock_(std::move(clock)) {}

// Separate from the constructor because weak_from_this() needs an owning shared_ptr. The weak
// pointer lets the window be freed while it is still subscribed.
void PlatformCallWindow::watch() {
  changes_ = system_->windowsChanged().listen([weak = weak_from_this()](int) {
    if (const auto window = weak.lock()) spawn(window->checkGone());
  });
}

QCoro::Task<> PlatformCallWindow::checkGone() {
  const auto keep = shared_from_this();
  if (gone_.isCompleted()) co_return;
  try {
    auto listing = system_->engineWindowIds();
    const QStringList ids = co_await std::move(listing);
    if (ids.contains(engineWindowId_)) co_return;
  } catch (...) {
    // After a failed listing the code goes on to complete gone_, so the window is treated as gone
    // and nobody is left waiting for it.
    platformWindowWarning(QStringLiteral("could not list the windows"), std::current_exception());
  }
  gone_.complete();
}

QCoro::Task<> PlatformCallWindow::showCall(QSize size, bool centre, bool focus) {
  const auto keep = shared_from_this();
  if (destroying_) co_return;
  // Each placement takes a number and compares it after waiting. If this one took 4 and hide() or
  // a newer placement made it 5, it returns without showing the window.
  const int mine = ++placement_;
  inCallMode_ = true;
  CallWindowHandle& h = *handle_;
  h.alwaysOnTop(false);
  h.nonActivating(false);
  h.focusable(true);
  h.onAllWorkspaces(false);
  h.inTaskbar(true);
  // QCoro tasks start when called, so these changes are all requested before the first wait and
  // can share a batch; awaiting each call in turn would give each its own.
  auto overFullScreen = h.setFlag(WindowOpKind::overFullScreen, false);
  auto buttons = h.setFlag(WindowOpKind::controlButtonsVisible, false);
  auto resizable = h.setFlag(WindowOpKind::resizable, true);
  auto shadow = h.setFlag(WindowOpKind::hasShadow, true);
  auto minimum = h.minimumSize(QSize(400, 480));
  auto sized = h.resize(size);
  co_await std::move(overFullScreen);
  co_await std::move(buttons);
  co_await std::move(resizable);
  co_await std::move(shadow);
  co_await std::move(minimum);
  co_await std::move(sized);
  if (destroying_ || mine != placement_) co_return;
  // Centring depends on the size, so it waits until the resize has run.
  if (centre) co_await h.center();
  if (destroying_ || mine != placement_) co_return;
  if (focus) {
    h.show();
    h.focus();
  } else {
    h.showInactive();
  }
  // Waits for the queued show as well, so the caller continues once the window has been asked to
  // appear.
  co_await h.settled();
}

QCoro::Task<> PlatformCallWindow::showCard(QSize size) {
  const auto keep = shared_from_this();
  if (destroying_) co_return;
  const int mine = ++placement_;
  inCallMode_ = false;
  CallWindowHandle& h = *handle_;
  auto buttons = h.setFlag(WindowOpKind::controlButtonsVisible, false);
  auto resizable = h.setFlag(WindowOpKind::resizable, false);
  auto shadow = h.setFlag(WindowOpKind::hasShadow, true);
  h.alwaysOnTop(true);
  h.nonActivating(true);
  h.focusable(false);
  h.onAllWorkspaces(true);
  h.inTaskbar(false);
  auto overFullScreen = h.setFlag(WindowOpKind::overFullScreen, true);
  // Lifts the 400 by 480 minimum a full call window sets, which would otherwise keep the card from
  // shrinking to its size.
  auto minimum = h.minimumSize(QSize(0, 0));
  auto sized = h.resize(size);
  co_await std::move(buttons);
  co_await std::move(resizable);
  co_await std::move(shadow);
  co_await std::move(overFullScreen);
  co_await std::move(minimum);
  co_await std::move(sized);
  if (destroying_ || mine != placement_) co_return;
  // 20 logical pixels in from the work area's right and bottom edges.
  if (const auto area = system_->primaryWorkArea()) {
    // With a work area ending at 1920 and 1040, a 320 by 120 card goes to 1580, 900. It is moved
    // while not yet shown by this placement, so a new card does not appear elsewhere and jump.
    co_await h.moveContentTo(QPoint(int(area->right) - size.width() - 20, int(area->bottom) - size.height() - 20));
    if (destroying_ || mine != placement_) co_return;
  }
  h.showInactive();
  co_await h.settled();
}

QCoro::Task<> PlatformCallWindow::resizeCall(QSize size) {
  const auto keep = shared_from_this();
  if (destroying_) co_return;
  // Takes no placement number, so a placement under way still finishes.
  co_await handle_->resize(size);
}

void PlatformCallWindow::focus() {
  // Cards and hidden windows are left alone: both have call mode off, and a card must not take
  // focus.
  if (destroying_ || !inCallMode_) return;
  if (handle_->isMinimised()) spawn(handle_->restore());
  handle_->show();
  handle_->focus();
}

void PlatformCallWindow::hide() {
  if (destroying_) return;
  // A placement still running does not show the window afterwards.
  ++placement_;
  inCallMode_ = false;
  handle_->hide();
}

// Asks the window to close, waits up to three seconds for it to leave the list, then deletes the
// widget and waits up to three more. A second caller waits for the same end instead of closing
// again.
QCoro::Task<> PlatformCallWindow::destroy() {
  const auto keep = shared_from_this();
  if (destroying_) {
    co_await gone_.wait();
    co_return;
  }
  destroying_ = true;
  // Taken now because dispose() makes the handle drop its pointer; the guarded pointer turns null
  // if the widget is deleted meanwhile.
  const QPointer<QWidget> widget = handle_->native().widget();
  // Must come before dispose(), after which the handle accepts no more steps.
  handle_->close();
  handle_->dispose();
  co_await handle_->settled();
  // The window may have gone before this call, in which case no further change would be announced.
  co_await checkGone();
  // A flag carries the timeout out of the catch handler, where co_await is not allowed.
  bool timedOut = false;
  try {
    auto going = callWindowWithin(*clock_, gone_.wait(), std::chrono::seconds(3), QStringLiteral("the window to go"));
    co_await std::move(going);
  } catch (const CallWindowTimeout&) {
    timedOut = true;
  }
  if (timedOut) {
    // A close request the call window refused (it was not released): end it.
    platformWindowWarning(QStringLiteral("the call window did not report closing"));
    if (widget) {
      // Deletion sends no close event, so a filter that refuses closing cannot stop it.
      widget->deleteLater();
      co_await checkGone();
      try {
        auto going = callWindowWithin(*clock_, gone_.wait(), std::chrono::seconds(3), QStringLiteral("the window to go"));
    co_await std::move(going);
      } catch (const CallWindowTimeout&) {
        platformWindowWarning(QStringLiteral("the call window is still there"));
      }
    }
  }
  // Cancelled last, since this subscription is what notices the window going during the waits
  // above.
  changes_.cancel();
}

// ---- PlatformCallWindowFactory

PlatformCallWindowFactory::PlatformCallWindowFactory(std::shared_ptr<CallWindowSystem> system,
                                                     std::shared_ptr<CallClock> clock)
    : system_(std::move(system)), clock_(std::move(clock)) {}

QCoro::Task<std::shared_ptr<CallWindow>> PlatformCallWindowFactory::create() { return make(); }

QCoro::Task<std::shared_ptr<CallWindow>> PlatformCallWindowFactory::make() {
  // One make at a time.
  const auto previous = previous_;
  const auto mine = std::make_shared<CallWindowCompletion>();
  previous_ = mine;
  const auto system = system_;
  const auto clock = clock_;
  if (previous) co_await previous->wait();

  std::shared_ptr<CallWindow> made;
  std::exception_ptr failure;
  try {
    auto creating = system->createEngineWindow();
    const QString id = co_await std::move(creating);
    // The engine window is known by its id: wait for its native window, about a second at most.
    QWidget* widget = nullptr;
    // Looks 41 times with 40 pauses of 25 ms between, so it gives up after 1000 ms of waiting.
    for (int counter = 0; !(widget = system->topLevelOf(id)); ++counter) {
      if (counter >= 40) throw std::runtime_error("the call window did not appear");
      co_await callWindowPause(*clock, std::chrono::milliseconds(25));
    }
    const auto handle = CallWindowHandle::of(widget);
    if (!handle) {
      // No PlatformCallWindow will own this widget, so it is closed here instead of being left
      // hidden.
      widget->close();
      throw std::runtime_error("the call window could not be wrapped");
    }
    handle->title(QStringLiteral("Talvio"));
    // Not awaited, but already in the handle's queue, so it runs ahead of any placement asked for
    // later.
    spawn(handle->setFlag(WindowOpKind::titleBarHidden, true));
    auto window = std::make_shared<PlatformCallWindow>(handle, id, system, clock);
    window->watch();
    made = window;
  } catch (...) {
    failure = std::current_exception();
  }
  // Completed before the failure is passed on, so the next caller in the chain still gets its
  // turn.
  mine->complete();
  if (failure) std::rethrow_exception(failure);
  co_return made;
}

// ---- HandleCallWindowSelf

void HandleCallWindowSelf::bind(qint64 id, std::function<void()> onCloseRequest) {
  // Binding again first drops the former window and its listener. If the id leads to no usable
  // widget, the handle stays null and dragging, maximising and minimising do nothing.
  release();
  QWindow* window = windowForNativeId(id);
  QWidget* widget = widgetOfWindow(window);
  handle_ = CallWindowHandle::of(widget);
  if (handle_) token_ = handle_->native().addCloseListener(std::move(onCloseRequest));
}

void HandleCallWindowSelf::release() {
  // The members are emptied before anything else is called, so a repeated release finds nothing to
  // do.
  const auto handle = std::exchange(handle_, nullptr);
  const auto token = std::exchange(token_, std::nullopt);
  if (!handle) return;
  // Takes effect at once, while dispose() queues its part, so this listener hears no close request
  // in between.
  if (token) handle->native().removeCloseListener(*token);
  handle->dispose();
}

void HandleCallWindowSelf::startDragging() {
  if (handle_) handle_->startDragging();
}

void HandleCallWindowSelf::toggleMaximise() {
  if (handle_) spawn(handle_->toggleMaximise());
}

void HandleCallWindowSelf::minimise() {
  if (handle_) handle_->minimise();
}

}  // namespace talvio
