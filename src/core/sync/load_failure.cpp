/*
 * Decides whether a failed load is retried and whether its failure is shown.
 */
#include "core/sync/load_failure.h"

#include "core/di/retry.h"
#include "core/domain/app_failure.h"

namespace talvio {

std::optional<std::chrono::milliseconds> retryUnlessBackendFailed(int retryCount, std::exception_ptr error) {
  try {
    // Rethrown only to learn its type; a null error goes straight to the default rule.
    if (error) std::rethrow_exception(error);
  } catch (const AppFailure&) {
    return std::nullopt;
  } catch (...) {
  }
  return defaultRetryRule(retryCount, error);
}

bool LoadFailure::showsLoadFailure(bool hasValue, bool hasError, bool isLoading, bool isRetrying) {
  if (hasValue) return false;
  // An error with isLoading true and isRetrying false gives false: a reload that is no automatic
  // retry hides the failure.
  if (hasError) return !isLoading || isRetrying;
  return false;
}

}  // namespace talvio
