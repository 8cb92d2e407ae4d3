#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace talvio {

namespace detail {

// Shared between the waiter and the running task: a task that outlives its
// waiter (the time limit passed) still finishes into live memory, and quits
// no loop once the waiter has gone.
template <typename T>
struct Settled {
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
  std::exception_ptr error;
  bool done = false;
  QEventLoop* loop = nullptr;
};

template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Settled<T>> outcome) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
    } else {
      outcome->value.emplace(co_await std::move(task));
    }
  } catch (...) {
    outcome->error = std::current_exception();
  }
  outcome->done = true;
  if (outcome->loop) outcome->loop->quit();
}

}  // namespace detail

// Runs a nested event loop until `task` ends and returns its value or rethrows
// its error (QCoro::waitFor never returns when the task throws). With a time
// limit, a task still running when it passes makes this throw std::runtime_error;
// the task runs on and its end is dropped.
template <typename T>
T waitForTask(QCoro::Task<T> task, std::optional<std::chrono::milliseconds> limit = std::nullopt) {
  auto outcome = std::make_shared<detail::Settled<T>>();
  auto running = detail::settle(std::move(task), outcome);
  if (!outcome->done) {
    QEventLoop loop;
    outcome->loop = &loop;
    if (limit) QTimer::singleShot(*limit, &loop, &QEventLoop::quit);
    loop.exec();
    outcome->loop = nullptr;
  }
  if (!outcome->done) throw std::runtime_error("the task did not finish in time");
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}

}  // namespace talvio
