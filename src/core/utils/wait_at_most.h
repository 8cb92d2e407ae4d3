#pragma once

#include "core/utils/clock.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace talvio {

// Waits for `task` for at most `limit`. Returns true when it finished in time
// (rethrowing its error), false when the limit passed first; the task then keeps
// running and an error it raises later goes to the uncaught-error handler.
QCoro::Task<bool> waitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit, Clock& clock = Clock::current());

// The value of `task` when it arrives within `limit`, else nothing (the task
// keeps running as with waitAtMost). The task's error is rethrown.
template <typename T>
QCoro::Task<std::optional<T>> valueWithin(QCoro::Task<T> task, std::chrono::milliseconds limit,
                                          Clock& clock = Clock::current()) {
  auto out = std::make_shared<std::optional<T>>();
  auto keep = [](QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<> {
    out->emplace(co_await std::move(task));
  };
  // Built outside the co_await: its temporaries must not live across the suspension.
  auto kept = keep(std::move(task), out);
  auto racing = waitAtMost(std::move(kept), limit, clock);
  const bool inTime = co_await std::move(racing);
  if (!inTime) co_return std::nullopt;
  co_return std::move(*out);
}

}  // namespace talvio
