#pragma once

#include "core/utils/reactive/stream.h"

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace talvio {

namespace detail {

class BroadcastCore;

// One listener of a broadcast; the typed part lives in StreamController<T>.
class BroadcastListener : public Cancellable {
 public:
  virtual void data(const void* value) = 0;
  virtual void error(const std::exception_ptr& error) = 0;
  virtual void done() = 0;
  // Drops the callbacks; called only while none of them can be running.
  virtual void release() = 0;
  void cancel() override;

 private:
  friend class BroadcastCore;
  std::weak_ptr<BroadcastCore> core_;
  bool active_ = false;
};

// The untyped broadcast machinery: listener list, event queue, hooks.
//
// Delivery is synchronous. Events raised while a delivery runs (from inside a
// callback) are queued and delivered, in order, once the current event has
// reached every listener, so each listener sees events in the order they were
// raised. A listener added during a delivery does not get the event being
// delivered; a listener cancelled during a delivery gets nothing more.
class BroadcastCore : public std::enable_shared_from_this<BroadcastCore> {
 public:
  Subscription attach(std::shared_ptr<BroadcastListener> listener);

  bool isClosed() const noexcept { return closed_; }
  bool isDelivering() const noexcept { return delivering_; }
  bool hasListener() const noexcept { return activeCount_ > 0; }

  // `value` must stay valid for the call; use enqueueData while delivering.
  void deliverData(const void* value);
  void enqueueData(std::shared_ptr<const void> value);
  void addError(std::exception_ptr error);
  // `notify` false skips the onCancel hook (used while the owner is being destroyed).
  void close(bool notify = true);

  std::function<void()> onListen;
  std::function<void()> onCancel;

 private:
  friend class BroadcastListener;
  enum class Kind { data, error, done };
  struct Event {
    Kind kind;
    const void* value = nullptr;
    std::shared_ptr<const void> owned;
    std::exception_ptr error;
  };

  void run(const Event& first);
  void dispatch(const Event& event, std::exception_ptr& failure);
  void detach(BroadcastListener* listener);
  void compact();
  void lastListenerGone();

  std::vector<std::shared_ptr<BroadcastListener>> listeners_;
  std::deque<Event> queue_;
  std::size_t activeCount_ = 0;
  bool delivering_ = false;
  bool closed_ = false;
  bool notifyOnCancel_ = true;
  bool needsCompaction_ = false;
};

}  // namespace detail

// A broadcast source of values: every listener of stream() at the time of an
// event receives it. Single-threaded. A closed controller ignores further
// events and new listeners get onDone at once. Destroying the controller
// closes it (without running the onCancel hook).
//
// An exception thrown by a listener does not stop the delivery to the others;
// the first one is rethrown from add()/addError()/close() afterwards.
template <typename T>
class StreamController {
 public:
  StreamController() : core_(std::make_shared<detail::BroadcastCore>()) {}
  // Hooks: `onListen` when the first listener arrives, `onCancel` when the last one leaves.
  StreamController(std::function<void()> onListen, std::function<void()> onCancel) : StreamController() {
    core_->onListen = std::move(onListen);
    core_->onCancel = std::move(onCancel);
  }
  StreamController(StreamController&&) noexcept = default;
  StreamController& operator=(StreamController&& other) noexcept {
    if (this != &other) {
      shutDown();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  StreamController(const StreamController&) = delete;
  StreamController& operator=(const StreamController&) = delete;
  ~StreamController() { shutDown(); }

  void add(const T& value) {
    if (core_->isClosed()) return;
    if (core_->isDelivering()) {
      core_->enqueueData(std::make_shared<const T>(value));
    } else {
      core_->deliverData(&value);
    }
  }
  void add(T&& value) {
    if (core_->isClosed()) return;
    if (core_->isDelivering()) {
      core_->enqueueData(std::make_shared<const T>(std::move(value)));
    } else {
      core_->deliverData(&value);
    }
  }
  void addError(std::exception_ptr error) { core_->addError(std::move(error)); }
  void close() { core_->close(); }

  bool isClosed() const noexcept { return core_->isClosed(); }
  bool hasListener() const noexcept { return core_->hasListener(); }

  // Stays usable after the controller is gone: a late listener just gets onDone.
  Stream<T> stream() const {
    return Stream<T>(
        [core = core_](Listener<T> listener) { return core->attach(std::make_shared<Node>(std::move(listener))); });
  }

 private:
  class Node final : public detail::BroadcastListener {
   public:
    explicit Node(Listener<T> listener) : listener_(std::move(listener)) {}
    void data(const void* value) override { listener_.onData(*static_cast<const T*>(value)); }
    void error(const std::exception_ptr& error) override { listener_.onError(error); }
    void done() override { listener_.onDone(); }
    void release() override { listener_ = {}; }

   private:
    Listener<T> listener_;
  };

  void shutDown() {
    if (!core_) return;
    core_->onListen = nullptr;
    core_->onCancel = nullptr;
    try {
      core_->close(false);
    } catch (...) {
      // A listener's exception cannot leave a destructor; the others were still told.
    }
  }

  std::shared_ptr<detail::BroadcastCore> core_;
};

}  // namespace talvio
