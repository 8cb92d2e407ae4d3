/*
 * Shows the signed-in user's profile and starts the account actions. Three things can change the
 * screen: the profile provider, the window's width class and the result of a password change. Each
 * stores what it knows in a member and calls rebuild(), which replaces the whole page using
 * bodyItems() and footer(), so no widget is updated in place. The actions are coroutines started
 * from button handlers; those that touch the screen after waiting first check a lifetime guard,
 * because it may have been destroyed meanwhile.
 */
#include "features/account/presentation/my_profile_screen.h"

#include "core/theme/talvio_icons.h"
#include "core/domain/phone_number.h"
#include "core/domain/width_class.h"
#include "core/network/backend_capabilities.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_banner.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_list_row.h"
#include "core/widgets/tl_list_section.h"
#include "core/widgets/tl_spinner.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/wrap_layout.h"
#include "core/di/async_value.h"
#include "core/diagnostics/uncaught_errors.h"
#include "features/account/application/my_profile_provider.h"
#include "features/account/presentation/change_password_dialog.h"
#include "features/account/presentation/delete_account_dialog.h"
#include "features/auth/application/session_controller.h"
#include "core/widgets/settings_page.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

namespace {

// The request always brings a router, so the account actions are switched on for this route.
const ScreenRegistration myProfileScreen{"settingsProfile", [](const ScreenRequest& request) -> QWidget* {
                                           return new MyProfileScreen(request.container, &request.router, true);
                                         }};

// One detail: the value above its label, spoken as one.
class Detail final : public KitWidget {
 public:
  // The texts are shown by child labels; the two strings are kept only so that accessibleLabel()
  // can join them.
  Detail(const QString& label, const QString& value, bool tabular, const QString& key, QWidget* parent = nullptr)
      : KitWidget(parent), label_(label), value_(value) {
    setKey(key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(0);
    const TextStyle valueStyle = tabular ? TalvioTypography::body().tabular() : TalvioTypography::body();
    column->addWidget(new TlText(value, valueStyle, ColorRole::ink, this));
    column->addWidget(
        new TlText(label, TalvioTypography::caption().withWeight(400).withLetterSpacing(0), ColorRole::inkMuted, this));
  }

  // Presented as a single static text, so a screen reader gets label and value together. A label
  // "Phone" with the value "123" reads "Phone: 123", label first although the value is drawn on
  // top.
  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleLabel() const override { return label_ + QStringLiteral(": ") + value_; }

 private:
  QString label_;
  QString value_;
};

// A 1 px `border` line along the top of the widget.
class TopRuled final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Width and colour are looked up at each paint, so a resize or a theme change needs no stored
  // state here.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), TalvioColorsContext::colors(this).border);
  }
};

// The name row is always there; phone and job title are left out when empty or only spaces.
// Trimming serves that test alone: the job title is shown as it came.
QWidget* detailsSection(const Person& person, const AppLocalizations& texts) {
  std::vector<QWidget*> rows{new Detail(texts.profileName(), person.name, false, QStringLiteral("profile.name"))};
  if (!person.phone.trimmed().isEmpty()) {
    rows.push_back(
        new Detail(texts.profilePhone(), formatPhoneNational(person.phone), true, QStringLiteral("profile.phone")));
  }
  if (!person.jobTitle.trimmed().isEmpty()) {
    rows.push_back(new Detail(texts.profileJobTitle(), person.jobTitle, false, QStringLiteral("profile.jobTitle")));
  }
  auto* section = new TlListSection(std::move(rows));
  section->setObjectName(QStringLiteral("profile.details"));
  return section;
}

QWidget* deleteAccountRow(std::function<void()> onDelete, const AppLocalizations& texts) {
  auto* row = new TopRuled;
  row->setObjectName(QStringLiteral("profile.deleteAccountRow"));
  auto* column = new QVBoxLayout(row);
  // The 17 px at the top are the 1 px line that TopRuled paints plus a gap of 16 px. Without this
  // margin the content would cover the line.
  column->setContentsMargins(0, 17, 0, 0);
  auto* about = new QWidget;
  auto* aboutColumn = new QVBoxLayout(about);
  aboutColumn->setContentsMargins(0, 0, 0, 0);
  aboutColumn->setSpacing(2);
  aboutColumn->addWidget(new TlText(texts.deleteAccountTitle(), TalvioTypography::strongBody(), ColorRole::ink));
  aboutColumn->addWidget(new TlText(texts.profileDeleteAccountText(), TalvioTypography::small(), ColorRole::inkMuted));
  auto* button = new TlButton(texts.deleteAccountTitle(), std::move(onDelete), TlButtonVariant::dangerGhost,
                              TlButtonSize::desktop);
  button->setKey(QStringLiteral("profile.deleteAccount"));
  auto* line = new QHBoxLayout;
  line->setSpacing(12);
  // Only the text has a stretch factor, so it takes the spare width and the button keeps its own
  // size at the end of the line.
  line->addWidget(about, 1, Qt::AlignVCenter);
  line->addWidget(button, 0, Qt::AlignVCenter);
  column->addLayout(line);
  return row;
}

}  // namespace

// The account actions need a router, so showAccountActions_ becomes false when `router` is null.
// The other methods rely on this: where showAccountActions_ is true, router_ may be dereferenced.
MyProfileScreen::MyProfileScreen(ProviderContainer& container, AppRouter* router, bool showAccountActions,
                                 QWidget* parent)
    : QWidget(parent), container_(container), router_(router), showAccountActions_(showAccountActions && router) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Must exist before the listener below is added, since its callback runs rebuild(), which asks
  // the watcher for the pane mode.
  watcher_ = new WidthClassWatcher(this);
  connect(watcher_, &WidthClassWatcher::changed, this, &MyProfileScreen::rebuild);
  lifetime_ += container_.listen(
      myProfileProvider,
      [this](const AsyncValue<Person>& profile) {
        // A loading or failed update without a value leaves the last person in place, so a reload
        // does not blank a profile already shown.
        if (const Person* person = profile.valueOrNull()) person_ = *person;
        profileFailed_ = profile.hasError();
        rebuild();
      },
      true);
  // Covers the case that the listener has not run by now, so the screen never starts without a
  // page.
  if (!page_) rebuild();
}

MyProfileScreen::~MyProfileScreen() = default;

// Both the screen's own setting and the backend's capability must allow it. The capability is read
// at each rebuild and not listened to, so a change shows only with the next rebuild.
bool MyProfileScreen::deletionOffered() const {
  return showAccountActions_ && container_.read(backendCapabilitiesProvider).deleteAccount;
}

void MyProfileScreen::rebuild() {
  const bool twoPane = watcher_->isTwoPane();
  // The old page may be running the press that led here: it goes later.
  if (page_) {
    // Deletion waits for the event loop, so the old page is hidden at once; otherwise both pages
    // would share the layout until then.
    page_->hide();
    page_->deleteLater();
  }
  page_ = new SettingsPage({AppLocalizations::ofOrEnglish(this).profileTitle(), std::nullopt, 24, false},
                           bodyItems(twoPane), footer(twoPane), this);
  page_->setObjectName(QStringLiteral("settings.page.profile"));
  // The flag is tested first because it guarantees a router. The handler captures the router
  // pointer and not the screen.
  if (showAccountActions_ && router_->canPop()) page_->setOnBack([router = router_] { router->pop(); });
  layout()->addWidget(page_);
}

// Returns the page content from top to bottom: the password confirmation, then the profile or its
// error or spinner, then the actions. The actions do not depend on the profile, so they are there
// while it loads and after it failed.
std::vector<QWidget*> MyProfileScreen::bodyItems(bool twoPane) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  std::vector<QWidget*> items;
  if (passwordChanged_) {
    auto* banner = new TlBanner(TlBannerTone::success, texts.profilePasswordChanged());
    banner->setObjectName(QStringLiteral("profile.passwordChanged"));
    items.push_back(banner);
  }
  // A known person wins over profileFailed_, so an error after a successful load keeps the profile
  // on screen; the error text appears only if no person ever came.
  if (const std::optional<Person>& person = person_) {
    auto* avatar = new TlAvatar(person->name, twoPane ? TlAvatarSize::xl : TlAvatarSize::xxl);
    avatar->setObjectName(QStringLiteral("profile.avatar"));
    auto* avatarRow = new QWidget;
    auto* avatarLine = new QHBoxLayout(avatarRow);
    avatarLine->setContentsMargins(0, 0, 0, 0);
    avatarLine->addWidget(avatar, 0, twoPane ? Qt::AlignLeft : Qt::AlignHCenter);
    items.push_back(avatarRow);
    items.push_back(detailsSection(*person, texts));
    items.push_back(new SettingsNote(texts.profileManagedNote()));
  } else if (profileFailed_) {
    auto* failed = new TlText(texts.authUnknownError(), TalvioTypography::body(), ColorRole::danger);
    failed->setObjectName(QStringLiteral("profile.loadError"));
    items.push_back(failed);
  } else {
    auto* box = new QWidget;
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new TlSpinner(24, box);
    spinner->setObjectName(QStringLiteral("profile.loading"));
    line->addWidget(spinner, 0, Qt::AlignHCenter);
    items.push_back(box);
  }
  if (!showAccountActions_) return items;

  // A button handler cannot await, so the coroutine is handed to spawn(). Both layouts share this
  // handler.
  auto startChange = [this] { spawn(changePassword()); };
  if (twoPane) {
    auto* change =
        new TlButton(texts.changePasswordTitle(), startChange, TlButtonVariant::secondary, TlButtonSize::desktop);
    change->setKey(QStringLiteral("profile.changePassword"));
    auto* out = new TlButton(
        texts.profileSignOutButton(), [this] { spawn(signOut()); }, TlButtonVariant::dangerGhost,
        TlButtonSize::desktop);
    out->setKey(QStringLiteral("profile.signOut"));
    items.push_back(new TlWrap({change, out}, 8, 8, Qt::AlignLeft));
    // In two panes deletion is a row in the body, otherwise it is the footer. footer() tests the
    // opposite pane mode, so the key "profile.deleteAccount" occurs once per page.
    if (deletionOffered()) items.push_back(deleteAccountRow([this] { spawn(deleteAccount()); }, texts));
  } else {
    auto* row = new TlListRow(
        {texts.changePasswordTitle(), tlIcon("key"), std::nullopt, std::nullopt, false, true, std::nullopt},
        startChange);
    row->setObjectName(QStringLiteral("profile.changePassword"));
    items.push_back(new TlListSection({row}));
  }
  return items;
}

// Returns null when there is nothing to put there: in two panes, or when deletion is not offered.
QWidget* MyProfileScreen::footer(bool twoPane) {
  if (twoPane || !deletionOffered()) return nullptr;
  auto* button = new TlButton(
      AppLocalizations::ofOrEnglish(this).deleteAccountTitle(), [this] { spawn(deleteAccount()); },
      TlButtonVariant::dangerText, TlButtonSize::medium);
  button->setKey(QStringLiteral("profile.deleteAccount"));
  button->setFullWidth(true);
  return button;
}

// Removes an earlier confirmation before the form opens, so the banner always belongs to the
// latest attempt. The pane mode is read once here; resizing the window while the form is open does
// not change its kind.
QCoro::Task<> MyProfileScreen::changePassword() {
  const LifetimeGuard alive = lifetime_.guard();
  passwordChanged_ = false;
  rebuild();
  bool changed = false;
  if (watcher_->isTwoPane()) {
    auto showing = showChangePasswordDialog(this, container_);
    changed = co_await std::move(showing);
  } else {
    auto pushing = router_->push(AppRoutes::settingsChangePassword);
    const std::any result = co_await std::move(pushing);
    // The pointer form of any_cast gives null instead of throwing when the result is empty or not
    // a bool, so a page closed without a result counts as no change.
    const bool* flag = std::any_cast<bool>(&result);
    changed = flag && *flag;
  }
  // `alive` must be tested before any member is used: the screen may be gone by the time the form
  // closes.
  if (!alive || !changed) co_return;
  passwordChanged_ = true;
  rebuild();
}

QCoro::Task<> MyProfileScreen::signOut() {
  const LifetimeGuard alive = lifetime_.guard();
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  auto asking = showTlConfirmDialog(this, texts.profileSignOutTitle(), texts.profileSignOutBody(),
                                    texts.profileSignOutConfirm(), std::nullopt, true);
  const bool confirmed = co_await std::move(asking);
  // The container is reached through this screen, so it is read only after the guard says the
  // screen still exists.
  if (!alive || !confirmed) co_return;
  auto controller = container_.read(sessionControllerProvider.notifier());
  auto signingOut = controller->signOut();
  co_await std::move(signingOut);
}

// Takes no lifetime guard because nothing after the wait touches the screen.
QCoro::Task<> MyProfileScreen::deleteAccount() {
  if (watcher_->isTwoPane()) {
    auto showing = showDeleteAccountDialog(this, container_);
    co_await std::move(showing);
  } else {
    (void)router_->push(AppRoutes::settingsDeleteAccount);
  }
}

}  // namespace talvio
