/*
 * Shows a spinner and a label in a pill centred in the widget. sizeHint() gives the pill's natural
 * size, pillRect() fits that into the current width, and both the spinner's placement and the
 * painting start from pillRect(). The spinner is a child widget moved on resize, while border,
 * fill and label are painted here.
 */
#include "core/widgets/tl_loading_pill.h"

#include "core/theme/text_block.h"
#include "core/widgets/tl_spinner.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

constexpr double kLoadingPillPadH = 12;
constexpr double kLoadingPillPadV = 6;
constexpr double kSpinner = 16;
constexpr double kLoadingPillGap = 8;

TextStyle labelStyle() { return TalvioTypography::small(); }  // 13 px on an 18 px line

}  // namespace

TlLoadingPill::TlLoadingPill(QString label, QWidget* parent) : KitWidget(parent), label_(std::move(label)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setLiveRegion(true);
  spinner_ = new TlSpinner(int(kSpinner), this);
  spinner_->setTrackColor(QColor(Qt::transparent));
}

// A label 60 px wide gives 24 + 16 + 8 + 60 = 108 by 18 + 12 = 30.
QSize TlLoadingPill::sizeHint() const {
  const double width = 2 * kLoadingPillPadH + kSpinner + kLoadingPillGap + textWidth(label_, labelStyle());
  return {int(std::ceil(width)), int(18 + 2 * kLoadingPillPadV)};
}

QRectF TlLoadingPill::pillRect() const {
  const QSize hint = sizeHint();
  const double w = std::min<double>(hint.width(), width());
  return {(width() - w) / 2, (height() - hint.height()) / 2.0, w, double(hint.height())};
}

void TlLoadingPill::resizeEvent(QResizeEvent* event) {
  const QRectF pill = pillRect();
  const double x = layoutDirection() == Qt::RightToLeft ? pill.right() - kLoadingPillPadH - kSpinner : pill.left() + kLoadingPillPadH;
  spinner_->setGeometry(QRectF(x, pill.top() + (pill.height() - kSpinner) / 2, kSpinner, kSpinner).toRect());
  KitWidget::resizeEvent(event);
}

void TlLoadingPill::paintEvent(QPaintEvent*) {
  const auto c = colors();
  // The colours are looked up on each paint, so a changed palette reaches the spinner here; the
  // stored copy avoids setting the same colour again.
  if (spinnerColor_ != c.inkMuted) {
    spinnerColor_ = c.inkMuted;
    spinner_->setArcColor(c.inkMuted);
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF pill = pillRect();
  painter.setPen(QPen(c.border, 1));
  painter.setBrush(c.surface);
  // Half a pixel in, so that the 1 px border lies inside the pill's box.
  const QRectF box = pill.adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Left to right, the text box starts 36 px in and ends 12 px before the edge; right to left
  // swaps the two.
  const QRectF text =
      pill.adjusted(rtl ? kLoadingPillPadH : kLoadingPillPadH + kSpinner + kLoadingPillGap, 0, rtl ? -(kLoadingPillPadH + kSpinner + kLoadingPillGap) : -kLoadingPillPadH, 0);
  drawTextLine(painter, text, label_, labelStyle(), c.inkMuted,
               (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

}  // namespace talvio
