#pragma once

#include "core/network/api_error.h"
#include "features/auth/domain/sign_in_outcome.h"

#include <functional>
#include <optional>
#include <vector>

namespace talvio {

// One refused sign-in answer that is an outcome rather than a failure.
struct SignInErrorRule {
  SignInOutcome outcome;
  std::function<bool(const ApiError&)> matches;
  // Derives a more exact outcome from the error; only the device limit has one.
  std::function<std::optional<SignInOutcome>(const ApiError&)> readLimit;

  SignInOutcome outcomeFor(const ApiError& error) const;
};

bool isDeviceLimit(const ApiError& error);
bool isDeactivated(const ApiError& error);
bool isSuspended(const ApiError& error);
bool isWrongPassword(const ApiError& error);
// A wait asked for ("SIGN_IN_LOCKED" or a retry-after).
bool isLockedOut(const ApiError& error);
std::optional<SignInOutcome> deviceLimitOf(const ApiError& error);

// In order: device limit, deactivated, suspended, wrong password.
const std::vector<SignInErrorRule>& signInErrorRules();

// The outcome of the first matching rule, or none.
std::optional<SignInOutcome> signInOutcomeFor(const ApiError& error);

}  // namespace talvio
