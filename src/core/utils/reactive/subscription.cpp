/*
 * Implements the move-only handle that ends a listening, and the bag that ends several. Both empty
 * their own state before calling out, so a callback that reaches the same handle or bag again does
 * not repeat the cancellation.
 */
#include "core/utils/reactive/subscription.h"

namespace talvio {

namespace {
class CallbackCancellable final : public detail::Cancellable {
 public:
  explicit CallbackCancellable(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}
  void cancel() override {
    // Moved out first so that a callback cancelling again finds nothing to run.
    auto run = std::move(onCancel_);
    onCancel_ = nullptr;
    if (run) run();
  }

 private:
  std::function<void()> onCancel_;
};
}  // namespace

Subscription::Subscription(std::shared_ptr<detail::Cancellable> target) noexcept : target_(std::move(target)) {}

// An empty function gives a null target, so the handle tests false and a bag will not store it.
Subscription::Subscription(std::function<void()> onCancel)
    : target_(onCancel ? std::make_shared<CallbackCancellable>(std::move(onCancel)) : nullptr) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    // The old listening ends before the new target is taken over, so its cancel code runs while
    // this handle is already empty.
    cancel();
    target_ = std::move(other.target_);
  }
  return *this;
}

Subscription::~Subscription() { cancel(); }

void Subscription::cancel() {
  // Cleared before cancelling: the target may run code that touches this handle.
  if (auto target = std::move(target_)) target->cancel();
}

SubscriptionBag& SubscriptionBag::operator=(SubscriptionBag&& other) noexcept {
  if (this != &other) {
    cancelAll();
    items_ = std::move(other.items_);
  }
  return *this;
}

SubscriptionBag::~SubscriptionBag() { cancelAll(); }

void SubscriptionBag::add(Subscription subscription) {
  if (subscription) items_.push_back(std::move(subscription));
}

void SubscriptionBag::cancelAll() {
  // Iterates over a local vector, so a callback may add to the bag; what it adds stays there
  // uncancelled.
  auto items = std::move(items_);
  items_.clear();
  for (auto& item : items) item.cancel();
}

}  // namespace talvio
