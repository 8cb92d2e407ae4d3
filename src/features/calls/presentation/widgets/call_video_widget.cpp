/*
 * Shows a call's video by pulling: a new frame only schedules a repaint, and paintEvent then
 * fetches the latest image, so frames arriving between two paints cost one draw. setView moves the
 * listener from the old source to the new one, while the last drawn image outlives the view to
 * fill gaps when holding.
 */
#include "features/calls/presentation/widgets/call_video_widget.h"

#include <QPainter>

namespace talvio {

CallVideoWidget::CallVideoWidget(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the background, so paintEvent has to cover the whole rect itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CallVideoWidget::~CallVideoWidget() { detach(); }

void CallVideoWidget::detach() {
  if (view_ && view_->frames && listener_) view_->frames->removeListener(listener_);
  listener_ = 0;
}

void CallVideoWidget::setView(std::optional<CallVideoView> view) {
  if (view == view_) return;
  // Must come before view_ is replaced, because the listener id belongs to the old source.
  detach();
  view_ = std::move(view);
  setObjectName(view_ ? view_->key : QString());
  // Frames come on the UI thread; the widget goes before its view's frames do.
  if (view_ && view_->frames) listener_ = view_->frames->addListener([this] { update(); });
  update();
}

void CallVideoWidget::setHolding(bool holding) {
  if (holding == holding_) return;
  holding_ = holding;
  update();
}

void CallVideoWidget::holdFrame(QImage frame) {
  if (frame.isNull()) return;
  last_ = std::move(frame);
  update();
}

QRect CallVideoWidget::coverSource(QSize frame, QSize size) {
  if (frame.isEmpty() || size.isEmpty()) return {};
  // The frame scaled to cover the box; what falls outside is cut evenly on both sides.
  const double scale = std::max(double(size.width()) / frame.width(), double(size.height()) / frame.height());
  // For a 1280x720 frame in a 360x360 box the scale is 0.5, giving a 720x720 source starting at x
  // = 280.
  const int width = std::min(frame.width(), int(size.width() / scale + 0.5));
  const int height = std::min(frame.height(), int(size.height() / scale + 0.5));
  return QRect((frame.width() - width) / 2, (frame.height() - height) / 2, width, height);
}

void CallVideoWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  QImage frame = view_ && view_->frames ? view_->frames->latest() : QImage();
  if (!frame.isNull()) {
    last_ = frame;
  } else if (holding_) {
    frame = last_;
  }
  if (frame.isNull()) return;
  const QRect source = coverSource(frame.size(), size());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (view_ && view_->mirror) {
    // Shift, then flip: x lands at width - x, back inside the widget.
    painter.translate(width(), 0);
    painter.scale(-1, 1);
  }
  painter.drawImage(rect(), frame, source);
  ++painted_;
}

}  // namespace talvio
