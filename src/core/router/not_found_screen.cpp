#include "core/router/not_found_screen.h"

#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/utils/assets.h"
#include "l10n/app_localizations.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvio {

NotFoundScreen::NotFoundScreen(AppRouter& router, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("router.notFound"));
  setAutoFillBackground(true);
  const AppLocalizations& texts = AppLocalizations::english();

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("router.notFound.icon"));
  icon->setPixmap(QIcon(assetPath(QStringLiteral("assets/icons/outline/compass-off.svg"))).pixmap(56, 56));
  icon->setAlignment(Qt::AlignCenter);

  auto* title = new QLabel(texts.notFoundTitle(), this);
  title->setObjectName(QStringLiteral("router.notFound.title"));
  QFont titleFont = title->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
  titleFont.setWeight(QFont::DemiBold);
  title->setFont(titleFont);
  title->setAlignment(Qt::AlignCenter);

  auto* body = new QLabel(texts.notFoundBody(), this);
  body->setObjectName(QStringLiteral("router.notFound.body"));
  body->setAlignment(Qt::AlignCenter);
  body->setWordWrap(true);

  auto* back = new QPushButton(texts.notFoundBackToChats(), this);
  back->setObjectName(QStringLiteral("router.notFound.back"));
  connect(back, &QPushButton::clicked, this, [&router] { router.go(AppRoutes::chats); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(12);
  layout->addStretch();
  layout->addWidget(icon);
  layout->addWidget(title);
  layout->addWidget(body);
  layout->addSpacing(8);
  layout->addWidget(back, 0, Qt::AlignHCenter);
  layout->addStretch();
}

}  // namespace talvio
