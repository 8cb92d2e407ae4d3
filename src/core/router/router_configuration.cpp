#include "core/router/router_configuration.h"

#include <QCoreApplication>
#include <QTimer>

namespace talvio {

void PushCompletion::finish(std::any result) {
  if (slot_->done) return;
  slot_->done = true;
  slot_->result = std::move(result);
  if (auto waiter = std::exchange(slot_->waiter, nullptr)) {
    // Later, so that the waiter never runs in the middle of a navigation.
    QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
  }
}

QString redirectLocation(const QString& location, const RouterConfiguration* current) {
  if (current && !current->base.isNotFound() && current->base.uri == location) return current->topLocation();
  return location;
}

}  // namespace talvio
