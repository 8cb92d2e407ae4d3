/*
 * Lists the theme modes as rows and keeps the mark in step with the stored mode. A tap only calls
 * select() on the notifier; the mark moves when the changed mode comes back through the
 * subscription, whose callback puts a whole new page in place of the old one. The settings home
 * uses the same label function for the value of its theme row.
 */
#include "features/settings/presentation/theme_settings_screen.h"

#include "core/widgets/layout_clearing.h"
#include "core/router/app_router.h"
#include "core/theme/theme_mode_setting.h"
#include "core/router/screen_registry.h"
#include "core/widgets/tl_list_row.h"
#include "core/widgets/tl_list_section.h"
#include "core/widgets/settings_page.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace talvio {

namespace {

const ScreenRegistration themeScreen{"settingsTheme", [](const ScreenRequest& request) -> QWidget* {
                                       return new ThemeSettingsScreen(request.container, &request.router);
                                     }};

}  // namespace

QString themeModeLabel(const AppLocalizations& texts, ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light:
      return texts.themeLight();
    case ThemeMode::dark:
      return texts.themeDark();
    // Leaves the switch for the return at the end, so every path yields a label.
    case ThemeMode::system:
      break;
  }
  return texts.themeSystem();
}

ThemeSettingsScreen::ThemeSettingsScreen(ProviderContainer& container, AppRouter* router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The final true asks for a call with the current mode at once, which builds the first page; the
  // layout must therefore be set already.
  mode_ = container_.listen(
      themeModeProvider, [this](const ThemeMode& mode) { rebuild(mode); }, true);
}

ThemeSettingsScreen::~ThemeSettingsScreen() { mode_.close(); }

void ThemeSettingsScreen::rebuild(ThemeMode current) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  struct Option {
    ThemeMode mode;
    QString subtitle;
    const char* key;
  };
  const Option options[] = {
      {ThemeMode::system, texts.themeSystemSubtitle(), "theme.option.system"},
      {ThemeMode::light, texts.themeLightSubtitle(), "theme.option.light"},
      {ThemeMode::dark, texts.themeDarkSubtitle(), "theme.option.dark"},
  };
  std::vector<QWidget*> rows;
  for (const Option& option : options) {
    // The tap handler copies the mode, because the options array is gone by then.
    auto* row =
        new TlListRow({themeModeLabel(texts, option.mode), QString(), option.subtitle, std::nullopt, false, false,
                       option.mode == current},
                      [this, mode = option.mode] { container_.read(themeModeProvider.notifier())->select(mode); });
    row->setObjectName(QLatin1String(option.key));
    rows.push_back(row);
  }
  // Stays visible until the focus has been handed over, since hiding a focused widget would move
  // the focus elsewhere.
  QWidget* old = page_;
  page_ = new SettingsPage({texts.settingsTheme(), std::nullopt, 24, false}, {new TlListSection(std::move(rows))},
                           nullptr, this);
  page_->setObjectName(QStringLiteral("settings.theme"));
  // Decided anew for each page: without a router, or with nothing to pop, no back action is set.
  if (router_ && router_->canPop()) page_->setOnBack([router = router_] { router->pop(); });
  layout()->addWidget(page_);
  if (old) {
    // The choice made from the keyboard keeps the focus on the new page.
    handFocusOver(old, page_);
    // The old page may be running the tap that led here.
    old->hide();
    old->deleteLater();
  }
}

}  // namespace talvio
