/*
 * Draws the logo from an SVG asset chosen by an explicit setting or, failing that, by the theme's
 * brightness. The image is rendered afresh for each paint at the screen's pixel ratio, while the
 * widget's fixed size comes from sizeHint, so a change of cropping has to go through
 * applyGeometry.
 */
#include "core/widgets/talvio_logo.h"

#include "core/theme/theme_scope.h"
#include "core/utils/assets.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace talvio {

namespace {

constexpr double croppedShare = 35.0 / 72.0;

}  // namespace

TalvioLogo::TalvioLogo(int size, QWidget* parent) : KitWidget(parent), size_(size) {
  setExcludedFromAccessibility(true);
  applyGeometry();
}

void TalvioLogo::setWhite(std::optional<bool> white) {
  white_ = white;
  update();
}

void TalvioLogo::setCropped(bool cropped) {
  cropped_ = cropped;
  applyGeometry();
}

void TalvioLogo::setSemanticLabel(std::optional<QString> label) {
  label_ = std::move(label);
  // Hidden from assistive technology exactly while no label is set.
  setExcludedFromAccessibility(!label_);
  notifyAccessibleChange();
}

void TalvioLogo::applyGeometry() {
  setFixedSize(sizeHint());
  update();
}

bool TalvioLogo::isWhite() const { return white_.value_or(TalvioColorsContext::brightness(this) == Brightness::dark); }

QString TalvioLogo::assetKey() const {
  return isWhite() ? QStringLiteral("assets/images/talvio-logo-white.svg")
                   : QStringLiteral("assets/images/talvio-logo.svg");
}

QPixmap TalvioLogo::pixmap(double devicePixelRatio) const {
  // Device pixels: size 40 at a ratio of 1.5 gives a 60 px square.
  const int side = int(std::lround(size_ * devicePixelRatio));
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(assetPath(assetKey()));
  // An asset that cannot be loaded leaves the pixmap fully transparent.
  if (renderer.isValid()) {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
  }
  // Set only after painting, because the rectangle above is in device pixels and an earlier ratio
  // would scale it again.
  pixmap.setDevicePixelRatio(devicePixelRatio);
  return pixmap;
}

QSize TalvioLogo::sizeHint() const { return {size_, cropped_ ? int(std::lround(size_ * croppedShare)) : size_}; }

void TalvioLogo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Centred: a cropped logo shows the middle band of the full image.
  const double top = (height() - size_) / 2.0;
  const QPixmap image = pixmap(devicePixelRatioF());
  // Size 72 cropped is 35 px high, so top is -18.5 and the widget's own bounds cut off both
  // margins.
  painter.drawPixmap(QRectF(0, top, size_, size_), image, QRectF(image.rect()));
}

}  // namespace talvio
