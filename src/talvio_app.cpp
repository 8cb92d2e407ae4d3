#include "talvio_app.h"

#include "core/router/app_router_provider.h"
#include "core/router/router_view.h"
#include "core/widgets/main_window.h"
#include "core/widgets/tap_outside_dismisses_keyboard.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/app_localizations_scope.h"

#include <QVBoxLayout>

namespace talvio {

std::vector<PageWrapper> pageWrappers() {
  return {
      [](QWidget* page, ProviderContainer&) -> QWidget* { return new TapOutsideDismissesKeyboard(page); },
  };
}

TalvioApp::TalvioApp(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QLatin1String(mainWindowObjectName));
  // English only: Qt's own texts and formats follow the same locale.
  QLocale::setDefault(QLocale(QLocale::English));
  installAppLocalizations(this, AppLocalizationsDelegate().load(QLocale(QLocale::English)));
  setWindowTitle(AppLocalizations::english().appTitle());

  // The router drives every page from here on.
  routerView_ = new RouterView(container_.read(appRouterProvider), container_, container_.read(screenRegistryProvider));
  page_ = routerView_;
  QWidget* wrapped = page_;
  const auto wrappers = pageWrappers();
  for (auto it = wrappers.rbegin(); it != wrappers.rend(); ++it) wrapped = (*it)(wrapped, container_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(wrapped);

  themeSubscription_ = container_.listen(
      themeModeProvider, [this](const std::optional<ThemeMode>&, const ThemeMode& mode) { applyThemeMode(mode); },
      true);
  resize(1100, 720);
}

void TalvioApp::applyThemeMode(ThemeMode mode) {
  themeMode_ = mode;
  setProperty("themeMode", themeModeName(mode));
}

}  // namespace talvio
