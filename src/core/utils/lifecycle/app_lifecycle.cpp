#include "core/utils/lifecycle/app_lifecycle.h"

#include "core/utils/main_window.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace talvio {

QString toString(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::resumed:
      return QStringLiteral("AppLifecycleState.resumed");
    case AppLifecycleState::inactive:
      return QStringLiteral("AppLifecycleState.inactive");
    case AppLifecycleState::hidden:
      return QStringLiteral("AppLifecycleState.hidden");
    case AppLifecycleState::paused:
      return QStringLiteral("AppLifecycleState.paused");
    case AppLifecycleState::detached:
      return QStringLiteral("AppLifecycleState.detached");
  }
  return {};
}

bool isVisibleState(AppLifecycleState state) {
  return state == AppLifecycleState::resumed || state == AppLifecycleState::inactive;
}

namespace {

AppLifecycleState fromApplicationState(Qt::ApplicationState state) {
  switch (state) {
    case Qt::ApplicationActive:
      return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
      return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
      return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
      return AppLifecycleState::paused;
  }
  return AppLifecycleState::inactive;
}

// Follows Qt's application state and the main window. The window is found at
// start and whenever a top-level widget with its name is shown, so a window
// created later (or replaced) is picked up.
class WindowSystemFeed final : public QObject {
 public:
  explicit WindowSystemFeed(AppLifecycle& lifecycle) : lifecycle_(lifecycle) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;  // no widgets, no main window: the state stays unknown
    applicationState_ = QGuiApplication::applicationState();
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      applicationState_ = state;
      update(std::nullopt);
    });
    app->installEventFilter(this);
    track(findMainWindow());
    update(std::nullopt);
  }

  ~WindowSystemFeed() override {
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
  }

 protected:
  // Runs for every event of the application, so it looks at the kind first.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::WindowStateChange) return false;
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != window_) {
      if (type != QEvent::Show || !widget->isWindow() || widget->objectName() != QLatin1String(mainWindowObjectName)) {
        return false;
      }
      track(widget);
    }
    // A hide event from the window system (an unmapped window) leaves the
    // widget visible in Qt's terms, but the user cannot see it.
    update(type == QEvent::Hide ? std::optional<bool>(false) : std::nullopt);
    return false;
  }

 private:
  void track(QWidget* window) {
    if (window == window_) return;
    disconnect(windowGone_);
    window_ = window;
    if (!window) return;
    windowGone_ = connect(window, &QObject::destroyed, this, [this] {
      window_ = nullptr;
      update(std::nullopt);
    });
  }

  std::optional<AppLifecycleState> current(std::optional<bool> shown) const {
    if (!window_) {
      return known_ ? std::optional(AppLifecycleState::detached) : std::nullopt;
    }
    // Never shown yet: start-up has not got that far.
    if (!known_ && !window_->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    if (!shown) shown = window_->isVisible() && !window_->isMinimized();
    if (!*shown || window_->isMinimized()) return AppLifecycleState::hidden;
    return fromApplicationState(applicationState_);
  }

  void update(std::optional<bool> shown) {
    const auto state = current(shown);
    if (!state) return;
    known_ = true;
    lifecycle_.report(*state);
  }

  AppLifecycle& lifecycle_;
  QPointer<QWidget> window_;
  QMetaObject::Connection windowGone_;
  Qt::ApplicationState applicationState_ = Qt::ApplicationInactive;
  bool known_ = false;
};

}  // namespace

AppLifecycle::AppLifecycle() : state_(std::nullopt) {}

AppLifecycle::~AppLifecycle() {
  // The feed reports into state_, so it goes first.
  feed_.reset();
}

std::shared_ptr<AppLifecycle> AppLifecycle::fromWindowSystem() {
  auto lifecycle = std::make_shared<AppLifecycle>();
  lifecycle->feed_ = std::make_unique<WindowSystemFeed>(*lifecycle);
  return lifecycle;
}

Stream<AppLifecycleState> AppLifecycle::changes() const {
  return state_.changes().map([](const std::optional<AppLifecycleState>& state) { return *state; });
}

void AppLifecycle::report(AppLifecycleState state) { state_.set(state); }

const Provider<std::shared_ptr<AppLifecycle>> appLifecycleProvider{
    QStringLiteral("appLifecycleProvider"), [](Ref&) { return AppLifecycle::fromWindowSystem(); }};

}  // namespace talvio
