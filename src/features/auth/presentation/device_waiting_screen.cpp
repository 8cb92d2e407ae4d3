/*
 * Shows the device that waits for approval, an error line when a cancel has failed, and the cancel
 * button. The widgets are made anew by build() from device_, error_ and cancelling_, so code that
 * changes one of these calls rebuild() afterwards to show it. The device comes from a provider
 * subscription, the error from the answer to cancel().
 */
#include "features/auth/presentation/device_waiting_screen.h"

#include "core/theme/talvio_icons.h"
#include "core/router/screen_registry.h"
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

const ScreenRegistration deviceWaitingScreen{"deviceWaiting", [](const ScreenRequest& request) -> QWidget* {
                                               return new DeviceWaitingScreen(request.container, request.router);
                                             }};

}  // namespace

DeviceWaitingScreen::DeviceWaitingScreen(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : AuthScreen(container, router, QStringLiteral("gate.deviceWaiting"), parent) {
  lifetime_ += container_.listen(
      pendingSignInDeviceProvider,
      [this](const AsyncValue<Device>& value) {
        // A null here changes nothing, so a device already shown stays on screen when an update
        // carries no value.
        if (const Device* device = value.valueOrNull()) {
          device_ = *device;
          rebuild();
        }
      },
      true);
  // Shows the title and the button even if no device is known yet; the details card is then left
  // out.
  rebuild();
}

QWidget* DeviceWaitingScreen::build() {
  TlFullScreenStateParams params;
  params.icon = tlIcon("devices");
  params.title = AppLocalizations::ofOrEnglish(this).deviceWaitingTitle();
  params.body = AppLocalizations::ofOrEnglish(this).deviceWaitingBody();
  params.tone = TlStateTone::warning;
  params.layout = TlStateLayout::page;
  // The action takes cancelling_ as it stands during this build, which is why cancel() rebuilds
  // both before and after its task.
  params.actions = {TlStateAction{AppLocalizations::ofOrEnglish(this).deviceWaitingCancel(), [this] { cancel(); },
                                  TlButtonVariant::dangerText, QStringLiteral("deviceWaiting.cancel"), cancelling_}};
  return new TlFullScreenState(std::move(params), buildContent());
}

QWidget* DeviceWaitingScreen::buildContent() {
  std::vector<QWidget*> parts;
  if (device_) {
    // A row has either text or a widget: the status row passes no text and a badge instead.
    parts.push_back(
        new AuthDetailsCard({{AppLocalizations::ofOrEnglish(this).deviceWaitingThisDevice(), device_->name, nullptr},
                             {AppLocalizations::ofOrEnglish(this).deviceWaitingSystem(), device_->os, nullptr},
                             {AppLocalizations::ofOrEnglish(this).authDetailStatus(), std::nullopt,
                              new TlStatusBadge(TlDeviceStatus::pendingApproval)}},
                            QStringLiteral("deviceWaiting.details")));
  }
  if (const auto message = authFormErrorText(AppLocalizations::ofOrEnglish(this), error_)) {
    auto* line = new AuthInlineError(*message);
    line->setKey(QStringLiteral("deviceWaiting.error"));
    parts.push_back(line);
  }
  // With neither a device nor an error, null stands for no extra content. The 16 px lie only
  // between the two parts, so a lone part gets no added space.
  return parts.empty() ? nullptr : column(parts, 16);
}

void DeviceWaitingScreen::cancel() {
  // Keeps a second call from starting another cancel while the first one runs.
  if (cancelling_) return;
  cancelling_ = true;
  // Cleared before the rebuild, so that the message of an earlier failure goes away when the user
  // tries again.
  error_.reset();
  rebuild();
  auto task = container_.read(sessionControllerProvider.notifier())->cancelPendingSignIn();
  lifetime_.run(std::move(task), [this](std::optional<AuthFormError> error) {
    // The flag drops on success and failure alike, so a failed cancel can be repeated. An empty
    // answer also leaves the error line out.
    cancelling_ = false;
    error_ = std::move(error);
    rebuild();
  });
}

}  // namespace talvio
