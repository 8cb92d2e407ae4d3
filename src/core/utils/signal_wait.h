#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace talvio {

namespace detail {

// What one emission of a signal carries: its one argument, else a tuple of all.
template <typename Signal>
struct SignalValue;
template <typename C, typename R, typename... Args>
struct SignalValue<R (C::*)(Args...)> {
  using type = std::tuple<std::remove_cvref_t<Args>...>;
};
template <typename C, typename R, typename Arg>
struct SignalValue<R (C::*)(Arg)> {
  using type = std::remove_cvref_t<Arg>;
};

// Shared by the awaiter and every delivery Qt has queued for it. A signal may be
// emitted twice before the first queued delivery runs, and a posted delivery
// still runs after its connection is cut; the second one then meets a waiter
// that is gone and does nothing, instead of resuming a coroutine frame that has
// finished (and been freed) meanwhile.
template <typename Value>
struct SignalWaitState {
  std::coroutine_handle<> waiter;
  std::optional<Value> value;
  QMetaObject::Connection emitted;
  QMetaObject::Connection gone;
  std::unique_ptr<QTimer> timer;

  void cut() {
    QObject::disconnect(emitted);
    QObject::disconnect(gone);
    if (timer) timer->stop();
  }

  // Resumes the waiter once; every later delivery finds none.
  void finish() {
    const auto handle = std::exchange(waiter, {});
    if (!handle) return;
    cut();
    handle.resume();
  }
};

}  // namespace detail

// Awaits one emission of `signal` on `sender` and yields what it carried; nothing
// when `timeout` (if given) passes first or the sender is destroyed meanwhile.
// The resumption is queued, as with QCoro's signal awaiter, but safe: a delivery
// that arrives after the wait ended (a second emission, or one that raced the
// time-out) is dropped. Use it in place of qCoro(sender, &Class::signal).
template <typename T, typename Signal>
class SignalWait {
 public:
  using Value = typename detail::SignalValue<Signal>::type;

  SignalWait(T* sender, Signal signal, std::optional<std::chrono::milliseconds> timeout)
      : sender_(sender), signal_(signal), timeout_(timeout),
        state_(std::make_shared<detail::SignalWaitState<Value>>()) {}
  SignalWait(const SignalWait&) = delete;
  SignalWait& operator=(const SignalWait&) = delete;
  SignalWait& operator=(SignalWait&&) = delete;
  // g++ 12 moves the awaiter of `co_await std::move(wait)` into a temporary: the
  // wait goes with it.
  SignalWait(SignalWait&& other) noexcept
      : sender_(other.sender_), signal_(other.signal_), timeout_(other.timeout_), state_(std::move(other.state_)) {}

  ~SignalWait() {
    if (!state_) return;
    state_->waiter = {};
    state_->cut();
  }

  bool await_ready() const noexcept { return sender_.isNull(); }

  void await_suspend(std::coroutine_handle<> handle) {
    auto state = state_;
    state->waiter = handle;
    state->emitted = QObject::connect(
        sender_.data(), signal_, sender_.data(),
        [state](auto&&... args) {
          if (!state->waiter) return;
          state->value.emplace(std::forward<decltype(args)>(args)...);
          state->finish();
        },
        Qt::QueuedConnection);
    // The sender's destructor is no place to resume in: the end is posted.
    state->gone = QObject::connect(sender_.data(), &QObject::destroyed, [weak = std::weak_ptr(state)] {
      QTimer::singleShot(0, [weak] {
        if (const auto state = weak.lock()) state->finish();
      });
    });
    if (timeout_) {
      state->timer = std::make_unique<QTimer>();
      state->timer->setSingleShot(true);
      // The timer belongs to the state, so the state is alive when it fires.
      QObject::connect(state->timer.get(), &QTimer::timeout, [raw = state.get()] { raw->finish(); });
      state->timer->start(std::max(*timeout_, std::chrono::milliseconds::zero()));
    }
  }

  std::optional<Value> await_resume() { return std::move(state_->value); }

 private:
  QPointer<T> sender_;
  Signal signal_;
  std::optional<std::chrono::milliseconds> timeout_;
  std::shared_ptr<detail::SignalWaitState<Value>> state_;
};

// `auto finishing = awaitSignal(reply, &QNetworkReply::finished);` then
// `co_await std::move(finishing)`: an optional of what the signal carried (empty
// when the sender went first).
template <typename T, typename Signal>
SignalWait<T, Signal> awaitSignal(T* sender, Signal signal) {
  return SignalWait<T, Signal>(sender, signal, std::nullopt);
}

// As above, empty as well when `timeout` passes first.
template <typename T, typename Signal>
SignalWait<T, Signal> awaitSignal(T* sender, Signal signal, std::chrono::milliseconds timeout) {
  return SignalWait<T, Signal>(sender, signal, timeout);
}

}  // namespace talvio
