/*
 * Broadcasts data, error and done events synchronously to a list of listeners. An event raised
 * while idle goes straight into run(); one raised from a callback waits in queue_ until the same
 * run() drains it. Cancelling during a delivery only marks a listener inactive, and compact()
 * removes it afterwards. The list, the active count and the delivering flag are shared by these
 * paths without a lock, so all calls belong on one thread.
 */
#include "core/utils/reactive/stream_controller.h"

namespace talvio::detail {

void BroadcastListener::cancel() {
  if (!active_) return;
  if (auto core = core_.lock()) {
    core->detach(this);
  } else {
    active_ = false;
    release();
  }
}

Subscription BroadcastCore::attach(std::shared_ptr<BroadcastListener> listener) {
  if (closed_) {
    listener->done();
    return {};
  }
  listener->core_ = weak_from_this();
  listener->active_ = true;
  listeners_.push_back(listener);
  ++activeCount_;
  // Made first, so that a throwing hook still leaves nothing attached.
  Subscription subscription(std::shared_ptr<Cancellable>(std::move(listener)));
  if (activeCount_ == 1 && onListen) {
    auto hook = onListen;  // the hook may replace itself
    hook();
  }
  return subscription;
}

void BroadcastCore::detach(BroadcastListener* listener) {
  listener->active_ = false;
  --activeCount_;
  if (delivering_) {
    // Its callback may be running further up the stack: drop it after the delivery.
    needsCompaction_ = true;
  } else {
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [listener](const auto& entry) { return entry.get() == listener; });
    if (it != listeners_.end()) {
      // Taken out of the list before release(): destroying the callbacks may cancel other
      // listeners and so change listeners_ again.
      auto keep = std::move(*it);
      listeners_.erase(it);
      keep->release();
    }
  }
  if (activeCount_ == 0) lastListenerGone();
}

void BroadcastCore::lastListenerGone() {
  if (onCancel && notifyOnCancel_) {
    auto hook = onCancel;
    hook();
  }
}

void BroadcastCore::deliverData(const void* value) {
  if (closed_) return;
  // The value is only borrowed, which is enough because run() dispatches this event before it
  // returns.
  run(Event{Kind::data, value, nullptr, nullptr});
}

void BroadcastCore::enqueueData(std::shared_ptr<const void> value) {
  if (closed_) return;
  const void* raw = value.get();
  queue_.push_back(Event{Kind::data, raw, std::move(value), nullptr});
}

void BroadcastCore::addError(std::exception_ptr error) {
  if (closed_) return;
  Event event{Kind::error, nullptr, nullptr, std::move(error)};
  if (delivering_) {
    queue_.push_back(std::move(event));
  } else {
    run(event);
  }
}

void BroadcastCore::close(bool notify) {
  if (closed_) return;
  // Set before done goes out, so callbacks can add nothing more; events already queued still
  // arrive ahead of done.
  closed_ = true;
  notifyOnCancel_ = notify;
  Event event{Kind::done, nullptr, nullptr, nullptr};
  if (delivering_) {
    queue_.push_back(std::move(event));
  } else {
    run(event);
  }
}

void BroadcastCore::run(const Event& first) {
  // A callback may drop the last owner (the controller) while we deliver.
  auto keep = shared_from_this();
  delivering_ = true;
  std::exception_ptr failure;
  dispatch(first, failure);
  while (!queue_.empty()) {
    Event next = std::move(queue_.front());
    queue_.pop_front();
    dispatch(next, failure);
  }
  delivering_ = false;
  compact();
  if (failure) std::rethrow_exception(failure);
}

void BroadcastCore::dispatch(const Event& event, std::exception_ptr& failure) {
  // Listeners appended during this loop sit beyond `count` and miss this event.
  const std::size_t count = listeners_.size();
  // Indexed because a callback may attach a listener and reallocate the vector; detach() erases
  // nothing while delivering_ is set, so earlier positions hold.
  for (std::size_t i = 0; i < count; ++i) {
    BroadcastListener* listener = listeners_[i].get();
    if (!listener->active_) continue;
    try {
      switch (event.kind) {
        case Kind::data:
          listener->data(event.value);
          break;
        case Kind::error:
          listener->error(event.error);
          break;
        case Kind::done:
          listener->active_ = false;
          listener->done();
          break;
      }
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (event.kind == Kind::done) {
    // Listeners told done above were not subtracted from activeCount_. With two listeners where
    // the first cancels the second, the count is 1 here and onCancel runs once; at 0, detach() has
    // already run it.
    const bool had = activeCount_ > 0;
    for (auto& listener : listeners_) listener->active_ = false;
    activeCount_ = 0;
    needsCompaction_ = true;
    if (had) lastListenerGone();
  }
}

void BroadcastCore::compact() {
  if (!needsCompaction_) return;
  needsCompaction_ = false;
  std::vector<std::shared_ptr<BroadcastListener>> gone;
  auto it =
      std::stable_partition(listeners_.begin(), listeners_.end(), [](const auto& entry) { return entry->active_; });
  gone.assign(std::make_move_iterator(it), std::make_move_iterator(listeners_.end()));
  listeners_.erase(it, listeners_.end());
  // Released only once listeners_ is consistent again, since dropping callbacks can lead back into
  // detach().
  for (auto& listener : gone) listener->release();
}

}  // namespace talvio::detail
