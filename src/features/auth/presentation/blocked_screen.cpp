/*
 * Shows why the gate is blocked as a full-page message with one button. A gate change rebuilds the
 * page, and build() reads the gate afresh instead of keeping a copy. BlockedState turns the reason
 * into icon, texts and button style, and the words of a rejection go into an extra card. The
 * button only tells the session controller to go back to sign-in.
 */
#include "features/auth/presentation/blocked_screen.h"

#include "core/router/app_gate_state.h"
#include "core/router/screen_registry.h"
#include "features/auth/application/session_controller.h"
#include "features/auth/presentation/blocked_state.h"
#include "features/auth/presentation/reason_card.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace talvio {

namespace {

const ScreenRegistration blockedScreen{"blocked", [](const ScreenRequest& request) -> QWidget* {
                                         return new BlockedScreen(request.container, request.router);
                                       }};

// The trimmed words of a rejection, when there are any.
QWidget* reasonCardFor(const BlockedReason& reason) {
  const auto* rejected = reason.as<BlockedRequestRejected>();
  // Two ways to have no card: another kind of reason, or a rejection without words. Words made
  // only of spaces trim to nothing and give none either.
  if (!rejected || !rejected->reason) return nullptr;
  const QString words = rejected->reason->trimmed();
  return words.isEmpty() ? nullptr : new ReasonCard(words);
}

}  // namespace

BlockedScreen::BlockedScreen(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : AuthScreen(container, router, QStringLiteral("gate.blocked"), parent) {
  lifetime_ += container_.listen(appGateProvider, [this](const AppGate&) { rebuild(); });
  // Makes the first content without waiting for a gate change.
  rebuild();
}

QWidget* BlockedScreen::build() {
  auto* page = new QWidget;
  const AppGate gate = container_.read(appGateProvider);
  const auto* blocked = gate.as<AppGateBlocked>();
  // rebuild() puts the result straight into its layout, so this is an empty page and not null.
  if (!blocked) return page;
  page->setObjectName(QStringLiteral("blocked.") + blocked->reason.name());
  const BlockedState state = BlockedState::of(blocked->reason, AppLocalizations::ofOrEnglish(this));
  TlFullScreenStateParams params;
  params.icon = state.icon;
  params.title = state.title;
  params.body = state.body;
  params.tone = state.tone;
  params.layout = TlStateLayout::page;
  params.actions = {TlStateAction{state.actionLabel,
                                  [this] { container_.read(sessionControllerProvider.notifier())->backToSignIn(); },
                                  state.actionVariant, QStringLiteral("blocked.action")}};
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new TlFullScreenState(std::move(params), reasonCardFor(blocked->reason)));
  return page;
}

}  // namespace talvio
