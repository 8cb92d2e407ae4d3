#pragma once

#include "core/di/value_ops.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace talvio {

namespace di {

// The untyped state behind AsyncValue<T>; the container works on this form.
struct AsyncState {
  std::shared_ptr<const void> data;  // a T, or null while there is none
  std::exception_ptr error;
  bool loading = true;
  bool retrying = false;
};

// Same flags, same error object, and data equal by `dataEquals` (by identity without it).
bool asyncStatesEqual(const AsyncState& a, const AsyncState& b, EqualsFn dataEquals);

[[noreturn]] void throwNoAsyncValue();

}  // namespace di

// The value of an asynchronous provider: loading, data or error. The three are
// not exclusive: data loaded once is kept while the provider reloads and after
// a later failure, and an error is kept while a retry or refresh loads again.
template <typename T>
class AsyncValue {
 public:
  using ValueType = T;

  // Loading, with nothing loaded yet.
  AsyncValue() = default;
  explicit AsyncValue(di::AsyncState state) : state_(std::move(state)) {}

  static AsyncValue loading() { return AsyncValue(); }
  static AsyncValue data(T value) {
    return AsyncValue(di::AsyncState{std::make_shared<const T>(std::move(value)), nullptr, false, false});
  }
  static AsyncValue error(std::exception_ptr error) {
    return AsyncValue(di::AsyncState{nullptr, std::move(error), false, false});
  }

  bool isLoading() const { return state_.loading; }
  // Loading because the container retries a failed load on its own.
  bool isRetrying() const { return state_.loading && state_.retrying; }
  bool hasValue() const { return state_.data != nullptr; }
  bool hasError() const { return state_.error != nullptr; }

  // The data; without any, rethrows the error or, while loading, throws std::logic_error.
  const T& value() const {
    if (state_.data) return *static_cast<const T*>(state_.data.get());
    if (state_.error) std::rethrow_exception(state_.error);
    di::throwNoAsyncValue();
  }
  const T* valueOrNull() const { return static_cast<const T*>(state_.data.get()); }
  std::exception_ptr error() const { return state_.error; }

  // This value marked as loading again, keeping its data and error.
  AsyncValue asLoading(bool retrying = false) const {
    di::AsyncState next = state_;
    next.loading = true;
    next.retrying = retrying;
    return AsyncValue(std::move(next));
  }
  // `error` in place of this value, keeping the data loaded before.
  AsyncValue withError(std::exception_ptr error) const {
    return AsyncValue(di::AsyncState{state_.data, std::move(error), false, false});
  }

  // The same state with the data passed through `f`; loading and errors pass through.
  template <typename F>
  auto whenData(F&& f) const -> AsyncValue<std::decay_t<std::invoke_result_t<F&, const T&>>> {
    using R = std::decay_t<std::invoke_result_t<F&, const T&>>;
    di::AsyncState next = state_;
    if (state_.data) next.data = std::make_shared<const R>(f(*static_cast<const T*>(state_.data.get())));
    return AsyncValue<R>(std::move(next));
  }

  const di::AsyncState& state() const { return state_; }

  friend bool operator==(const AsyncValue& a, const AsyncValue& b) {
    return di::asyncStatesEqual(a.state_, b.state_, di::equalsFor<T>());
  }

 private:
  di::AsyncState state_;
};

// Awaits `task` and captures its outcome, so that an AsyncNotifier can write
// `setState(co_await asyncGuard(load()))` without a try block.
template <typename T>
QCoro::Task<AsyncValue<T>> asyncGuard(QCoro::Task<T> task) {
  try {
    co_return AsyncValue<T>::data(co_await std::move(task));
  } catch (...) {
    co_return AsyncValue<T>::error(std::current_exception());
  }
}

}  // namespace talvio
