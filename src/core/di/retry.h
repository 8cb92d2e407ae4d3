#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace talvio {

// Decides whether a failed build is tried again: given the retries done so far
// and the error, returns the delay before the next attempt, or nothing to stay
// in the error state until something invalidates the provider.
using RetryRule = std::function<std::optional<std::chrono::milliseconds>(int retryCount, std::exception_ptr error)>;

// The container's rule for providers that declare none: at most 10 retries,
// 200 ms doubling with each retry up to 6.4 s. Errors that mark a programming
// fault (std::logic_error and its kin, bad casts and bad accesses) are never
// retried, since trying again cannot fix them.
std::optional<std::chrono::milliseconds> defaultRetryRule(int retryCount, std::exception_ptr error);

// A rule that never retries.
std::optional<std::chrono::milliseconds> noRetry(int retryCount, std::exception_ptr error);

// True for errors that signal a programming fault rather than a failed operation.
bool isProgrammingFault(std::exception_ptr error);

}  // namespace talvio
