#pragma once

#include "core/domain/app_failure.h"

#include <QString>

#include <chrono>
#include <optional>

namespace talvio {

enum class DeleteAccountProblem { passwordRequired, wrongPassword, lastOwner, rateLimited, network, unknown };

// "passwordRequired", "wrongPassword", ...
QString deleteAccountProblemName(DeleteAccountProblem problem);

// What the delete-account form shows after a failed attempt.
struct DeleteAccountError {
  DeleteAccountProblem problem = DeleteAccountProblem::unknown;
  // Only for rateLimited.
  std::optional<std::chrono::microseconds> retryAfter;

  bool operator==(const DeleteAccountError&) const = default;
  // "DeleteAccountError(wrongPassword)"
  QString toString() const;

  static DeleteAccountError of(const AppFailure& failure);
};

}  // namespace talvio
