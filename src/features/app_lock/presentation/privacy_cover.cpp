/*
 * Fills its whole area with the surface colour and centres a cropped logo on it.
 */
#include "features/app_lock/presentation/privacy_cover.h"

#include "core/widgets/talvio_logo.h"

#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

PrivacyCover::PrivacyCover(QWidget* parent) : KitWidget(parent) {
  setKey(QStringLiteral("appLock.privacyCover"));
  auto* logo = new TalvioLogo(96, this);
  logo->setCropped(true);
  auto* layout = new QVBoxLayout(this);
  // Without this the style's default margins would take space from the logo.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(logo, 0, Qt::AlignCenter);
}

void PrivacyCover::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The logo is a child widget, so it is drawn after this fill and stays visible.
  painter.fillRect(rect(), colors().surface);
}

}  // namespace talvio
