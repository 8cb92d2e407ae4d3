/*
 * Lets a left-button drag on a wrapped widget pull it toward the start edge and runs a callback
 * when it is let go far enough. An event filter on the child and its descendants follows the press
 * and turns sideways movement into dragBy() and the release into endDrag(). Both end in
 * setOffset(), directly or through the spring animation, and that moves the child through the
 * private layout and repaints the badge behind it. The offset is kept as a positive distance
 * whatever the text direction, and only the layout shift and the mouse deltas are mirrored.
 */
#include "features/messages/presentation/swipe_to_reply.h"

#include "core/theme/talvio_colors.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/release_away.h"
#include "features/messages/application/message_actions.h"

#include <QApplication>
#include <QChildEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace talvio {

// Lays the one child over the whole wrapper, moved toward the start edge by
// the pull; sizes and height-for-width are the child's.
class SwipeToReplyLayout final : public QLayout {
 public:
  explicit SwipeToReplyLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
  ~SwipeToReplyLayout() override { delete item_; }

  // Moves only the child, starting from the unshifted rectangle kept by QLayout, so repeated
  // shifts do not add up. Before the first real geometry the value is just stored, and
  // setGeometry() applies it later.
  void setShift(int shift) {
    shift_ = shift;
    if (item_ && !geometry().isNull()) item_->setGeometry(geometry().translated(shift_, 0));
  }

  // The layout holds one item and owns it: a second add deletes the earlier item, while takeAt()
  // hands ownership to the caller.
  void addItem(QLayoutItem* item) override {
    delete item_;
    item_ = item;
  }
  int count() const override { return item_ ? 1 : 0; }
  QLayoutItem* itemAt(int index) const override { return index == 0 ? item_ : nullptr; }
  QLayoutItem* takeAt(int index) override {
    if (index != 0 || !item_) return nullptr;
    QLayoutItem* taken = item_;
    item_ = nullptr;
    return taken;
  }
  QSize sizeHint() const override { return item_ ? item_->sizeHint() : QSize(); }
  QSize minimumSize() const override { return item_ ? item_->minimumSize() : QSize(); }
  QSize maximumSize() const override { return item_ ? item_->maximumSize() : QLayout::maximumSize(); }
  Qt::Orientations expandingDirections() const override {
    return item_ ? item_->expandingDirections() : Qt::Orientations();
  }
  bool hasHeightForWidth() const override { return item_ && item_->hasHeightForWidth(); }
  int heightForWidth(int width) const override { return item_ ? item_->heightForWidth(width) : -1; }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    if (item_) item_->setGeometry(rect.translated(shift_, 0));
  }

 private:
  QLayoutItem* item_ = nullptr;
  int shift_ = 0;
};

SwipeToReply::SwipeToReply(QWidget* child, std::function<void()> onReply, bool enabled, QWidget* parent)
    : QWidget(parent), child_(child), onReply_(std::move(onReply)), enabled_(enabled) {
  // The layout is installed on the wrapper before the child is added, so addWidget() also makes
  // the child a child widget of the wrapper.
  layout_ = new SwipeToReplyLayout(this);
  layout_->addWidget(child_);
  spring_ = new QVariantAnimation(this);
  spring_->setDuration(springMs);
  spring_->setEasingCurve(QEasingCurve::OutCubic);
  connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setOffset(value.toDouble()); });
  watch(child_);
}

// Widgets added later are caught by the ChildAdded case of eventFilter(), which calls this again
// for the new subtree. Installing the same filter twice on one object is harmless in Qt, as it is
// still called once per event.
void SwipeToReply::watch(QObject* object) {
  if (!object->isWidgetType()) return;
  object->installEventFilter(this);
  for (QObject* inner : object->children()) watch(inner);
}

bool SwipeToReply::springing() const { return spring_->state() == QAbstractAnimation::Running; }

void SwipeToReply::setSwipeEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Clearing the press as well makes the rest of a drag under way count for nothing, and the
  // spring back here runs no reply.
  if (!enabled_) {
    pressed_ = false;
    pulling_ = false;
    armed_ = false;
    if (offset_ > 0) springBack();
  }
}

// Stopping the spring lets a new drag continue from wherever the row is. Movement past the limit
// is discarded: in left-to-right text, 80 and a dx of -20 give 88, not 100, and a following dx of
// +30 gives 58, which disarms again.
void SwipeToReply::dragBy(double dx) {
  if (!enabled_) return;
  spring_->stop();
  // Toward the start edge: to the left in left-to-right text, to the right otherwise.
  const double towardStart = layoutDirection() == Qt::RightToLeft ? dx : -dx;
  setOffset(std::clamp(offset_ + towardStart, 0.0, maxPull));
  // The desktop has no haptic click to give when it arms.
  armed_ = offset_ >= armedPull;
}

// The armed state is copied before it is cleared. The timer is bound to this object, so the reply
// is dropped if the row is destroyed first.
void SwipeToReply::endDrag() {
  const bool reply = armed_;
  armed_ = false;
  springBack();
  // After the event that ended the drag: replying may rebuild what was pressed.
  if (reply && onReply_) QTimer::singleShot(0, this, [this] { onReply_(); });
}

void SwipeToReply::springBack() {
  spring_->stop();
  if (offset_ <= 0) return;
  spring_->setStartValue(offset_);
  spring_->setEndValue(0.0);
  spring_->start();
}

void SwipeToReply::setOffset(double offset) {
  if (offset == offset_) return;
  offset_ = offset;
  const int shift = int(std::lround(offset_));
  layout_->setShift(layoutDirection() == Qt::RightToLeft ? shift : -shift);
  update();
}

bool SwipeToReply::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      watch(static_cast<QChildEvent*>(event)->child());
      break;
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && enabled_ && !forwarding_) {
        pressed_ = true;
        pulling_ = false;
        pressAt_ = mouse->globalPosition();
        // lastX_ stays at the press until the pull begins, so the first dragBy() covers the whole
        // distance. With a start distance of 10, a press at x 300 and a move to 288 pull the row
        // by 12 at once.
        lastX_ = pressAt_.x();
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!pressed_ || !(mouse->buttons() & Qt::LeftButton)) break;
      const QPointF at = mouse->globalPosition();
      if (!pulling_) {
        const QPointF moved = at - pressAt_;
        const double towardStart = layoutDirection() == Qt::RightToLeft ? moved.x() : -moved.x();
        if (std::abs(moved.y()) >= std::abs(moved.x())) {
          // Mostly vertical: the list scrolls, this press pulls nothing.
          if (std::abs(moved.y()) >= QApplication::startDragDistance()) pressed_ = false;
          break;
        }
        if (towardStart < QApplication::startDragDistance()) break;
        pulling_ = true;
        Q_EMIT pullStarted();
      }
      dragBy(at.x() - lastX_);
      lastX_ = at.x();
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !pressed_) break;
      // Cleared before releaseAway(), so a left release passing through this filter meanwhile is
      // let through and does not end the drag a second time.
      pressed_ = false;
      if (!pulling_) break;
      pulling_ = false;
      // What was pressed sees its release away from itself: no tap.
      releaseAway(watched, mouse->modifiers(), forwarding_);
      endDrag();
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void SwipeToReply::paintEvent(QPaintEvent*) {
  if (offset_ <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const TalvioColors colors = TalvioColorsContext::colors(this);
  // The badge is fully opaque exactly when the reply arms: an offset of 32 gives 0.5, and 64 or
  // more gives 1.
  painter.setOpacity(std::min(1.0, offset_ / armedPull));
  const double x = layoutDirection() == Qt::RightToLeft ? 8 : width() - 8 - 32;
  const QRectF badge(x, (height() - 32) / 2.0, 32, 32);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors.surfaceSunken);
  painter.drawEllipse(badge);
  TalvioIcons::paint(painter, badge.adjusted(7, 7, -7, -7), messageActionIcon(MessageAction::reply), colors.inkMuted, 18);
}

}  // namespace talvio
