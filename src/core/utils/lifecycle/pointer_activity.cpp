/*
 * Recognises the events that show a pointer in use through a filter on the application object,
 * which runs onActivity_ before the event is delivered and returns false so that delivery goes on.
 */
#include "core/utils/lifecycle/pointer_activity.h"

#include <QCoreApplication>
#include <QEvent>
#include <QNativeGestureEvent>

namespace talvio {

bool isPointerActivity(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TabletMove:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
      return true;
    case QEvent::NativeGesture:
      // The start and the updates of a trackpad gesture share one event type with its end, so the
      // gesture type decides.
      return static_cast<const QNativeGestureEvent&>(event).gestureType() != Qt::EndNativeGesture;
    default:
      return false;
  }
}

PointerActivityRoute::PointerActivityRoute(std::function<void()> onActivity) : onActivity_(std::move(onActivity)) {
  if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

PointerActivityRoute::~PointerActivityRoute() {
  if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool PointerActivityRoute::eventFilter(QObject*, QEvent* event) {
  if (isPointerActivity(*event)) onActivity_();
  return false;
}

}  // namespace talvio
