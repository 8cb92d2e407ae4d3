#pragma once

#include "core/di/provider_base.h"
#include "core/di/ref.h"
#include "core/di/retry.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace talvio {

namespace di {
class ContainerCore;
}

// A listening on the container; closing or destroying it ends the calls. When
// it was the last interest in an auto-dispose provider, that provider goes at
// the end of the current turn of the event loop (unless a new listener comes first).
class ProviderSubscription {
 public:
  ProviderSubscription() = default;
  ProviderSubscription(std::weak_ptr<di::ContainerCore> core, std::uint64_t id) : core_(std::move(core)), id_(id) {}
  ProviderSubscription(ProviderSubscription&& other) noexcept
      : core_(std::move(other.core_)), id_(std::exchange(other.id_, 0)) {}
  ProviderSubscription& operator=(ProviderSubscription&& other) noexcept;
  ProviderSubscription(const ProviderSubscription&) = delete;
  ProviderSubscription& operator=(const ProviderSubscription&) = delete;
  ~ProviderSubscription() { close(); }

  void close() noexcept;
  bool isActive() const;

 private:
  std::weak_ptr<di::ContainerCore> core_;
  std::uint64_t id_ = 0;
};

// The reactive dependency-and-state container: builds providers at first use,
// caches them, rebuilds them when what they watch changes and disposes them by
// the rules of their kind. Used only on the thread that created it.
class ProviderContainer {
 public:
  explicit ProviderContainer(std::vector<Override> overrides = {}, RetryRule defaultRetry = defaultRetryRule);
  ~ProviderContainer();
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;

  // The current value, building the provider first if needed. Rethrows the
  // error of a failed build. Reading does not keep an auto-dispose provider alive.
  template <typename L>
  typename L::Value read(const L& listenable) const {
    return L::convert(readErased(listenable.providerId(), listenable.selection()));
  }

  // Calls `onChange(previous, next)` (or `onChange(next)`) on every change, and
  // once at once with no previous value when `fireImmediately`. A failed build
  // goes to `onError` instead.
  template <typename L, typename F>
  [[nodiscard]] ProviderSubscription listen(const L& listenable, F&& onChange, bool fireImmediately = false,
                                            std::function<void(std::exception_ptr)> onError = {}) {
    return listenErased(listenable.providerId(), listenable.selection(), di::makeChangeFn<L>(std::forward<F>(onChange)),
                        std::move(onError), fireImmediately);
  }

  // Disposes the provider (or every member of a family) and the providers that
  // watch it; those that something listens to are built again at once, the
  // others at their next use.
  template <typename P>
  void invalidate(const P& provider) {
    invalidateErased(di::invalidationTargetOf(provider));
  }

  // Invalidates the provider and reads it again.
  template <typename P>
  typename P::Value refresh(const P& provider) {
    invalidateErased(di::invalidationTargetOf(provider));
    return read(provider);
  }

  // Whether the provider currently holds a build (value or error) in this container.
  template <typename P>
  bool exists(const P& provider) const {
    return existsErased(provider.providerId());
  }

  // Runs every disposal callback, dependents before what they depend on. Also
  // done by the destructor; the container cannot be used afterwards.
  void dispose();
  bool isDisposed() const;

 private:
  std::shared_ptr<const void> readErased(const di::ProviderId& id, const di::Selection& selection) const;
  ProviderSubscription listenErased(const di::ProviderId& id, const di::Selection& selection, di::ChangeFn onChange,
                                    di::ErrorFn onError, bool fireImmediately);
  void invalidateErased(const di::InvalidationTarget& target);
  bool existsErased(const di::ProviderId& id) const;

  std::shared_ptr<di::ContainerCore> core_;
};

}  // namespace talvio
