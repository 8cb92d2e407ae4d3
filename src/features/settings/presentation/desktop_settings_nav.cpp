/*
 * Builds the column of settings links: a fixed header with a back button above a list that is
 * thrown away and built again as a whole. A rebuild runs at the end of construction, after a
 * capability change and when setCurrentPath() brings a different path. Each one reads the
 * capabilities anew and works out the selected section from the stored path. A click only asks the
 * router to go; the highlight moves once the new path comes back through setCurrentPath().
 */
#include "features/settings/presentation/desktop_settings_nav.h"

#include "core/theme/talvio_icons.h"
#include "core/widgets/nav_item.h"
#include "core/network/backend_capabilities.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "features/settings/domain/settings_section.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvio {

DesktopSettingsNav::DesktopSettingsNav(ProviderContainer& container, AppRouter& router, std::function<void()> onBack,
                                       QWidget* parent)
    : QWidget(parent), container_(container), router_(router), onBack_(std::move(onBack)) {
  setObjectName(QStringLiteral("settings.nav"));
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  header->setFixedHeight(56);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(8, 0, 16, 0);
  headerRow->setSpacing(4);
  auto* back = new TlButton(
      QString(),
      [this] {
        // An empty callback leaves the button without effect; calling it would throw
        // std::bad_function_call.
        if (onBack_) onBack_();
      },
      TlButtonVariant::plain, TlButtonSize::medium, header);
  back->setLabel(std::nullopt);
  back->setIcon(tlIcon("arrow-left"));
  back->setTooltip(texts.settingsBackToChats());
  back->setKey(QStringLiteral("settings.nav.back"));
  headerRow->addWidget(back);
  auto* heading = new TlText(texts.settingsTitle(), TalvioTypography::heading(), ColorRole::ink, header);
  heading->setHeading(true);
  headerRow->addWidget(heading, 1, Qt::AlignVCenter);
  column->addWidget(header);

  items_ = new QWidget(this);
  auto* list = new QVBoxLayout(items_);
  list->setContentsMargins(12, 4, 12, 12);
  list->setSpacing(4);
  column->addWidget(items_);
  column->addStretch(1);

  // items_ and its layout must exist by now, since rebuild() searches the one and fills the other.
  capabilities_ = container_.listen(backendCapabilitiesProvider, [this](const BackendCapabilities&) { rebuild(); });
  rebuild();
}

// Closed first, so that a capability change cannot call rebuild() on a widget being destroyed.
DesktopSettingsNav::~DesktopSettingsNav() { capabilities_.close(); }

void DesktopSettingsNav::setCurrentPath(const QString& path) {
  if (path == currentPath_) return;
  currentPath_ = path;
  rebuild();
}

// Searches by object name; null when the section was left out of the list.
NavItem* DesktopSettingsNav::item(const QString& key) const { return findChild<NavItem*>(key); }

void DesktopSettingsNav::rebuild() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  for (auto* old : items_->findChildren<NavItem*>(Qt::FindDirectChildrenOnly)) {
    // Gone from look-ups at once; deleted later, as a click on it may have led here.
    old->setObjectName(QString());
    old->hide();
    old->deleteLater();
  }
  const auto capabilities = container_.read(backendCapabilitiesProvider);
  // "/settings/theme" and paths below it select the theme. A path outside the settings gives no
  // section, which equals none of those in the loop, so no item is selected.
  const auto selected = SettingsSection::fromPath(currentPath_);
  for (auto value : SettingsSection::values()) {
    const SettingsSection section(value);
    if (!section.isOfferedWith(capabilities) || !ScreenRegistry::app().hasScreen(section.routeName())) continue;
    const QString label = section == SettingsSection::support ? texts.settingsNavSupport() : section.label(texts);
    // The click handler keeps its own copy of the path, as section ends with this pass of the
    // loop.
    auto* entry = new NavItem(
        NavItem::Form::settingsNav, {section.icon(), label, selected == section, 0, {}},
        [this, path = section.path()] { router_.go(path); }, items_);
    entry->setKey(section.navKey());
    items_->layout()->addWidget(entry);
  }
}

}  // namespace talvio
