/*
 * Draws a text, three pulsing dots and an optional trailing text as one paragraph. paragraph()
 * builds it from the stored fields and the loop's current value, and both sizing and painting go
 * through it, so lines break alike for the same width.
 */
#include "core/widgets/tl_dots_text.h"

#include "core/widgets/loop_state.h"

#include <QEasingCurve>
#include <QPainter>

#include <cmath>

namespace talvio {

namespace {

double ease(double x) {
  // The standard ease curve, cubic Bézier (0.25, 0.1, 0.25, 1.0).
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return c;
  }();
  return curve.valueForProgress(std::clamp(x, 0.0, 1.0));
}

}  // namespace

TlDotsText::TlDotsText(QString text, QWidget* parent)
    : KitWidget(parent),
      text_(std::move(text)),
      style_(TalvioTypography::body()),
      loop_(new LoopState(periodMs, this)) {
  setLiveRegion(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // A tick changes only the dots' opacity, not the text's size, so a repaint is enough and no
  // layout pass is asked for. qOverload<> picks the update() without arguments.
  connect(loop_, &LoopState::ticked, this, qOverload<>(&QWidget::update));
}

void TlDotsText::setText(QString text) {
  text_ = std::move(text);
  updateGeometry();
  update();
  notifyAccessibleChange();
}

void TlDotsText::setTrailing(std::optional<QString> trailing) {
  trailing_ = std::move(trailing);
  updateGeometry();
  update();
  notifyAccessibleChange();
}

void TlDotsText::setStyle(TextStyle style) {
  style_ = std::move(style);
  updateGeometry();
  update();
}

void TlDotsText::setMaxLines(int maxLines) {
  maxLines_ = maxLines;
  updateGeometry();
}

void TlDotsText::setOverflow(TextOverflow overflow) {
  overflow_ = overflow;
  update();
}

void TlDotsText::setSemanticsLabel(std::optional<QString> label) {
  semanticsLabel_ = std::move(label);
  notifyAccessibleChange();
}

double TlDotsText::dotFactor(int index, double v) {
  double p = std::fmod(v * 1.2 - 0.2 * index, 1.2);
  if (p < 0) p += 1.2;
  if (p < 0.36) return 0.25 + 0.75 * ease(p / 0.36);
  if (p < 0.72) return 1 - 0.75 * ease((p - 0.36) / 0.36);
  return 0.25;
}

QColor TlDotsText::textColor() const { return style_.color.value_or(colors().ink); }

TextBlock TlDotsText::paragraph() const {
  const QColor color = textColor();
  std::vector<TextSpan> spans;
  spans.push_back({text_, std::nullopt});
  for (int i = 0; i < 3; ++i) {
    std::optional<TextStyle> dotStyle;
    if (loop_->moving()) dotStyle = style_.withColor(withAlphaFactor(color, dotFactor(i, loop_->value())));
    spans.push_back({QStringLiteral("."), dotStyle});
  }
  if (trailing_) spans.push_back({*trailing_, std::nullopt});
  TextBlock block(std::move(spans), style_.withColor(color));
  block.setMaxLines(maxLines_);
  block.setOverflow(overflow_);
  return block;
}

QSize TlDotsText::sizeHint() const {
  TextBlock block = paragraph();
  block.layout(-1);
  const QSizeF size = block.size();
  return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

int TlDotsText::heightForWidth(int width) const {
  TextBlock block = paragraph();
  block.layout(width);
  return int(std::ceil(block.size().height()));
}

// The dots are left out. No separator is put in, so a space before the trailing text has to be
// part of it.
QString TlDotsText::accessibleLabel() const {
  if (semanticsLabel_) return *semanticsLabel_;
  return text_ + trailing_.value_or(QString());
}

void TlDotsText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  TextBlock block = paragraph();
  block.layout(width());
  block.draw(painter, QPointF(0, 0), textColor());
}

}  // namespace talvio
