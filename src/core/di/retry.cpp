/*
 * Decides whether a failed build is tried again and after what delay. The default rule checks the
 * retry count, then the kind of error, and only then works out the delay.
 */
#include "core/di/retry.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <variant>

namespace talvio {

namespace {
constexpr int kMaxRetries = 10;
constexpr std::chrono::milliseconds kFirstDelay{200};
constexpr std::chrono::milliseconds kMaxDelay{6400};
}  // namespace

bool isProgrammingFault(std::exception_ptr error) {
  // std::rethrow_exception() requires a non-null pointer, so null is answered first, as no fault.
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const std::logic_error&) {
    return true;
  } catch (const std::bad_cast&) {  // also std::bad_any_cast
    return true;
  } catch (const std::bad_typeid&) {
    return true;
  } catch (const std::bad_variant_access&) {
    return true;
  } catch (const std::bad_optional_access&) {
    return true;
  } catch (const std::bad_function_call&) {
    return true;
  } catch (const std::bad_weak_ptr&) {
    return true;
  } catch (...) {
    return false;
  }
}

std::optional<std::chrono::milliseconds> defaultRetryRule(int retryCount, std::exception_ptr error) {
  if (retryCount < 0 || retryCount >= kMaxRetries) return std::nullopt;
  if (isProgrammingFault(error)) return std::nullopt;
  auto delay = kFirstDelay;
  // Count 0 gives 200 ms, 3 gives 1600 ms and 5 gives 6400 ms; counts 6 to 9 stay there, as the
  // loop ends at the cap.
  for (int i = 0; i < retryCount && delay < kMaxDelay; ++i) delay *= 2;
  return std::min(delay, kMaxDelay);
}

std::optional<std::chrono::milliseconds> noRetry(int, std::exception_ptr) { return std::nullopt; }

}  // namespace talvio
