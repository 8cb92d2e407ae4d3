#include "talvio_app.h"

#include "app/desktop/desktop_shell_host.h"
#include "app/desktop/system_tray.h"
#include "shared/store/store_repair.h"
#include "core/router/app_router_provider.h"
#include "core/router/router_view.h"
#include "core/sync/sync_providers.h"
#include "core/theme/desktop_appearance.h"
#include "core/theme/theme_scope.h"
#include "core/utils/first_frame.h"
#include "core/utils/main_window.h"
#include "core/widgets/focus_order.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tap_outside_dismisses_keyboard.h"
#include "features/app_lock/presentation/app_lock_guard.h"
#include "features/calls/presentation/desktop/desktop_call_layer.h"
#include "features/notifications/presentation/notifications_host.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/app_localizations_scope.h"

#include <QVBoxLayout>

namespace talvio {

std::vector<PageWrapper> pageWrappers() {
  return {
      [](QWidget* page, ProviderContainer&) -> QWidget* { return new TapOutsideDismissesKeyboard(page); },
      [](QWidget* page, ProviderContainer& container) -> QWidget* { return new NotificationsHost(page, container); },
      [](QWidget* page, ProviderContainer& container) -> QWidget* { return new DesktopShellHost(page, container); },
      [](QWidget* page, ProviderContainer& container) -> QWidget* { return new AppLockGuard(page, container); },
      [](QWidget* page, ProviderContainer& container) -> QWidget* { return new DesktopCallLayer(page, container); },
  };
}

TalvioApp::TalvioApp(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QLatin1String(mainWindowObjectName));
  // English only: Qt's own texts and formats follow the same locale.
  QLocale::setDefault(QLocale(QLocale::English));
  installAppLocalizations(this, AppLocalizationsDelegate().load(QLocale(QLocale::English)));
  setWindowTitle(AppLocalizations::english().appTitle());

  resize(1100, 720);
  // One Tab order for the whole session, by layout: pages and headers built
  // again keep their place.
  FocusOrder::setRoot(this);
  // The router drives every page from here on.
  routerView_ = new RouterView(container_.read(appRouterProvider), container_, container_.read(screenRegistryProvider));
  page_ = routerView_;
  QWidget* wrapped = page_;
  const auto wrappers = pageWrappers();
  for (auto it = wrappers.rbegin(); it != wrappers.rend(); ++it) wrapped = (*it)(wrapped, container_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(wrapped);

  // The theme is in place before the first paint; later changes animate.
  ThemeScope::install(this, talvioTheme(brightnessOf(themeMode_)));
  connect(&DesktopAppearance::instance(), &DesktopAppearance::changed, this, [this] { applyThemeMode(themeMode_); });
  lifetime_ += container_.listen(
      themeModeProvider, [this](const std::optional<ThemeMode>&, const ThemeMode& mode) { applyThemeMode(mode); },
      true);
  // Keeps background sync running for the life of the app.
  lifetime_ += container_.listen(
      backgroundSyncProvider, [](const std::monostate&) {}, true);
  // A local store that could not be read is rebuilt without a word from the
  // user: say so once, what could not be read, and what became of the
  // messages not sent yet.
  lifetime_ += container_.read(storeRepairProvider)->notices().listen([this](const StoreRepaired& repaired) {
    if (!notices_) notices_ = new SnackBarMessenger(this);
    notices_->showSnackBar(SnackBar{noticeOf(repaired, AppLocalizations::ofOrEnglish(this)), std::chrono::seconds(8),
                                    QStringLiteral("app.storeRepaired")});
  });
}

bool TalvioApp::focusNextPrevChild(bool next) { return FocusOrder::step(this, next); }

void TalvioApp::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (iconAsked_) return;
  iconAsked_ = true;
  // Given once the first frame is painted: the window system takes the logo
  // at every size it may show, milliseconds of drawing the first frame need
  // not wait for.
  afterFirstFrame(this, [this] { setWindowIcon(NativeSystemTray::programIcon()); });
}

Brightness TalvioApp::brightnessOf(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light:
      return Brightness::light;
    case ThemeMode::dark:
      return Brightness::dark;
    case ThemeMode::system:
      break;
  }
  return DesktopAppearance::instance().colorScheme();
}

void TalvioApp::applyThemeMode(ThemeMode mode) {
  themeMode_ = mode;
  setProperty("themeMode", themeModeName(mode));
  if (auto* scope = ThemeScope::of(this)) scope->setTheme(talvioTheme(brightnessOf(mode)), isVisible());
}

}  // namespace talvio
