#pragma once

#include "core/di/async_value.h"

#include <chrono>
#include <exception>
#include <optional>

namespace talvio {

// The retry rule of providers that load from the backend: a backend failure
// (AppFailure) stays until something refreshes it; any other error is retried
// on the container's default schedule.
std::optional<std::chrono::milliseconds> retryUnlessBackendFailed(int retryCount, std::exception_ptr error);

struct LoadFailure {
  // Whether a screen shows its load failure instead of its content or a
  // spinner: data always wins, and an automatic retry keeps the failure shown.
  template <typename T>
  static bool showsLoadFailure(const AsyncValue<T>& value) {
    return showsLoadFailure(value.hasValue(), value.hasError(), value.isLoading(), value.isRetrying());
  }

  static bool showsLoadFailure(bool hasValue, bool hasError, bool isLoading, bool isRetrying);
};

}  // namespace talvio
