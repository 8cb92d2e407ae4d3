#pragma once

#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/clock.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace talvio {

// Tells whether the lifetime it came from is still running. Copies are cheap
// and safe to keep after the owner is gone: they then answer false.
class LifetimeGuard {
 public:
  LifetimeGuard() = default;
  explicit operator bool() const noexcept { return !token_.expired(); }

 private:
  friend class Lifetime;
  explicit LifetimeGuard(std::weak_ptr<const int> token) : token_(std::move(token)) {}
  std::weak_ptr<const int> token_;
};

// Everything that can call back into one owner after it could be gone: the
// subscriptions and timers it holds, and the answers of the tasks it starts.
// The owner keeps one Lifetime as its last member, so it ends first; ending
// it stops every callback it holds and turns its guards false.
//
//   lifetime_ += container_.listen(provider, [this](const T&) { redraw(); });
//   lifetime_.every(1s, [this] { tick(); });
//   lifetime_.run(repository->save(draft), [this](Result<void> saved) { show(saved); });
class Lifetime {
 public:
  Lifetime();
  ~Lifetime();
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  // Keeps `held` until the lifetime ends: anything whose destruction stops its
  // callbacks (a Subscription, a ProviderSubscription, a timer handle).
  template <typename T>
  void own(T held) {
    held_.push_back(std::make_shared<std::decay_t<T>>(std::move(held)));
  }
  template <typename T>
  Lifetime& operator+=(T held) {
    own(std::move(held));
    return *this;
  }

  // Timers on the application clock (a fake clock in tests), ended with the lifetime.
  void after(std::chrono::milliseconds delay, std::function<void()> fire);
  void every(std::chrono::milliseconds interval, std::function<void()> fire);

  // Runs `task` now and hands its value to `then` only if the lifetime is still
  // running when it ends. An error that escapes either goes where spawn() sends it.
  template <typename T, typename F>
  void run(QCoro::Task<T> task, F then) {
    spawn(deliver<T, F>(guard(), std::move(task), std::move(then)));
  }

  // `f` made safe to call at any time: it does nothing once the lifetime has ended.
  template <typename F>
  auto bind(F f) const {
    return [alive = guard(), f = std::move(f)](auto&&... args) mutable {
      if (alive) f(std::forward<decltype(args)>(args)...);
    };
  }

  // True while this lifetime runs. A coroutine of the owner takes one before
  // its first co_await and returns, touching nothing, once it reads false.
  LifetimeGuard guard() const { return LifetimeGuard(token_); }

  // Ends everything held and every guard given so far, and starts again: for
  // owners that are built again (a provider's notifier) or reset their state.
  void renew();
  // Ends it before its owner's destructor takes other members apart.
  void end();

 private:
  template <typename T, typename F>
  static QCoro::Task<> deliver(LifetimeGuard alive, QCoro::Task<T> task, F then) {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      if (alive) then();
    } else {
      T answer = co_await std::move(task);
      if (alive) then(std::move(answer));
    }
  }

  void startTimer(std::chrono::milliseconds delay, std::function<void()> fire, bool repeating);

  std::shared_ptr<const int> token_;
  std::vector<std::shared_ptr<void>> held_;
  std::vector<std::unique_ptr<TimerHandle>> timers_;
};

}  // namespace talvio
