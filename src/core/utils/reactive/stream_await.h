#pragma once

#include "core/utils/reactive/stream.h"

#include <QCoroTask>

#include <coroutine>
#include <functional>
#include <optional>
#include <stdexcept>

namespace talvio {

// Thrown when a stream ends before it gave the awaited value.
class StreamEndedError : public std::runtime_error {
 public:
  StreamEndedError();
};

namespace detail {

// The untyped half of awaiting a stream: subscription and resumption.
class StreamAwaitCore {
 public:
  // Takes the subscription made in await_suspend; false when the result came
  // during listen() already, so the coroutine must not suspend.
  bool suspend(std::coroutine_handle<> handle, Subscription subscription);
  bool isFinished() const noexcept { return finished_; }
  void succeed();
  void fail(std::exception_ptr error);
  void failEnded();
  void rethrowIfFailed() const;

 private:
  void finish();

  std::coroutine_handle<> handle_;
  Subscription subscription_;
  std::exception_ptr error_;
  bool finished_ = false;
  bool suspended_ = false;
};

template <typename T>
class FirstMatchAwaiter {
 public:
  FirstMatchAwaiter(Stream<T> stream, std::function<bool(const T&)> predicate)
      : stream_(std::move(stream)), predicate_(std::move(predicate)) {}
  // Moved only before await_suspend, when no callback refers to it yet.
  FirstMatchAwaiter(FirstMatchAwaiter&&) noexcept = default;
  FirstMatchAwaiter& operator=(FirstMatchAwaiter&&) = delete;

  bool await_ready() const noexcept { return false; }

  bool await_suspend(std::coroutine_handle<> handle) {
    // The awaiter lives in the coroutine frame until it resumes, so `this` outlives the listening.
    Subscription subscription = stream_.listen(
        [this](const T& value) {
          if (core_.isFinished()) return;
          bool hit = false;
          try {
            hit = !predicate_ || predicate_(value);
          } catch (...) {
            core_.fail(std::current_exception());
            return;
          }
          if (!hit) return;
          value_.emplace(value);
          core_.succeed();  // may resume the coroutine: nothing may follow
        },
        [this](std::exception_ptr error) { core_.fail(std::move(error)); }, [this] { core_.failEnded(); });
    return core_.suspend(handle, std::move(subscription));
  }

  T await_resume() {
    core_.rethrowIfFailed();
    return std::move(*value_);
  }

 private:
  Stream<T> stream_;
  std::function<bool(const T&)> predicate_;
  std::optional<T> value_;
  StreamAwaitCore core_;
};

}  // namespace detail

// The first value of `stream` for which `predicate` holds. Throws the stream's
// first error, or StreamEndedError when it ends without such a value. The
// coroutine resumes inside the delivery of that value.
template <typename T, typename Predicate>
QCoro::Task<T> firstWhere(Stream<T> stream, Predicate predicate) {
  co_return co_await detail::FirstMatchAwaiter<T>(std::move(stream),
                                                  std::function<bool(const T&)>(std::move(predicate)));
}

// The first value of `stream`; throws like firstWhere.
template <typename T>
QCoro::Task<T> firstOf(Stream<T> stream) {
  co_return co_await detail::FirstMatchAwaiter<T>(std::move(stream), {});
}

}  // namespace talvio
