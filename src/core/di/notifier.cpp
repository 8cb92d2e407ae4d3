/*
 * Reaches a notifier's provider state through a weak link to its element, whose core does the
 * reading and storing.
 */
#include "core/di/notifier.h"

#include "core/di/container_core.h"

#include <stdexcept>

namespace talvio::di {

bool NotifierBase::mounted() const {
  auto element = element_.lock();
  // Others may still hold a removed element, so a successful lock alone does not prove it mounted.
  return element && !element->removed;
}

std::shared_ptr<const void> NotifierBase::currentValue() const {
  auto element = element_.lock();
  if (element && !element->removed) return element->core.notifierValue(*element);
  if (detachedValue_) return detachedValue_;
  throw std::logic_error("This notifier has no state: it is not attached to a provider");
}

void NotifierBase::updateValue(std::shared_ptr<const void> value) {
  auto element = element_.lock();
  if (!element || element->removed) return;
  element->core.setNotifierValue(*element, std::move(value));
}

}  // namespace talvio::di
