/*
 * Assembles the password step of account deletion: an introduction naming the account, the form's
 * banner slot and field, and a footer with the buttons. The form runs the request and reports
 * through busyChanged, which switches the cancel button off and on. A listener on the profile
 * provider keeps the introduction current. The screen owns the form, while the page takes the
 * form's widgets.
 */
#include "features/account/presentation/delete_account_confirm_screen.h"

#include "core/domain/phone_number.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "features/account/application/my_profile_provider.h"
#include "features/account/presentation/delete_account_form.h"
#include "features/account/presentation/delete_account_screen.h"
#include "core/widgets/settings_page.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace talvio {

namespace {

const ScreenRegistration deleteAccountConfirmScreen{
    "settingsDeleteAccountConfirm", [](const ScreenRequest& request) -> QWidget* {
      return new DeleteAccountConfirmScreen(request.container, request.router);
    }};

}  // namespace

DeleteAccountConfirmScreen::DeleteAccountConfirmScreen(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : QWidget(parent) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  form_ = new DeleteAccountForm(container, {texts.deleteAccountPasswordHint()});

  auto* intro = new QWidget;
  auto* introColumn = new QVBoxLayout(intro);
  introColumn->setContentsMargins(0, 0, 0, 0);
  introColumn->setSpacing(4);
  auto* heading = new TlText(texts.deleteAccountConfirmHeading(), TalvioTypography::sectionTitle(), ColorRole::ink);
  heading->setHeading(true);
  introColumn->addWidget(heading);
  // Starts empty and hidden; the profile listener below fills and shows it.
  whose_ = new TlText(QString(), TalvioTypography::body(), ColorRole::inkMuted);
  whose_->setObjectName(QStringLiteral("deleteAccount.whose"));
  whose_->hide();
  introColumn->addWidget(whose_);

  auto* footer = new QWidget;
  auto* buttons = new QVBoxLayout(footer);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(8);
  buttons->addWidget(form_->confirmButton());
  auto* cancel = new TlButton(texts.accountFormsCancel(), {}, TlButtonVariant::ghost, TlButtonSize::large);
  cancel->setKey(QStringLiteral("deleteAccount.cancel"));
  cancel->setFullWidth(true);
  // Captures the router by reference, as does the page's back handler, so the router must outlive
  // this screen.
  auto back = [&router] { backToProfile(router); };
  cancel->setOnPressed(back);
  // An empty handler takes the action away from cancel while the request runs; when it ends, the
  // same back action is put in place again.
  connect(form_, &DeleteAccountForm::busyChanged, cancel,
          [cancel, back](bool busy) { cancel->setOnPressed(busy ? std::function<void()>() : back); });
  buttons->addWidget(cancel);
  auto* note = new TlText(texts.deleteAccountConfirmNote(), TalvioTypography::small(), ColorRole::inkMuted);
  note->setAlignment(Qt::AlignHCenter);
  buttons->addWidget(note);

  auto* page = new SettingsPage({texts.deleteAccountTitle(), std::nullopt, 24, true},
                                {intro, form_->errorBanner(), form_->passwordField()}, footer, this);
  page->setObjectName(QStringLiteral("settings.page.deleteAccountConfirm"));
  // Leaving while the request runs does not cancel it: the gate still changes.
  page->setOnBack([&router] {
    if (router.canPop()) {
      router.pop();
    } else {
      backToProfile(router);
    }
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);

  // The subscription is tied to lifetime_ because the listener uses this and whose_.
  lifetime_ += container.listen(
      myProfileProvider,
      [this](const AsyncValue<Person>& profile) {
        // Null as long as the profile has no value, for instance while it loads. The line is then
        // hidden rather than shown without a name.
        const Person* person = profile.valueOrNull();
        if (person) {
          whose_->setText(AppLocalizations::ofOrEnglish(this).deleteAccountConfirmBody(person->name, formatPhoneNational(person->phone)));
        }
        whose_->setVisible(person != nullptr);
      },
      true);
}

DeleteAccountConfirmScreen::~DeleteAccountConfirmScreen() {
  // Ended first, so that a profile change during teardown does not reach the listener.
  lifetime_.end();
  // Deleted while the password field still exists as a child widget, so the form can empty it.
  delete form_;
}

}  // namespace talvio
