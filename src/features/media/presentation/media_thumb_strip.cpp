/*
 * Lays out widgets in a row inside a scroll area with hidden bars, and moves its offset at once or
 * by animation. A request to show an entry becomes an offset from the entries' size hints, which
 * scrollTo clamps and applies. While a motion runs, target_ holds its end, so a further request is
 * measured from there; at rest it is -1. Stopping a motion by hand has to reset target_ as well.
 */
#include "features/media/presentation/media_thumb_strip.h"

#include "core/theme/talvio_motion.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>

namespace talvio {

MediaThumbStrip::MediaThumbStrip(int padding, int gap, bool centred, QWidget* parent)
    : QScrollArea(parent), padding_(padding), gap_(gap) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  content_ = new QWidget;
  content_->setAutoFillBackground(false);
  row_ = new QHBoxLayout(content_);
  row_->setContentsMargins(padding_, 0, padding_, 0);
  row_->setSpacing(gap_);
  // Two stretches share the spare width equally and hold the row in the middle; the last one alone
  // keeps it at the start.
  if (centred) row_->addStretch(1);
  row_->addStretch(1);
  setWidget(content_);
  motion_ = new QVariantAnimation(this);
  motion_->setDuration(200);
  motion_->setEasingCurve(QEasingCurve::OutCubic);
  connect(motion_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { horizontalScrollBar()->setValue(value.toInt()); });
  // Emitted when the motion reaches its end, not on stop(), which is why callers of stop() deal
  // with target_ themselves.
  connect(motion_, &QVariantAnimation::finished, this, [this] { target_ = -1; });
}

void MediaThumbStrip::setEntries(const QList<QWidget*>& entries) {
  motion_->stop();
  target_ = -1;
  // An entry deleted elsewhere has left a null pointer and is skipped. The others are hidden now
  // but deleted later, so an entry whose own tap led here can finish its event.
  for (const QPointer<QWidget>& old : entries_) {
    if (!old) continue;
    row_->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  entries_.clear();
  // The entries go between the stretches (one stretch when not centred).
  int at = row_->count() - 1;
  for (QWidget* entry : entries) {
    row_->insertWidget(at++, entry, 0, Qt::AlignVCenter);
    entries_.append(entry);
  }
  content_->adjustSize();
  updateGeometry();
}

QWidget* MediaThumbStrip::entry(int index) const {
  return index >= 0 && index < entries_.size() ? entries_[index].data() : nullptr;
}

// With padding 16, gap 8 and entries 56 wide, index 4 starts at 16 + 4 * 64 = 272 and ends at 328.
// A deleted entry takes up neither width nor gap.
std::pair<int, int> MediaThumbStrip::spanOf(int index) const {
  // From the entries' sizes, not their geometry: a reveal right after the
  // entries were set comes before the strip has laid them out.
  int left = padding_;
  for (int i = 0; i < index && i < entries_.size(); ++i) {
    if (entries_[i]) left += entries_[i]->sizeHint().width() + gap_;
  }
  const int width = entry(index) ? entries_[index]->sizeHint().width() : 0;
  return {left, left + width};
}

int MediaThumbStrip::targetOffset() const { return target_ >= 0 ? target_ : horizontalScrollBar()->value(); }

void MediaThumbStrip::scrollTo(int offset, bool animated) {
  // The range the content gives, even before the scroll bar has heard of it.
  const int contentWidth = std::max(content_->minimumSizeHint().width(), content_->width());
  const int greatest = std::max(0, contentWidth - viewport()->width());
  // The bar clamps setValue to its range, so a range that lags behind the content would cut the
  // move short.
  horizontalScrollBar()->setRange(0, std::max(greatest, horizontalScrollBar()->maximum()));
  // With 600 px of content in a 400 px viewport, greatest is 200: 250 becomes 200 and -30 becomes
  // 0.
  offset = std::clamp(offset, 0, greatest);
  const int from = horizontalScrollBar()->value();
  motion_->stop();
  if (offset == from) {
    target_ = -1;
    return;
  }
  if (!animated || TalvioMotion::reduced()) {
    target_ = -1;
    horizontalScrollBar()->setValue(offset);
    return;
  }
  target_ = offset;
  motion_->setStartValue(from);
  motion_->setEndValue(offset);
  motion_->start();
}

void MediaThumbStrip::reveal(int index, bool animated) {
  if (!entry(index)) return;
  const auto [left, right] = spanOf(index);
  // Measured from where a running motion will end, so quick successive reveals do not work from a
  // passing offset.
  const int position = targetOffset();
  const int visible = viewport()->width();
  int offset = position;
  if (left - padding_ < position) {
    offset = left - padding_;
  } else if (right + padding_ > position + visible) {
    // For the span 272 to 328, padding 16 and 300 px visible from 0, the offset is 328 + 16 - 300
    // = 44.
    offset = right + padding_ - visible;
  }
  scrollTo(offset, animated);
}

void MediaThumbStrip::centre(int index, bool animated) {
  if (!entry(index)) return;
  const auto [left, right] = spanOf(index);
  scrollTo((left + right) / 2 - viewport()->width() / 2, animated);
}

QSize MediaThumbStrip::sizeHint() const {
  const QSize content = content_->sizeHint();
  return {content.width(), content.height()};
}

// A minimum width of 0 lets the strip get narrower than its row, which then scrolls.
QSize MediaThumbStrip::minimumSizeHint() const { return {0, content_->minimumSizeHint().height()}; }

void MediaThumbStrip::wheelEvent(QWheelEvent* event) {
  // A mouse wheel turns downward as a step toward the end.
  const QPoint pixels = event->pixelDelta();
  const QPoint angle = event->angleDelta();
  int delta = 0;
  if (!pixels.isNull()) {
    delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
  } else {
    // Angles come in eighths of a degree: a usual notch of 120 moves the row by 60 px.
    delta = (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 2;
  }
  if (delta == 0 || horizontalScrollBar()->maximum() == 0) {
    // Ignored when there is nothing to scroll, so the event can go on to the parent.
    event->ignore();
    return;
  }
  motion_->stop();
  target_ = -1;
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta);
  event->accept();
}

}  // namespace talvio
