/*
 * A tap row that wraps a title and a subtitle beside a switch mark and takes its height from the
 * wrapped texts. heightForWidth and paintEvent lay the texts out at the same textsWidth, so the
 * measured height fits the drawn lines. The value is fixed at construction.
 */
#include "core/widgets/tl_switch_row.h"

#include "core/theme/text_block.h"
#include "core/widgets/tl_marks.h"

#include <QPainter>

#include <cmath>

namespace talvio {

namespace {

TextBlock laidOut(const QString& text, const TextStyle& style, double width) {
  TextBlock block(text, style);
  block.layout(width);
  return block;
}

}  // namespace

TlSwitchRow::TlSwitchRow(QString title, QString subtitle, bool value, std::function<void(bool)> onChanged,
                         bool dimWhenDisabled, QWidget* parent)
    : TlTapTarget(parent),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      value_(value),
      enabled_(bool(onChanged)) {
  mark_ = new TlSwitchMark(value_, enabled_ || !dimWhenDisabled, this);
  // Lets presses on the mark reach the row, which owns the tap.
  mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (onChanged) {
    // The tap holds its own callback and value and does not touch the row. enabled_ was set in the
    // initialiser list, before onChanged is moved from here.
    setOnTap([onChanged = std::move(onChanged), value] { onChanged(!value); });
  }
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Takes off both side insets, the 52 px switch and a gap of 12: a row 360 wide leaves 264.
double TlSwitchRow::textsWidth(double width) const { return std::max(0.0, width - 16 - 16 - 52 - 12); }

int TlSwitchRow::heightForWidth(int width) const {
  const double w = textsWidth(width);
  const double texts = laidOut(title_, TalvioTypography::body(), w).size().height() +
                       laidOut(subtitle_, TalvioTypography::small(), w).size().height();
  // The switch claims 32 + 12, and 16 is padding: texts 38 high give 44 + 16 = 60, texts 70 high
  // give 86.
  return std::max(56, int(std::ceil(std::max(texts, 32.0 + 12) + 16)));
}

QSize TlSwitchRow::sizeHint() const { return {360, heightForWidth(360)}; }

void TlSwitchRow::resizeEvent(QResizeEvent* event) {
  TlTapTarget::resizeEvent(event);
  mark_->move(width() - 16 - 52, (height() - 32) / 2);
}

void TlSwitchRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintHighlight(painter, QRectF(rect()));
  const auto c = colors();
  const double w = textsWidth(width());
  const TextBlock title = laidOut(title_, TalvioTypography::body(), w);
  const TextBlock subtitle = laidOut(subtitle_, TalvioTypography::small(), w);
  const double top = (height() - title.size().height() - subtitle.size().height()) / 2;
  title.draw(painter, QPointF(16, top), c.ink);
  subtitle.draw(painter, QPointF(16, top + title.size().height()), c.inkMuted);
}

QAccessible::State TlSwitchRow::accessibleState() const {
  QAccessible::State state = TlTapTarget::accessibleState();
  state.checkable = true;
  state.checked = value_;
  state.disabled = !enabled_;
  return state;
}

}  // namespace talvio
