/*
 * Measures the window a view sits in and reports when its width class changes. The watcher is
 * driven by event filters: events on the view can change which window is followed, while events on
 * the window only prompt a new measurement. The signal goes out only when the class differs, so
 * resizing within one class is silent.
 */
#include "core/domain/width_class.h"

#include <QEvent>
#include <QWidget>

namespace talvio {

QString WidthClass::name() const {
  switch (value_) {
    case compact:
      return QStringLiteral("compact");
    case medium:
      return QStringLiteral("medium");
    case expanded:
      return QStringLiteral("expanded");
  }
  return {};
}

QString WidthClass::toString() const { return QStringLiteral("WidthClass.") + name(); }

WidthClass WidthClassContext::widthClass(const QWidget& view) {
  // Widget sizes are in device-independent (logical) pixels.
  return WidthClass::ofWidth(view.window()->width());
}

WidthClassWatcher::WidthClassWatcher(QWidget* view) : QObject(view), view_(view) {
  view->installEventFilter(this);
  followWindow();
  current_ = WidthClassContext::widthClass(*view);
}

bool WidthClassWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
    followWindow();
    update();
  } else if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    update();
  }
  // The base implementation returns false, so the watched widgets still receive their events.
  return QObject::eventFilter(watched, event);
}

void WidthClassWatcher::followWindow() {
  QWidget* window = view_ ? view_->window() : nullptr;
  if (window == window_) return;
  // A view that is its own window keeps its filter, since removing it would also end the
  // ParentChange events that lead here.
  if (window_ && window_ != view_) window_->removeEventFilter(this);
  window_ = window;
  if (window_ && window_ != view_) window_->installEventFilter(this);
}

void WidthClassWatcher::update() {
  if (!view_) return;
  const WidthClass next = WidthClassContext::widthClass(*view_);
  if (next == current_) return;
  current_ = next;
  Q_EMIT changed();
}

}  // namespace talvio
