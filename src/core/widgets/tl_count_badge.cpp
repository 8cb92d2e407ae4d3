#include "core/widgets/tl_count_badge.h"

#include "core/theme/text_block.h"
#include "l10n/app_localizations.h"

#include <QPainter>

#include <cmath>

namespace talvio {

namespace {

// The caption style without letter spacing, on a 20 px line.
TextStyle badgeStyle() { return TalvioTypography::caption().withLetterSpacing(0).withHeight(1.6667); }

}  // namespace

TlCountBadge::TlCountBadge(int count, bool muted, QWidget* parent) : KitWidget(parent), count_(count), muted_(muted) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TlCountBadge::setCount(int count) {
  count_ = count;
  updateGeometry();
  update();
  notifyAccessibleChange();
}

void TlCountBadge::setMuted(bool muted) {
  muted_ = muted;
  update();
}

void TlCountBadge::setSemanticsLabel(std::optional<QString> label) {
  semanticsLabel_ = std::move(label);
  notifyAccessibleChange();
}

QString TlCountBadge::text() const { return count_ < 1000 ? QString::number(count_) : QStringLiteral("999+"); }

QSize TlCountBadge::sizeHint() const {
  const double width = textWidth(text(), badgeStyle()) + 12;
  return {std::max(20, int(std::ceil(width))), 20};
}

QString TlCountBadge::accessibleLabel() const {
  return semanticsLabel_ ? *semanticsLabel_ : texts().unreadCount(count_);
}

void TlCountBadge::paintEvent(QPaintEvent*) {
  const auto c = colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(muted_ ? c.surfaceSunken : c.brand600);
  const double radius = std::min(width(), height()) / 2.0;
  painter.drawRoundedRect(rect(), radius, radius);
  drawTextLine(painter, QRectF(rect()), text(), badgeStyle(), muted_ ? c.inkMuted : c.onBrand, Qt::AlignCenter);
}

}  // namespace talvio
