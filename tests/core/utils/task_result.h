#pragma once

// QCoro 0.8's waitFor() never returns when the task throws, so the tests
// await tasks through this helper instead.

#include <QCoroTask>
#include <QTest>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace talvio {

namespace detail {
template <typename T>
struct TaskOutcome {
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
  std::exception_ptr error;
  bool done = false;
};

template <typename T>
QCoro::Task<> captureOutcome(QCoro::Task<T>& task, TaskOutcome<T>& outcome) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
    } else {
      outcome.value.emplace(co_await task);
    }
  } catch (...) {
    outcome.error = std::current_exception();
  }
  outcome.done = true;
}
}  // namespace detail

// Runs the event loop until `task` finishes; returns its value or rethrows its exception.
template <typename T>
T resultOf(QCoro::Task<T>& task, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  detail::TaskOutcome<T> outcome;
  auto capture = detail::captureOutcome(task, outcome);
  if (!outcome.done && !QTest::qWaitFor([&] { return outcome.done; }, static_cast<int>(timeout.count()))) {
    throw std::runtime_error("the task did not finish in time");
  }
  if (outcome.error) std::rethrow_exception(outcome.error);
  if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

template <typename T>
T resultOf(QCoro::Task<T>&& task, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  return resultOf(task, timeout);
}

}  // namespace talvio
