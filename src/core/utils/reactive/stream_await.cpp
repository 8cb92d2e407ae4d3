/*
 * Turns a stream's callbacks into the resumption of one coroutine: the first outcome, value or
 * error, ends the listening, and later ones are ignored.
 */
#include "core/utils/reactive/stream_await.h"

namespace talvio {

StreamEndedError::StreamEndedError() : std::runtime_error("the stream ended before the awaited value") {}

namespace detail {

bool StreamAwaitCore::suspend(std::coroutine_handle<> handle, Subscription subscription) {
  if (finished_) {
    subscription.cancel();
    return false;
  }
  handle_ = handle;
  subscription_ = std::move(subscription);
  suspended_ = true;
  return true;
}

void StreamAwaitCore::succeed() { finish(); }

void StreamAwaitCore::fail(std::exception_ptr error) {
  if (finished_) return;
  error_ = std::move(error);
  finish();
}

void StreamAwaitCore::failEnded() { fail(std::make_exception_ptr(StreamEndedError())); }

void StreamAwaitCore::rethrowIfFailed() const {
  if (error_) std::rethrow_exception(error_);
}

void StreamAwaitCore::finish() {
  if (finished_) return;
  finished_ = true;
  Subscription subscription = std::move(subscription_);
  subscription.cancel();
  // Resuming may destroy this object (it lives in the coroutine frame).
  if (suspended_) handle_.resume();
}

}  // namespace detail
}  // namespace talvio
