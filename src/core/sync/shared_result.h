/*
 * Runs a task once and gives its value or exception to each caller of get(), whether they ask
 * before or after it ends. Early callers park in waiters_ until settle() has stored the outcome
 * and wakes them.
 */
#pragma once

#include "core/db/query_executor.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace talvio {

// The outcome of one task that any number of callers may await, now or later.
template <typename T>
class SharedResult : public std::enable_shared_from_this<SharedResult<T>> {
 public:
  static std::shared_ptr<SharedResult> of(QCoro::Task<T> task) {
    auto result = std::shared_ptr<SharedResult>(new SharedResult());
    result->settle(std::move(task));
    return result;
  }
  static std::shared_ptr<SharedResult> ready(T value) {
    auto result = std::shared_ptr<SharedResult>(new SharedResult());
    result->value_.emplace(std::move(value));
    result->done_ = true;
    return result;
  }

  QCoro::Task<T> get() {
    auto keep = this->shared_from_this();
    if (!done_) {
      auto waiter = std::make_shared<detail::PendingCall>();
      waiters_.push_back(waiter);
      co_await waiter->wait();
    }
    if (error_) std::rethrow_exception(error_);
    // Copies rather than moves, so the value is still there for the next caller.
    co_return *value_;
  }

 private:
  SharedResult() = default;

  QCoro::Task<> settle(QCoro::Task<T> task) {
    // of() does not await this coroutine, so it holds the object itself until the task ends.
    auto keep = this->shared_from_this();
    try {
      value_.emplace(co_await std::move(task));
    } catch (...) {
      error_ = std::current_exception();
    }
    // Set before the waiters wake: a woken caller may call get() again at once and must find the
    // outcome.
    done_ = true;
    for (auto& waiter : std::exchange(waiters_, {})) waiter->finish({});
  }

  std::optional<T> value_;
  std::exception_ptr error_;
  bool done_ = false;
  std::vector<std::shared_ptr<detail::PendingCall>> waiters_;
};

}  // namespace talvio
