#pragma once

#include "core/utils/wait_for.h"

#include <chrono>

namespace talvio {

// Waits for a task in a test: its value, its error rethrown, or a failure after `limit`.
template <typename T>
T resultOf(QCoro::Task<T>& task, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  return waitForTask(std::move(task), limit);
}

template <typename T>
T resultOf(QCoro::Task<T>&& task, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  return waitForTask(std::move(task), limit);
}

}  // namespace talvio
