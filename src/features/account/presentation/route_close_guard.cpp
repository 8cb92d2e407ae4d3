/*
 * Filters the events of the content and of its modal route, and swallows those that would close
 * the route for as long as the callback refuses.
 */
#include "features/account/presentation/route_close_guard.h"

#include "core/widgets/tl_modal_route.h"

#include <QKeyEvent>
#include <QWidget>

namespace talvio {

RouteCloseGuard::RouteCloseGuard(QWidget* content, std::function<bool()> refuse)
    : QObject(content), content_(content), refuse_(std::move(refuse)) {
  // The route exists only once the content is shown in it.
  content_->installEventFilter(this);
}

bool RouteCloseGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_) {
    // Looks the route up at the first show that finds one; later shows skip this while route_ is
    // set.
    if (event->type() == QEvent::Show && !route_) {
      if (TlModalRoute* route = TlModalRoute::of(content_)) {
        route_ = route;
        route->installEventFilter(this);
      }
    }
    // The content's own events are only observed and always pass on.
    return false;
  }
  if (watched != route_ || !refuse_()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return true;
    case QEvent::KeyPress:
      // Other keys still reach the route.
      return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    default:
      return false;
  }
}

}  // namespace talvio
