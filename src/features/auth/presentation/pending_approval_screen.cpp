/*
 * Shows an access request that awaits approval, with one button to check its status and one to
 * cancel it. build() makes the widgets from request_, error_, checking_ and cancelling_, and the
 * handlers change these and then rebuild. The request comes in through a provider subscription,
 * while the session controller carries out both actions. The actions shut each other out:
 * checking_ and cancelling_ are never both true.
 */
#include "features/auth/presentation/pending_approval_screen.h"

#include "core/theme/talvio_icons.h"
#include "core/domain/phone_number.h"
#include "core/router/screen_registry.h"
#include "core/utils/clock.h"
#include "core/utils/date_labels.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_status_badge.h"
#include "features/auth/application/auth_form_texts.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/application/session_controller.h"
#include "features/auth/presentation/auth_details_card.h"
#include "features/auth/presentation/auth_inline_error.h"
#include "l10n/app_localizations.h"

namespace talvio {

namespace {

const ScreenRegistration pendingScreen{"pending", [](const ScreenRequest& request) -> QWidget* {
                                         return new PendingApprovalScreen(request.container, request.router);
                                       }};

}  // namespace

PendingApprovalScreen::PendingApprovalScreen(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : AuthScreen(container, router, QStringLiteral("gate.pending"), parent) {
  // The last known request stays while a new value loads.
  lifetime_ += container_.listen(
      currentAccessRequestProvider,
      [this](const AsyncValue<std::optional<AccessRequest>>& value) {
        // There are two layers here. No value at all keeps the request shown so far, but a value
        // that is an empty optional means there is no request: it clears request_, and the card
        // goes.
        if (const auto* request = value.valueOrNull()) {
          request_ = *request;
          rebuild();
        }
      },
      true);
  rebuild();
}

QWidget* PendingApprovalScreen::build() {
  TlFullScreenStateParams params;
  params.icon = tlIcon("clock");
  params.title = AppLocalizations::ofOrEnglish(this).pendingTitle();
  params.body = AppLocalizations::ofOrEnglish(this).pendingBody();
  params.tone = TlStateTone::warning;
  params.layout = TlStateLayout::page;
  // While one action runs, the other gets an empty function instead of its handler. With checking_
  // true, the first action carries true as its last field and the second has nothing to call. The
  // function type is written out so that both sides of the choice convert to it.
  params.actions = {
      TlStateAction{AppLocalizations::ofOrEnglish(this).pendingCheckStatus(),
                    cancelling_ ? std::function<void()>() : [this] { check(); }, TlButtonVariant::secondary,
                    QStringLiteral("pending.checkStatus"), checking_},
      TlStateAction{AppLocalizations::ofOrEnglish(this).pendingCancel(),
                    checking_ ? std::function<void()>() : [this] { cancel(); }, TlButtonVariant::dangerText,
                    QStringLiteral("pending.cancel"), cancelling_},
  };
  return new TlFullScreenState(std::move(params), buildContent());
}

QWidget* PendingApprovalScreen::buildContent() {
  std::vector<QWidget*> parts;
  if (request_) {
    std::vector<AuthDetail> details{{AppLocalizations::ofOrEnglish(this).pendingName(), request_->name, nullptr}};
    // The phone number is shown in the one-pane layout only. A width change runs build() again, so
    // the row comes and goes with it.
    if (!isTwoPane())
      details.push_back(
          {AppLocalizations::ofOrEnglish(this).pendingPhone(), formatPhoneNational(request_->phone), nullptr});
    // The time now is read during the build, so the label is as fresh as the last rebuild and does
    // not advance by itself.
    details.push_back(
        {AppLocalizations::ofOrEnglish(this).pendingRequested(),
         formatDayAndTime(request_->requestedAt, AppLocalizations::ofOrEnglish(this), Clock::current().now()),
         nullptr});
    details.push_back({AppLocalizations::ofOrEnglish(this).authDetailStatus(), std::nullopt,
                       new TlStatusBadge(TlAccountStatus::pendingApproval)});
    parts.push_back(new AuthDetailsCard(std::move(details), QStringLiteral("pending.details")));
  }
  if (const auto message = authFormErrorText(AppLocalizations::ofOrEnglish(this), error_)) {
    auto* line = new AuthInlineError(*message);
    line->setKey(QStringLiteral("pending.error"));
    parts.push_back(line);
  }
  // Null when there is neither a request nor an error, so no empty column is made.
  return parts.empty() ? nullptr : column(parts, 16);
}

void PendingApprovalScreen::check() {
  // Tests both flags, so that neither action can start while the other waits for its answer.
  if (checking_ || cancelling_) return;
  checking_ = true;
  error_.reset();
  rebuild();
  auto task = container_.read(sessionControllerProvider.notifier())->checkAccessRequest();
  // The task hands back no result, so this only ends the checking state. A changed request reaches
  // the screen through the listener set up in the constructor.
  lifetime_.run(std::move(task), [this] {
    checking_ = false;
    rebuild();
  });
}

void PendingApprovalScreen::cancel() {
  if (checking_ || cancelling_) return;
  cancelling_ = true;
  error_.reset();
  rebuild();
  auto task = container_.read(sessionControllerProvider.notifier())->cancelAccessRequest();
  // Both buttons work again after a failure, with the error shown above them or beside them as the
  // state widget places it. An empty answer removes the error line.
  lifetime_.run(std::move(task), [this](std::optional<AuthFormError> error) {
    cancelling_ = false;
    error_ = std::move(error);
    rebuild();
  });
}

}  // namespace talvio
