/*
 * Shows a label in a pill-shaped toggle whose size comes from the label's text. A tap runs the
 * caller's callback and does not change the selection; the caller answers with setSelected(),
 * which repaints and notifies assistive technology.
 */
#include "core/widgets/tl_chip.h"

#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace talvio {

namespace {
TextStyle chipLabelStyle() { return TalvioTypography::small().withWeight(600); }
constexpr int kChipPadding = 12;
}  // namespace

TlChip::TlChip(QString label, bool selected, std::function<void()> onTap, int minHeight, QWidget* parent)
    // The ring follows the stadium: a radius larger than any half height.
    : TlTapTarget(parent, FocusRingOptions{999, false, 2, true}),
      label_(std::move(label)),
      selected_(selected),
      minHeight_(minHeight) {
  setOnTap(std::move(onTap));
  setAccessibleName(label_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TlChip::setSelected(bool selected) {
  // Setting the same value again must not repaint or announce a change that did not happen.
  if (selected == selected_) return;
  selected_ = selected;
  update();
  notifyAccessibleChange();
}

QSize TlChip::sizeHint() const {
  const TextStyle style = chipLabelStyle();
  // The text width is rounded up so the label is not squeezed, then padding and two 1 px borders
  // are added: a 40.3 px label gives 41 + 24 + 2 = 67.
  const int width = int(std::ceil(textWidth(label_, style))) + 2 * kChipPadding + 2;
  const int height = std::max(minHeight_, int(std::ceil(style.lineHeight())) + 2);
  return {width, height};
}

QAccessible::State TlChip::accessibleState() const {
  QAccessible::State state = TlTapTarget::accessibleState();
  state.checkable = true;
  state.checked = selected_;
  return state;
}

void TlChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const TalvioColors c = colors();
  // Half a pixel inwards, the 1 px pen covers whole pixels and stays inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = box.height() / 2;
  QPainterPath stadium;
  stadium.addRoundedRect(box, radius, radius);
  painter.fillPath(stadium, selected_ ? c.brand600 : c.surface);
  if (!selected_) paintHighlight(painter, rect(), height() / 2.0);
  painter.setPen(QPen(selected_ ? c.brand600 : c.borderStrong, 1));
  painter.drawPath(stadium);
  drawTextLine(painter, box.adjusted(kChipPadding, 0, -kChipPadding, 0), label_, chipLabelStyle(),
               selected_ ? c.onBrand : c.ink, Qt::AlignCenter);
}

}  // namespace talvio
