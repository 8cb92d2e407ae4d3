/*
 * Lists what deleting the account removes and what stays, and leads on to the confirm page. The
 * constructor does all the work: it builds two cards, a note and two buttons, and hands them to
 * one SettingsPage that fills the screen. The screen keeps no state of its own and deletes
 * nothing; its buttons only move the router. Going on is a push, so back can return here, while
 * keeping the account and the page's back action both go through backToProfile.
 */
#include "features/account/presentation/delete_account_screen.h"

#include "core/theme/talvio_icons.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "features/account/presentation/delete_account_card.h"
#include "core/widgets/settings_page.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace talvio {

namespace {

// Nothing else here reads this object; constructing it ties the route name to the factory. The
// factory returns a widget without a parent, so the caller has to take it over.
const ScreenRegistration deleteAccountScreen{"settingsDeleteAccount", [](const ScreenRequest& request) -> QWidget* {
                                               return new DeleteAccountScreen(request.router);
                                             }};

// 12 px / 600 without letter spacing, indented 4 px at both sides; a heading.
QWidget* sectionHeader(const QString& text) {
  // Made without a parent; the SettingsPage it is passed to has to adopt it.
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 0, 4, 0);
  auto* label = new TlText(text, TalvioTypography::caption().withLetterSpacing(0), ColorRole::inkMuted, box);
  // Marks the label as a heading for assistive technology, which the caption style alone would not
  // convey.
  label->setHeading(true);
  layout->addWidget(label);
  return box;
}

}  // namespace

void backToProfile(AppRouter& router) { router.go(AppRoutes::settingsProfile); }

DeleteAccountScreen::DeleteAccountScreen(AppRouter& router, QWidget* parent) : QWidget(parent) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  auto* deleted = new DeleteAccountCard({
      {tlIcon("user-circle"), texts.deleteAccountProfileTitle(), texts.deleteAccountProfileText()},
      {tlIcon("devices"), texts.deleteAccountSignInsTitle(), texts.deleteAccountSignInsText()},
      {tlIcon("users-group"), texts.deleteAccountGroupsTitle(), texts.deleteAccountGroupsText()},
  });
  deleted->setObjectName(QStringLiteral("deleteAccount.deleted"));
  auto* stays = new DeleteAccountCard({
      {tlIcon("messages"), texts.deleteAccountMessagesTitle(), texts.deleteAccountMessagesText()},
  });
  stays->setObjectName(QStringLiteral("deleteAccount.stays"));
  auto* note = new TlText(texts.deleteAccountCannotBeUndone(), TalvioTypography::small(), ColorRole::inkMuted);

  auto* footer = new QWidget;
  auto* buttons = new QVBoxLayout(footer);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(8);
  // Both button handlers hold the router by reference, so it must outlive this screen.
  auto* next = new TlButton(
      texts.deleteAccountContinue(), [&router] { (void)router.push(AppRoutes::settingsDeleteAccountConfirm); },
      TlButtonVariant::secondary, TlButtonSize::large);
  next->setKey(QStringLiteral("deleteAccount.continue"));
  next->setFullWidth(true);
  auto* keep = new TlButton(
      texts.deleteAccountKeep(), [&router] { backToProfile(router); }, TlButtonVariant::ghost, TlButtonSize::large);
  keep->setKey(QStringLiteral("deleteAccount.keep"));
  keep->setFullWidth(true);
  buttons->addWidget(next);
  buttons->addWidget(keep);

  // The order of this list is the order on the page: each header stands directly before the card
  // it names, and the note comes last.
  auto* page = new SettingsPage({texts.deleteAccountTitle(), std::nullopt, 24, false},
                                {sectionHeader(texts.deleteAccountWhatIsDeleted()), deleted,
                                 sectionHeader(texts.deleteAccountWhatStays()), stays, note},
                                footer, this);
  page->setObjectName(QStringLiteral("settings.page.deleteAccount"));
  page->setOnBack([&router] { backToProfile(router); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
}

}  // namespace talvio
