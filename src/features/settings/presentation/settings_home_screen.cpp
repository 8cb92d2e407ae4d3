/*
 * Shows one of two contents for the settings start page, chosen by window width: the profile
 * screen with two panes, or a scrolling page of card and rows in a narrow window. The width
 * watcher and the provider subscriptions all lead to rebuild(), which discards the whole content
 * and reads the values again, so no row is updated in place. Row taps go to the router, and
 * sign-out runs as a coroutine that asks first.
 */
#include "features/settings/presentation/settings_home_screen.h"

#include "core/theme/talvio_icons.h"
#include "core/config/config_providers.h"
#include "core/di/async_value.h"
#include "core/domain/phone_number.h"
#include "core/domain/width_class.h"
#include "core/network/backend_capabilities.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/branch_home_parts.h"
#include "core/router/screen_registry.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_mode_setting.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_list_row.h"
#include "core/widgets/tl_list_section.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_top_bar.h"
#include "core/diagnostics/uncaught_errors.h"
#include "features/account/application/my_profile_provider.h"
#include "features/account/presentation/my_profile_screen.h"
#include "features/app_lock/application/app_lock_providers.h"
#include "features/auth/application/session_controller.h"
#include "features/blocking/application/blocking_providers.h"
#include "features/devices/application/device_providers.h"
#include "features/settings/domain/settings_section.h"
#include "core/widgets/settings_page.h"
#include "features/settings/presentation/staging_badge.h"
#include "features/settings/presentation/theme_settings_screen.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

namespace {

// The screen is returned without a parent, so whoever requests it has to take ownership.
const ScreenRegistration settingsHome{"settings", [](const ScreenRequest& request) -> QWidget* {
                                        return new SettingsHomeScreen(request.container, request.router);
                                      }};

// The page background behind the narrow home.
class PageBackground final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Asks for the colour at each paint instead of storing it, so a repaint after a theme change
  // picks up the new one.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), TalvioColorsContext::colors(this).bg);
  }
};

// Null means that no profile is known yet; the card is then an empty box 60 px high. The card has
// no parent until the caller adds it to a layout.
QWidget* profileCard(const Person* person) {
  auto* card = new QWidget;
  card->setObjectName(QStringLiteral("settings.profileCard"));
  if (!person) {
    card->setFixedHeight(60);
    return card;
  }
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  row->addWidget(new TlAvatar(person->name, TlAvatarSize::lg), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* name = new TlText(person->name, TalvioTypography::heading(), ColorRole::ink);
  name->setObjectName(QStringLiteral("settings.profileCard.name"));
  texts->addWidget(name);
  // A title of nothing but spaces counts as missing, so it leaves no blank line; otherwise the
  // text is shown untrimmed. The phone below follows the same rule.
  if (!person->jobTitle.trimmed().isEmpty()) {
    auto* job = new TlText(person->jobTitle, TalvioTypography::body(), ColorRole::inkMuted);
    job->setObjectName(QStringLiteral("settings.profileCard.jobTitle"));
    texts->addWidget(job);
  }
  if (!person->phone.trimmed().isEmpty()) {
    auto* phone =
        new TlText(formatPhoneNational(person->phone), TalvioTypography::body().tabular(), ColorRole::inkMuted);
    phone->setObjectName(QStringLiteral("settings.profileCard.phone"));
    texts->addWidget(phone);
  }
  row->addLayout(texts, 1);
  return card;
}

}  // namespace

SettingsHomeScreen::SettingsHomeScreen(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Must exist before the first rebuild(), which asks it for the width, just as the layout above
  // must exist to receive the content.
  watcher_ = new WidthClassWatcher(this);
  connect(watcher_, &WidthClassWatcher::changed, this, &SettingsHomeScreen::rebuild);
  // One handler serves all the providers and ignores the value it is given, because rebuild()
  // reads what it needs itself.
  auto again = [this](const auto&) { rebuild(); };
  lifetime_ += container_.listen(themeModeProvider, again);
  lifetime_ += container_.listen(appVersionProvider, again);
  lifetime_ += container_.listen(activeDeviceCountProvider, again);
  lifetime_ += container_.listen(myProfileProvider, again);
  lifetime_ += container_.listen(backendCapabilitiesProvider, again);
  lifetime_ += container_.listen(blockedCountProvider, again);
  rebuild();
}

// lifetime_, which holds the subscriptions, is declared last and so is destroyed first, while the
// other members still exist.
SettingsHomeScreen::~SettingsHomeScreen() = default;

void SettingsHomeScreen::rebuild() {
  // A call that arrives during a rebuild is dropped. Without this, a notification raised while the
  // content is being built would nest a second rebuild in the first and add two contents to the
  // layout.
  if (building_) return;
  building_ = true;
  // Deletion waits for the event loop, so for a moment both contents are children of this screen;
  // a hidden widget takes no room in the layout.
  if (content_) {
    // The old content may be running the tap that led here.
    content_->hide();
    content_->deleteLater();
  }
  if (watcher_->isTwoPane()) {
    content_ = new MyProfileScreen(container_, &router_, true, this);
  } else {
    content_ = buildNarrow();
  }
  layout()->addWidget(content_);
  building_ = false;
}

QWidget* SettingsHomeScreen::buildNarrow() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  auto* page = new PageBackground(this);
  page->setObjectName(QStringLiteral("settings.home"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new TlTopBar({texts.settingsTitle(), false, false, true, false}, {}, page));

  auto* scroll = new TlScrollView(page);
  // Filled first and handed to the scroll view by setPage() near the end.
  auto* list = new QWidget;
  auto* blocks = new QVBoxLayout(list);
  blocks->setContentsMargins(16, 16, 16, 16);
  blocks->setSpacing(16);

  // Kept in a local so that the pointer from valueOrNull() does not outlive the value it was taken
  // from.
  const AsyncValue<Person> profile = container_.read(myProfileProvider);
  blocks->addWidget(profileCard(profile.valueOrNull()));

  const auto capabilities = container_.read(backendCapabilitiesProvider);
  // Without the second test a tap could lead to a route that has no screen. Blocked users,
  // notifications and stickers are put to this test; the other rows are not.
  auto offered = [&](SettingsSection section) {
    return section.isOfferedWith(capabilities) && ScreenRegistry::app().hasScreen(section.routeName());
  };
  // The row lambda borrows locals by reference and must not outlive this call. The tap handler
  // inside it runs much later, so it holds only this and its own copy of the path.
  auto row = [&](SettingsSection section, std::optional<QString> value = std::nullopt) -> QWidget* {
    auto* entry =
        new TlListRow({section.label(texts), section.icon(), std::nullopt, std::move(value), false, true, std::nullopt},
                      [this, path = section.path()] { router_.go(path); });
    entry->setObjectName(section.rowKey());
    return entry;
  };

  std::vector<QWidget*> privacy;
  // A known count is shown even when it is 0; an unknown one leaves the value out.
  const std::optional<int> devices = container_.read(activeDeviceCountProvider);
  privacy.push_back(
      row(SettingsSection::devices, devices ? std::optional<QString>(QString::number(*devices)) : std::nullopt));
  if (SettingsSection(SettingsSection::appLock).isAvailable()) {
    // Only the presence of a result matters here: null reads as off.
    const bool on = container_.read(appLockControllerProvider).on() != nullptr;
    privacy.push_back(row(SettingsSection::appLock, on ? texts.settingsOn() : texts.settingsOff()));
  }
  if (offered(SettingsSection::blockedUsers)) {
    // Unlike the device count, 0 is left out just as an unknown count is: 3 shows "3", 0 shows
    // nothing.
    const std::optional<int> blocked = container_.read(blockedCountProvider);
    privacy.push_back(row(SettingsSection::blockedUsers,
                          blocked && *blocked >= 1 ? std::optional<QString>(QString::number(*blocked)) : std::nullopt));
  }
  blocks->addWidget(new TlListSection(std::move(privacy), texts.settingsPrivacyAndSecurity()));

  std::vector<QWidget*> preferences;
  if (offered(SettingsSection::notifications)) preferences.push_back(row(SettingsSection::notifications));
  if (offered(SettingsSection::stickers)) preferences.push_back(row(SettingsSection::stickers));
  preferences.push_back(row(SettingsSection::theme, themeModeLabel(texts, container_.read(themeModeProvider))));
  blocks->addWidget(new TlListSection(std::move(preferences), texts.settingsPreferences()));

  blocks->addWidget(new TlListSection({row(SettingsSection::profile), row(SettingsSection::support)}));

  // The tap handler is not a coroutine and cannot wait for signOut(), so spawn() lets it run on
  // its own.
  auto* signOutRow = new TlListRow(
      {texts.profileSignOutButton(), tlIcon("logout"), std::nullopt, std::nullopt, true, true, std::nullopt},
      [this] { spawn(signOut()); });
  signOutRow->setObjectName(QStringLiteral("settings.row.signOut"));
  blocks->addWidget(new TlListSection({signOutRow}));

  // Takes up the spare height, which puts the version line and the badge at the bottom when the
  // rows do not fill the page.
  blocks->addStretch(1);
  const AsyncValue<QString> version = container_.read(appVersionProvider);
  // Has empty text until the version is known; its arrival rebuilds the page.
  auto* versionLine = new TlText(version.valueOrNull() ? texts.appVersion(*version.valueOrNull()) : QString(),
                                 TalvioTypography::small(), ColorRole::inkMuted, list);
  versionLine->setObjectName(QStringLiteral("settings.version"));
  versionLine->setAlignment(Qt::AlignHCenter);
  blocks->addWidget(versionLine);
  blocks->addWidget(new StagingBadge(container_, list));
  scroll->setPage(list);
  column->addWidget(scroll, 1);
  // The bar comes from a hook that may be unset, in which case the page ends with the scroll area.
  if (branchHomeParts().phoneNavBar) column->addWidget(branchHomeParts().phoneNavBar(AppBranch::settings, container_, page));
  return page;
}

QCoro::Task<> SettingsHomeScreen::signOut() {
  // Taken before the wait, as the screen can be destroyed while the dialog is open.
  const LifetimeGuard alive = lifetime_.guard();
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  auto asking = showTlConfirmDialog(this, texts.profileSignOutTitle(), texts.profileSignOutBody(),
                                    texts.profileSignOutConfirm(), std::nullopt, true);
  const bool confirmed = co_await std::move(asking);
  // alive is tested before container_ is used, because that member is gone if the screen is. A
  // declined dialog ends here too.
  if (!alive || !confirmed) co_return;
  auto controller = container_.read(sessionControllerProvider.notifier());
  auto signingOut = controller->signOut();
  // No member is used after this wait, so it needs no second check of alive.
  co_await std::move(signingOut);
}

}  // namespace talvio
