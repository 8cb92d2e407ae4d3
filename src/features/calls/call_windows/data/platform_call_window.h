#pragma once

#include "core/utils/reactive/stream_controller.h"
#include "features/calls/call_windows/data/window_ops.h"
#include "features/calls/call_windows/domain/call_window_channel.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace talvio {

// What the separate call windows need of the desktop: the primary work area,
// and the engine windows (each a call-window application with its own
// top-level window) made in this process.
class CallWindowSystem {
 public:
  virtual ~CallWindowSystem() = default;
  virtual std::optional<WindowEdges> primaryWorkArea() const = 0;
  virtual QCoro::Task<QStringList> engineWindowIds() = 0;
  // Makes a new engine window, hidden, and gives its id.
  virtual QCoro::Task<QString> createEngineWindow() = 0;
  // Fires whenever the set of engine windows changes.
  virtual Stream<int> windowsChanged() const = 0;
  // The top-level widget of an engine window, once it has a native window.
  virtual QWidget* topLevelOf(const QString& engineWindowId) const = 0;
};

// Engine windows made in this process by `makeEngineWindow` (a hidden
// top-level widget that owns its engine); closing the widget ends one.
class InProcessCallWindowSystem final : public CallWindowSystem {
 public:
  using EngineWindowMaker = std::function<QWidget*()>;
  explicit InProcessCallWindowSystem(EngineWindowMaker makeEngineWindow);
  ~InProcessCallWindowSystem() override;

  std::optional<WindowEdges> primaryWorkArea() const override;
  QCoro::Task<QStringList> engineWindowIds() override;
  QCoro::Task<QString> createEngineWindow() override;
  Stream<int> windowsChanged() const override { return changed_.stream(); }
  QWidget* topLevelOf(const QString& engineWindowId) const override;

 private:
  EngineWindowMaker makeEngineWindow_;
  std::map<int, QPointer<QWidget>> windows_;
  int nextId_ = 1;
  StreamController<int> changed_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The single calls on one call window's top-level widget. They never throw:
// a failure is logged and a read gives its fallback.
class NativeCallWindowHandle {
 public:
  explicit NativeCallWindowHandle(QWidget* widget) : widget_(widget) {}
  ~NativeCallWindowHandle();

  QWidget* widget() const { return widget_.data(); }
  void show();
  void showInactive();
  void focus();
  void hide();
  void minimise();
  void startDragging();
  void letGo();
  void setInTaskbar(bool on);
  void setOnAllWorkspaces(bool on);
  void setFocusable(bool on);
  void setNonActivating(bool on);
  void setAlwaysOnTop(bool on);
  void setTitle(const QString& title);
  // A close request on the window is refused and calls `onCloseRequest`.
  int addCloseListener(std::function<void()> onCloseRequest);
  void removeCloseListener(int token);
  // The window closes for real, past the close listeners.
  void close();

  bool isFocused() const;
  bool isMinimised() const;
  bool flagOf(WindowOpKind kind) const;

 private:
  void act(const char* label, const std::function<void(QWidget&)>& action);
  void setFlag(Qt::WindowType flag, bool on);

  QPointer<QWidget> widget_;
  QPointer<QObject> closeFilter_;
  std::map<int, std::function<void()>> closeListeners_;
  int nextToken_ = 1;
};

// One call window's changes, queued in order: single calls at once in the
// queue, size, place and style changes grouped into batches of window
// operations. Remembers the flags it set, so asking again costs nothing.
class CallWindowHandle final : public std::enable_shared_from_this<CallWindowHandle> {
 public:
  using Runner = std::function<QCoro::Task<int>(qint64 handle, QList<WindowOp> ops)>;
  CallWindowHandle(std::unique_ptr<NativeCallWindowHandle> native, Runner runner = runWindowOpsInBackground);
  static std::shared_ptr<CallWindowHandle> of(QWidget* widget);

  qint64 id() const { return id_; }
  NativeCallWindowHandle& native() { return *native_; }
  bool isFocused() const { return native_->isFocused(); }
  bool isMinimised() const { return native_->isMinimised(); }

  void show() { step([](NativeCallWindowHandle& n) { n.show(); }); }
  void showInactive() { step([](NativeCallWindowHandle& n) { n.showInactive(); }); }
  void focus() { step([](NativeCallWindowHandle& n) { n.focus(); }); }
  void hide() { step([](NativeCallWindowHandle& n) { n.hide(); }); }
  void minimise() { step([](NativeCallWindowHandle& n) { n.minimise(); }); }
  void title(QString title) { step([title](NativeCallWindowHandle& n) { n.setTitle(title); }); }
  void inTaskbar(bool on) { step([on](NativeCallWindowHandle& n) { n.setInTaskbar(on); }); }
  void onAllWorkspaces(bool on) { step([on](NativeCallWindowHandle& n) { n.setOnAllWorkspaces(on); }); }
  void focusable(bool on) { step([on](NativeCallWindowHandle& n) { n.setFocusable(on); }); }
  void nonActivating(bool on) { step([on](NativeCallWindowHandle& n) { n.setNonActivating(on); }); }
  void alwaysOnTop(bool on) { step([on](NativeCallWindowHandle& n) { n.setAlwaysOnTop(on); }); }
  void close() { step([](NativeCallWindowHandle& n) { n.close(); }); }
  void startDragging() { native_->startDragging(); }

  QCoro::Task<> center() { return add(WindowOp::center()); }
  QCoro::Task<> toggleMaximise() { return add(WindowOp::toggleMaximise()); }
  QCoro::Task<> restore() { return add(WindowOp::restore()); }
  QCoro::Task<> resize(QSize size) { return add(WindowOp::sized(WindowOpKind::contentSize, size.width(), size.height())); }
  QCoro::Task<> minimumSize(QSize size) {
    return add(WindowOp::sized(WindowOpKind::minimumSize, size.width(), size.height()));
  }
  QCoro::Task<> moveContentTo(QPoint point) {
    return add(WindowOp::sized(WindowOpKind::contentPosition, point.x(), point.y()));
  }
  // Flag setters: nothing when the remembered (or read) value is already the one asked for.
  QCoro::Task<> setFlag(WindowOpKind kind, bool on);

  // Lets go of the window; everything asked for later is ignored.
  void dispose();
  // Completes when everything queued so far has run.
  QCoro::Task<> settled();

 private:
  struct Batch {
    QList<WindowOp> ops;
    CallWindowCompletion done;
  };
  void step(std::function<void(NativeCallWindowHandle&)> action);
  QCoro::Task<> add(WindowOp op);
  void enqueue(std::function<QCoro::Task<>()> work);
  QCoro::Task<> runBatch(std::shared_ptr<Batch> batch);
  void forgetFlags(const QList<WindowOp>& ops);

  std::unique_ptr<NativeCallWindowHandle> native_;
  qint64 id_;
  Runner runner_;
  CallWindowCompletion tail_;
  std::shared_ptr<Batch> openBatch_;
  bool disposed_ = false;
  std::map<WindowOpKind, bool> flags_;
};

// A separate call window made by the factory: placed as an incoming-call card
// or as a call window, hidden, focused, resized, watched for going, closed.
class PlatformCallWindow final : public CallWindow, public std::enable_shared_from_this<PlatformCallWindow> {
 public:
  PlatformCallWindow(std::shared_ptr<CallWindowHandle> handle, QString engineWindowId,
                     std::shared_ptr<CallWindowSystem> system, std::shared_ptr<CallClock> clock);
  void watch();

  qint64 id() const override { return handle_->id(); }
  bool isFocused() const override { return !destroying_ && handle_->isFocused(); }
  QCoro::Task<> gone() override { return gone_.wait(); }
  QCoro::Task<> showCall(QSize size, bool centre, bool focus) override;
  QCoro::Task<> showCard(QSize size) override;
  QCoro::Task<> resizeCall(QSize size) override;
  void focus() override;
  void hide() override;
  QCoro::Task<> destroy() override;

  bool inCallMode() const { return inCallMode_; }
  CallWindowHandle& handle() { return *handle_; }

 private:
  QCoro::Task<> checkGone();

  std::shared_ptr<CallWindowHandle> handle_;
  QString engineWindowId_;
  std::shared_ptr<CallWindowSystem> system_;
  std::shared_ptr<CallClock> clock_;
  CallWindowCompletion gone_;
  Subscription changes_;
  bool destroying_ = false;
  bool inCallMode_ = false;
  int placement_ = 0;
};

// Makes the separate call windows, one at a time, from new engine windows.
class PlatformCallWindowFactory final : public CallWindowFactory {
 public:
  PlatformCallWindowFactory(std::shared_ptr<CallWindowSystem> system, std::shared_ptr<CallClock> clock);
  QCoro::Task<std::shared_ptr<CallWindow>> create() override;

 private:
  QCoro::Task<std::shared_ptr<CallWindow>> make();

  std::shared_ptr<CallWindowSystem> system_;
  std::shared_ptr<CallClock> clock_;
  std::shared_ptr<CallWindowCompletion> previous_;
};

// The call window's hold on its own top-level window, found by its native id.
class HandleCallWindowSelf final : public CallWindowSelf {
 public:
  ~HandleCallWindowSelf() override { release(); }
  void bind(qint64 id, std::function<void()> onCloseRequest) override;
  void release() override;
  void startDragging() override;
  void toggleMaximise() override;
  void minimise() override;
  bool isBound() const { return handle_ != nullptr; }

 private:
  std::shared_ptr<CallWindowHandle> handle_;
  std::optional<int> token_;
};

}  // namespace talvio
