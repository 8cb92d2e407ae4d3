/*
 * Shows one of three pages in a stack, chosen by the state of the secure store, and paints the
 * background behind them. The constructor builds the logo page and then listens to the store; each
 * state goes to showState(), which switches the page and has a keyring page made on first need.
 * paintEvent() picks its colour by the current page, so a switch has to be followed by a repaint.
 */
#include "features/auth/presentation/starting_screen.h"

#include "core/theme/talvio_icons.h"
#include "core/router/screen_registry.h"
#include "core/security/secure_store_provider.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/talvio_logo.h"
#include "core/widgets/tl_full_screen_state.h"
#include "features/auth/application/session_controller.h"
#include "l10n/app_localizations.h"

#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace talvio {

namespace {

const ScreenRegistration startingScreen{
    "starting", [](const ScreenRequest& request) -> QWidget* { return new StartingScreen(request.container); }};

// The wrapper has no margins, so the state view fills it. Callers put their object name on the
// wrapper, not on the view inside.
QWidget* keyringPage(TlFullScreenStateParams params) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new TlFullScreenState(std::move(params)));
  return page;
}

}  // namespace

StartingScreen::StartingScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("gate.starting"));
  const auto& texts = AppLocalizations::ofOrEnglish(this);

  logoPage_ = new QWidget;
  auto* logo = new TalvioLogo(96);
  logo->setObjectName(QStringLiteral("starting.logo"));
  logo->setWhite(true);
  logo->setCropped(true);
  logo->setSemanticLabel(texts.startingLabel());
  auto* logoLayout = new QVBoxLayout(logoPage_);
  logoLayout->addWidget(logo, 0, Qt::AlignCenter);

  pages_ = new QStackedLayout(this);
  pages_->addWidget(logoPage_);

  // Comes last because showState() uses pages_ and logoPage_: a state delivered as soon as
  // listening starts must find both.
  storeState_ = container_.read(secureStoreProvider)->state().watch().listen([this](const SecureStoreState& state) {
    showState(state);
  });
}

// Made on the first call and kept, so later calls return the same page with the texts it was built
// with.
QWidget* StartingScreen::waitingPage() {
  if (!waitingPage_) {
    const auto& texts = AppLocalizations::ofOrEnglish(this);
    TlFullScreenStateParams waiting;
    waiting.icon = tlIcon("key");
    waiting.title = texts.keyringWaitingTitle();
    waiting.body = texts.keyringWaitingBody();
    waiting.tone = TlStateTone::brand;
    waitingPage_ = keyringPage(std::move(waiting));
    waitingPage_->setObjectName(QStringLiteral("keyring.waiting"));
    pages_->addWidget(waitingPage_);
  }
  return waitingPage_;
}

QWidget* StartingScreen::unusablePage() {
  if (!unusablePage_) {
    const auto& texts = AppLocalizations::ofOrEnglish(this);
    TlFullScreenStateParams unusable;
    unusable.icon = tlIcon("lock");
    unusable.title = texts.keyringUnusableTitle();
    unusable.body = texts.keyringUnusableBody();
    unusable.tone = TlStateTone::warning;
    unusable.actions = {TlStateAction{texts.keyringTryAgain(),
                                      [this] { container_.read(sessionControllerProvider.notifier())->retryStart(); },
                                      TlButtonVariant::primary, QStringLiteral("keyring.retry")}};
    unusablePage_ = keyringPage(std::move(unusable));
    unusablePage_->setObjectName(QStringLiteral("keyring.unusable"));
    pages_->addWidget(unusablePage_);
  }
  return unusablePage_;
}

void StartingScreen::showState(SecureStoreState state) {
  switch (state) {
    // Also the way back from a keyring page, when the store becomes ready during the start.
    case SecureStoreState::ready:
      pages_->setCurrentWidget(logoPage_);
      break;
    case SecureStoreState::waitingForUser:
      pages_->setCurrentWidget(waitingPage());
      break;
    case SecureStoreState::unusable:
      // The session restore stops at an unusable keyring and waits for this retry.
      pages_->setCurrentWidget(unusablePage());
      break;
  }
  // The background belongs to this widget and not to the pages, so it needs its own repaint when
  // the page changes.
  update();
}

void StartingScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto c = TalvioColorsContext::colors(this);
  // The white logo needs the dark colour behind it; the keyring pages sit on the ordinary surface.
  painter.fillRect(rect(), pages_->currentWidget() == logoPage_ ? c.brand900 : c.surface);
}

}  // namespace talvio
