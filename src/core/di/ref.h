#pragma once

#include "core/di/provider_base.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace talvio {

namespace di {

struct RefState;

// What invalidate() and refresh() aim at: one provider, or every member of a family.
struct InvalidationTarget {
  const ProviderId* provider = nullptr;
  const void* family = nullptr;
};

template <typename P>
InvalidationTarget invalidationTargetOf(const P& p) {
  if constexpr (requires { p.providerId(); }) {
    return InvalidationTarget{&p.providerId(), nullptr};
  } else {
    return InvalidationTarget{nullptr, p.familyId()};
  }
}

// Adapts a typed listener, called as f(previous, next) with previous a
// std::optional (empty for the first call), or as f(next).
template <typename L, typename F>
ChangeFn makeChangeFn(F&& f) {
  using V = typename L::Value;
  using Fn = std::decay_t<F>;
  static_assert(std::is_invocable_v<Fn&, const std::optional<V>&, const V&> || std::is_invocable_v<Fn&, const V&>,
                "a listener takes (const std::optional<V>& previous, const V& next) or (const V& next)");
  return [fn = Fn(std::forward<F>(f))](const std::shared_ptr<const void>* previous,
                                       const std::shared_ptr<const void>& next) mutable {
    if constexpr (std::is_invocable_v<Fn&, const std::optional<V>&, const V&>) {
      std::optional<V> prev;
      if (previous) prev.emplace(L::convert(*previous));
      fn(prev, L::convert(next));
    } else {
      fn(L::convert(next));
    }
  };
}

}  // namespace di

// The handle that a provider's build receives: it reads and watches other
// providers, listens to them and registers cleanup. It belongs to one build:
// once that build is disposed (before a rebuild, on invalidation, on disposal)
// every operation but mounted() and onDispose() throws std::logic_error.
// Callbacks that outlive the build should capture a copy of the Ref (copies
// share the build), not a reference to it.
class Ref {
 public:
  Ref() = default;

  // The current value; this provider is built again when it changes. After a
  // failed build of `listenable` this rethrows its error.
  template <typename L>
  typename L::Value watch(const L& listenable) const {
    return L::convert(watchErased(listenable.providerId(), listenable.selection()));
  }

  // The current value, without a dependency: for seed values at build time and
  // for callbacks that run later. Rethrows the error of a failed build.
  template <typename L>
  typename L::Value read(const L& listenable) const {
    return L::convert(readErased(listenable.providerId(), listenable.selection()));
  }

  // Calls `onChange(previous, next)` (or `onChange(next)`) on every change of
  // `listenable`, first once right after this build when `fireImmediately`.
  // Ends when this build is disposed; does not rebuild this provider.
  template <typename L, typename F>
  void listen(const L& listenable, F&& onChange, bool fireImmediately = false,
              std::function<void(std::exception_ptr)> onError = {}) const {
    listenErased(listenable.providerId(), listenable.selection(), di::makeChangeFn<L>(std::forward<F>(onChange)),
                 std::move(onError), fireImmediately);
  }

  // Runs `callback` when this build is disposed; callbacks run in the order
  // they were registered. On a build already disposed it runs at once.
  void onDispose(std::function<void()> callback) const;

  // Disposes the provider (or every member of a family); it is built again at its next use.
  template <typename P>
  void invalidate(const P& provider) const {
    invalidateErased(di::invalidationTargetOf(provider));
  }
  // Disposes this provider's build from outside the build (a timer, a callback).
  void invalidateSelf() const;

  // Invalidates the provider and reads it again.
  template <typename P>
  typename P::Value refresh(const P& provider) const {
    invalidateErased(di::invalidationTargetOf(provider));
    return read(provider);
  }

  // Keeps an auto-dispose provider alive while unused, until this build is disposed.
  void keepAlive() const;

  // False once this build has been disposed.
  bool mounted() const;
  // The text form of the provider being built.
  QString providerName() const;

  explicit Ref(std::shared_ptr<di::RefState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<const void> watchErased(const di::ProviderId& id, const di::Selection& selection) const;
  std::shared_ptr<const void> readErased(const di::ProviderId& id, const di::Selection& selection) const;
  void listenErased(const di::ProviderId& id, const di::Selection& selection, di::ChangeFn onChange,
                    di::ErrorFn onError, bool fireImmediately) const;
  void invalidateErased(const di::InvalidationTarget& target) const;

  std::shared_ptr<di::RefState> state_;
};

}  // namespace talvio
