#pragma once

#include "core/utils/reactive/stream_controller.h"

#include <cstdint>
#include <memory>

namespace talvio {

// Observable state: a current value plus the stream of its changes. set()
// emits only when the new value differs (operator==) from the current one.
// Destroying (or closing) it ends every watch and changes stream.
template <typename T>
class ValueStream {
 public:
  explicit ValueStream(T initial = T{}) : state_(std::make_shared<State>(std::move(initial))) {}
  ValueStream(ValueStream&&) noexcept = default;
  ValueStream& operator=(ValueStream&& other) noexcept {
    if (this != &other) {
      endQuietly();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ValueStream(const ValueStream&) = delete;
  ValueStream& operator=(const ValueStream&) = delete;
  // Streams handed out may outlive this object, so the end is sent explicitly.
  ~ValueStream() { endQuietly(); }

  const T& value() const noexcept { return *state_->value; }

  // Returns whether the value changed. A closed ValueStream still takes the value.
  bool set(T value) {
    if (*state_->value == value) return false;
    state_->value = std::make_shared<const T>(std::move(value));
    ++state_->version;
    state_->changes.add(Change{state_->version, state_->value});
    return true;
  }

  // The current value at listen time first, then every later change.
  Stream<T> watch() const { return streamFrom(state_, true); }
  // Only the changes after listen time.
  Stream<T> changes() const { return streamFrom(state_, false); }

  void close() { state_->changes.close(); }
  bool isClosed() const noexcept { return state_->changes.isClosed(); }
  bool hasListener() const noexcept { return state_->changes.hasListener(); }

 private:
  struct Change {
    std::uint64_t version;
    std::shared_ptr<const T> value;
  };
  struct State {
    explicit State(T initial) : value(std::make_shared<const T>(std::move(initial))) {}
    std::shared_ptr<const T> value;
    std::uint64_t version = 0;
    StreamController<Change> changes;
  };

  static Stream<T> streamFrom(std::shared_ptr<State> state, bool withCurrent) {
    return Stream<T>([state = std::move(state), withCurrent](Listener<T> out) {
      const auto current = state->value;
      if (state->changes.isClosed()) {
        if (withCurrent) out.onData(*current);
        out.onDone();
        return Subscription();
      }
      // A change raised inside a running delivery may still be queued; the
      // version keeps this listener from seeing it (or an older one) again.
      const std::uint64_t seen = state->version;
      auto onData = out.onData;
      Subscription subscription = state->changes.stream().listen(
          [seen, onData](const Change& change) {
            if (change.version > seen) onData(*change.value);
          },
          std::move(out.onError), std::move(out.onDone));
      // Subscribed first, so a set() made by the listener right now is not missed.
      if (withCurrent) out.onData(*current);
      return subscription;
    });
  }

  void endQuietly() noexcept {
    if (!state_) return;
    try {
      state_->changes.close();
    } catch (...) {
      // A listener's exception cannot leave a destructor.
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace talvio
