#include "features/auth/presentation/starting_screen.h"

#include "core/router/screen_registry.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/talvio_logo.h"
#include "l10n/app_localizations.h"

#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

namespace {

const ScreenRegistration startingScreen{"starting", [](const ScreenRequest&) -> QWidget* { return new StartingScreen; }};

}  // namespace

StartingScreen::StartingScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("gate.starting"));
  auto* logo = new TalvioLogo(96);
  logo->setObjectName(QStringLiteral("starting.logo"));
  logo->setWhite(true);
  logo->setCropped(true);
  logo->setSemanticLabel(AppLocalizations::english().startingLabel());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(logo, 0, Qt::AlignCenter);
}

void StartingScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), TalvioColorsContext::colors(this).brand900);
}

}  // namespace talvio
