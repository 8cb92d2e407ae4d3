/*
 * Shows one call in a separate window by turning the engine's state into at most one child widget,
 * the call window or the incoming card. States arrive through render(), which rebuilds the child
 * when the surface changes and otherwise hands it the new call; clicks travel back to the engine
 * as actions. makeCallWindowApp() joins channel, engine and widget, and the provider wraps it as
 * the factory for call windows in this process.
 */
#include "features/calls/call_windows/presentation/call_window_app.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/theme/desktop_appearance.h"
#include "core/theme/talvio_theme.h"
#include "core/theme/theme_scope.h"
#include "features/calls/application/call_media_providers.h"
#include "features/calls/application/call_providers.h"
#include "features/calls/call_windows/application/call_windows_providers.h"
#include "features/calls/call_windows/data/platform_call_window.h"
#include "features/calls/call_windows/data/window_call_channel.h"
#include "features/calls/presentation/desktop/desktop_call_window.h"
#include "features/calls/presentation/desktop/desktop_incoming_card.h"
#include "l10n/app_localizations.h"

#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

namespace {

// Behind the card, and the voice call window's own background.
const QColor kCallWindowAppBackground = QColor::fromRgba(0xFF06284D);

}  // namespace

CallWindowApp::CallWindowApp(std::shared_ptr<CallWindowEngine> engine, QWidget* parent)
    : QWidget(parent), engine_(std::move(engine)) {
  setObjectName(QStringLiteral("callWindowApp"));
  setWindowTitle(AppLocalizations::ofOrEnglish(this).appTitle());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The scope goes in before the state is listened to, because applyTheme() looks it up and
  // changes nothing when there is none.
  ThemeScope::install(this, talvioTheme(DesktopAppearance::instance().colorScheme()));
  lifetime_ += engine_->watchState().listen([this](const CallWindowState& state) { render(state); });
  lifetime_ += engine_->pulses().listen([this](int) {
    // A close request of the system is the call content's own close button.
    if (window_) window_->close();
  });
}

CallWindowApp::~CallWindowApp() {
  // Listening ends first, so nothing the engine emits while it is disposed reaches render() or the
  // close handler of a widget being destroyed.
  lifetime_.end();
  engine_->dispose();
}

DesktopCallWindow* CallWindowApp::callWindow() const { return window_.data(); }
DesktopIncomingCard* CallWindowApp::card() const { return card_.data(); }

void CallWindowApp::applyTheme(const QString& theme) {
  if (theme == theme_) return;
  // theme_ is empty until a first theme arrives, so that one passes false to setTheme() and later
  // changes pass true. "system" or an unknown word takes the desktop's scheme as it stands at that
  // moment.
  const bool first = theme_.isEmpty();
  theme_ = theme;
  const Brightness brightness = theme == QLatin1String("light")  ? Brightness::light
                                : theme == QLatin1String("dark") ? Brightness::dark
                                                                 : DesktopAppearance::instance().colorScheme();
  if (ThemeScope* scope = ThemeScope::of(this)) scope->setTheme(talvioTheme(brightness), !first);
}

void CallWindowApp::render(const CallWindowState& state) {
  applyTheme(state.theme);
  // Without a call the surface counts as none, whatever the state says; this is what makes the
  // *state.call below valid.
  const CallWindowSurface surface = state.call ? state.surface : CallWindowSurface::none;
  // The child's callbacks hold the engine weakly, so a click that comes after its end does nothing
  // and the widgets do not prolong its life.
  const auto act = [engine = std::weak_ptr<CallWindowEngine>(engine_)](CallWindowAction action) {
    if (const auto e = engine.lock()) e->act(action);
  };
  if (surface != surface_) {
    // Both are QPointers: they turn null with the deletion, and deleting a null one is harmless.
    // The old child goes before the new one enters the layout, so the two never share it.
    delete window_.data();
    delete card_.data();
    surface_ = surface;
    if (surface == CallWindowSurface::window) {
      DesktopCallChrome chrome;
      chrome.maximised = false;
      chrome.onMinimise = [engine = std::weak_ptr<CallWindowEngine>(engine_)] {
        if (const auto e = engine.lock()) e->minimise();
      };
      chrome.onToggleMaximise = [engine = std::weak_ptr<CallWindowEngine>(engine_)] {
        if (const auto e = engine.lock()) e->toggleMaximise();
      };
      window_ = new DesktopCallWindow(*state.call, act, std::move(chrome), engine_->video(), this);
      layout()->addWidget(window_);
    } else if (surface == CallWindowSurface::card) {
      card_ = new DesktopIncomingCard(*state.call, act, this);
      static_cast<QVBoxLayout*>(layout())->addWidget(card_, 0, Qt::AlignHCenter | Qt::AlignBottom);
    }
    update();
    return;
  }
  if (window_) window_->setCall(*state.call);
  if (card_) card_->setCall(*state.call);
}

void CallWindowApp::paintEvent(QPaintEvent*) {
  if (surface_ != CallWindowSurface::card) return;
  QPainter painter(this);
  painter.fillRect(rect(), kCallWindowAppBackground);
}

CallWindowApp* makeCallWindowApp(CallWindowEngine::MediaEngineFactory mediaEngineFactory) {
  auto engine = std::make_shared<CallWindowEngine>(std::make_shared<WindowCallChannel>(CallWindowSide::callWindow),
                                                   std::move(mediaEngineFactory),
                                                   std::make_shared<HandleCallWindowSelf>());
  auto* app = new CallWindowApp(engine);
  // The widget is already listening here, so what the engine emits from start() on reaches
  // render().
  spawn(engine->start());
  return app;
}

const Provider<std::shared_ptr<CallWindowFactory>> callWindowFactoryProvider{
    QStringLiteral("callWindowFactoryProvider"), [](Ref& ref) -> std::shared_ptr<CallWindowFactory> {
      // The call windows' media, made as the main window makes its own.
      auto system = std::make_shared<InProcessCallWindowSystem>([channel = ref.read(callDevicesChannelProvider)] {
        // The devices channel is read once and captured, so the media of each window made here
        // uses the same one.
        return makeCallWindowApp([channel] { return makeLiveKitMediaEngine(channel); });
      });
      return std::make_shared<PlatformCallWindowFactory>(std::move(system), ref.watch(callClockProvider));
    }};

}  // namespace talvio
