/*
 * Forwards the type-erased half of the container's template API to one shared ContainerCore and
 * ends subscriptions by listener id. The header's templates pass a provider id and a selection
 * down and convert the pointer that comes back. Subscriptions hold the core weakly, so they never
 * prolong its life.
 */
#include "core/di/provider_container.h"

#include "core/di/container_core.h"

#include <stdexcept>

namespace talvio {

ProviderSubscription& ProviderSubscription::operator=(ProviderSubscription&& other) noexcept {
  if (this != &other) {
    // The old listener must go before its id is overwritten; afterwards this handle could no
    // longer name it.
    close();
    core_ = std::move(other.core_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void ProviderSubscription::close() noexcept {
  // Clearing the id first makes a second close() do nothing, since 0 means no listener.
  const std::uint64_t id = std::exchange(id_, 0);
  auto core = core_.lock();
  core_.reset();
  if (!core || id == 0 || !core->onOwnerThread()) return;
  core->removeListener(id);
}

bool ProviderSubscription::isActive() const {
  auto core = core_.lock();
  return core && id_ != 0 && core->isListenerActive(id_);
}

ProviderContainer::ProviderContainer(std::vector<Override> overrides, RetryRule defaultRetry)
    : core_(std::make_shared<di::ContainerCore>(std::move(overrides), std::move(defaultRetry))) {}

ProviderContainer::~ProviderContainer() = default;

void ProviderContainer::dispose() { core_->dispose(); }

bool ProviderContainer::isDisposed() const { return core_->isDisposed(); }

std::shared_ptr<const void> ProviderContainer::readErased(const di::ProviderId& id,
                                                          const di::Selection& selection) const {
  // The null stands where Ref passes its own element: this read comes from outside any build.
  return core_->read(nullptr, id, selection);
}

ProviderSubscription ProviderContainer::listenErased(const di::ProviderId& id, const di::Selection& selection,
                                                     di::ChangeFn onChange, di::ErrorFn onError, bool fireImmediately) {
  const std::uint64_t listenerId =
      core_->listen(nullptr, id, selection, std::move(onChange), std::move(onError), fireImmediately);
  return ProviderSubscription(core_, listenerId);
}

void ProviderContainer::invalidateErased(const di::InvalidationTarget& target) { core_->invalidate(target); }

bool ProviderContainer::existsErased(const di::ProviderId& id) const { return core_->exists(id); }

}  // namespace talvio
