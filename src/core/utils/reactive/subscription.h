#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace talvio {

namespace detail {
// Something a subscription can stop. Implementations make cancel() idempotent
// and safe to call from inside their own callbacks.
class Cancellable {
 public:
  virtual ~Cancellable() = default;
  virtual void cancel() = 0;
};
}  // namespace detail

// Owns one listening: cancelling it (explicitly, by assigning over it, or by
// destroying it) stops every further callback. Move-only.
class Subscription {
 public:
  Subscription() noexcept = default;
  explicit Subscription(std::shared_ptr<detail::Cancellable> target) noexcept;
  // Runs `onCancel` once, at the first cancellation.
  explicit Subscription(std::function<void()> onCancel);

  Subscription(Subscription&& other) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription();

  void cancel();
  // False once cancelled (or when default-constructed).
  explicit operator bool() const noexcept { return target_ != nullptr; }

 private:
  std::shared_ptr<detail::Cancellable> target_;
};

// Cancels all of its subscriptions together, in the order they were added.
class SubscriptionBag {
 public:
  SubscriptionBag() = default;
  SubscriptionBag(SubscriptionBag&&) noexcept = default;
  SubscriptionBag& operator=(SubscriptionBag&& other) noexcept;
  ~SubscriptionBag();

  void add(Subscription subscription);
  SubscriptionBag& operator+=(Subscription subscription) {
    add(std::move(subscription));
    return *this;
  }
  void cancelAll();
  bool empty() const noexcept { return items_.empty(); }

 private:
  std::vector<Subscription> items_;
};

}  // namespace talvio
