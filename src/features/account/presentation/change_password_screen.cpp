/*
 * Places the form's fields, save button and note in a settings page and turns its outcome into
 * navigation. A finished change and the back button both go through leave(), which differs only in
 * the result it hands back. The form has no parent, so this screen owns it and deletes it itself.
 */
#include "features/account/presentation/change_password_screen.h"

#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "features/account/presentation/change_password_form.h"
#include "core/widgets/settings_page.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace talvio {

namespace {

const ScreenRegistration changePasswordScreen{"settingsChangePassword", [](const ScreenRequest& request) -> QWidget* {
                                                return new ChangePasswordScreen(request.container, request.router);
                                              }};

}  // namespace

ChangePasswordScreen::ChangePasswordScreen(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : QWidget(parent), router_(router), form_(new ChangePasswordForm(container, {})) {
  // The save button above the centred note.
  auto* footer = new QWidget;
  auto* footerColumn = new QVBoxLayout(footer);
  footerColumn->setContentsMargins(0, 0, 0, 0);
  footerColumn->setSpacing(12);
  footerColumn->addWidget(form_->saveButton());
  footerColumn->addWidget(form_->otherDevicesNote());

  page_ = new SettingsPage({AppLocalizations::ofOrEnglish(this).changePasswordTitle(), std::nullopt, 24, true},
                           {form_->fields()}, footer, this);
  page_->setObjectName(QStringLiteral("settings.page.changePassword"));
  // Back also works while a request runs. The form is then destroyed with the screen, and send()
  // stops at its lifetime check.
  page_->setOnBack([this] { leave(false); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page_);
  connect(form_, &ChangePasswordForm::ended, this, [this](AccountChangeEnd end) {
    // A session that ended is the gate's to handle: it leaves the settings screens.
    if (end == AccountChangeEnd::done) leave(true);
  });
}

// The body runs before QWidget deletes the child widgets, so the fields still exist when the form
// empties them.
ChangePasswordScreen::~ChangePasswordScreen() { delete form_; }

// After a change the opener gets std::any(true), after a plain back an empty std::any. With
// nothing to pop there is no opener to answer, so the profile route is opened and the result is
// dropped.
void ChangePasswordScreen::leave(bool changed) {
  if (router_.canPop()) {
    router_.pop(changed ? std::any(true) : std::any());
  } else {
    router_.go(AppRoutes::settingsProfile);
  }
}

}  // namespace talvio
