/*
 * Watches the mouse events of a stage and all widgets inside it, and turns a mostly horizontal
 * left-button drag into a page step. eventFilter() decides whether a press becomes a drag, then
 * feeds dragBy() and finally endDrag(). Until that decision, events pass through untouched, so
 * buttons on the page still work.
 */
#include "features/media/presentation/media_swipe_pager.h"

#include "core/widgets/release_away.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace talvio {

MediaSwipePager::MediaSwipePager(QWidget* stage, Config config)
    : QObject(stage), stage_(stage), config_(std::move(config)) {
  watch(stage_);
}

void MediaSwipePager::watch(QObject* object) {
  if (!object->isWidgetType()) return;
  object->installEventFilter(this);
  for (QObject* inner : object->children()) watch(inner);
}

double MediaSwipePager::threshold() const { return std::min(96.0, stage_->width() / 4.0); }

void MediaSwipePager::dragBy(double dx) {
  QWidget* page = config_.page ? config_.page() : nullptr;
  // The first move of a drag records where the page rests. If the page changes midway, the old one
  // is put back first.
  if (page != moved_) {
    if (moved_) moved_->move(movedFrom_);
    moved_ = page;
    if (page) movedFrom_ = page->pos();
  }
  pull_ += dx;
  place();
}

void MediaSwipePager::place() {
  // Offsets the resting place by the rounded total, so fractions are not lost: three moves of 0.4
  // give 1 px, not 0.
  if (moved_) moved_->move(movedFrom_ + QPoint(int(std::lround(pull_)), 0));
}

void MediaSwipePager::endDrag() {
  const double pulled = pull_;
  pull_ = 0;
  place();
  moved_ = nullptr;
  // On a stage 320 wide the threshold is 80: a pull of -79 stays, -80 steps by +1, or by -1 in a
  // right-to-left layout.
  if (std::abs(pulled) < threshold()) return;
  // Toward the start edge goes on to the next page.
  const bool towardStart = stage_->layoutDirection() == Qt::RightToLeft ? pulled > 0 : pulled < 0;
  // After the event that ended the drag: the step replaces the page it went to.
  const int step = towardStart ? 1 : -1;
  QTimer::singleShot(0, this, [this, step] {
    if (config_.step) config_.step(step);
  });
}

bool MediaSwipePager::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      watch(static_cast<QChildEvent*>(event)->child());
      break;
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && !forwarding_) {
        pressed_ = true;
        dragging_ = false;
        pressAt_ = mouse->globalPosition();
        lastX_ = pressAt_.x();
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!pressed_ || !(mouse->buttons() & Qt::LeftButton)) break;
      // Global, because the page moves under the pointer and local positions would shift with it.
      const QPointF at = mouse->globalPosition();
      if (!dragging_) {
        const QPointF moved = at - pressAt_;
        if (std::abs(moved.x()) < QApplication::startDragDistance()) break;
        if (std::abs(moved.y()) >= std::abs(moved.x()) || (config_.canPage && !config_.canPage())) {
          // Gives up until the next press.
          pressed_ = false;
          break;
        }
        dragging_ = true;
      }
      // lastX_ is still the press position on the first step, so the page catches up with the
      // pointer.
      dragBy(at.x() - lastX_);
      lastX_ = at.x();
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !pressed_) break;
      pressed_ = false;
      if (!dragging_) break;
      dragging_ = false;
      // What was pressed sees its release away from itself: no tap.
      releaseAway(watched, mouse->modifiers(), forwarding_);
      endDrag();
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace talvio
