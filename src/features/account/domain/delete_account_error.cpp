/*
 * Reduces a general AppFailure to the few problems that the delete-account form tells apart, and
 * names them for toString(). Whatever matches none of the tests ends as unknown.
 */
#include "features/account/domain/delete_account_error.h"

namespace talvio {

QString deleteAccountProblemName(DeleteAccountProblem problem) {
  switch (problem) {
    case DeleteAccountProblem::passwordRequired:
      return QStringLiteral("passwordRequired");
    case DeleteAccountProblem::wrongPassword:
      return QStringLiteral("wrongPassword");
    case DeleteAccountProblem::lastOwner:
      return QStringLiteral("lastOwner");
    case DeleteAccountProblem::rateLimited:
      return QStringLiteral("rateLimited");
    case DeleteAccountProblem::network:
      return QStringLiteral("network");
    case DeleteAccountProblem::unknown:
      return QStringLiteral("unknown");
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new problem lacks a name.
  return {};
}

QString DeleteAccountError::toString() const {
  return QStringLiteral("DeleteAccountError(") + deleteAccountProblemName(problem) + QLatin1Char(')');
}

DeleteAccountError DeleteAccountError::of(const AppFailure& failure) {
  // Only the password field with one of these two exact messages counts; other validation failures
  // fall through to the tests below.
  if (const auto* validation = failure.as<AppFailureValidation>(); validation && validation->field == u"password") {
    if (validation->message == u"required") return {DeleteAccountProblem::passwordRequired, std::nullopt};
    if (validation->message == u"incorrect") return {DeleteAccountProblem::wrongPassword, std::nullopt};
  }
  if (const auto* limited = failure.as<AppFailureRateLimited>()) {
    // The one result that carries a wait time.
    return {DeleteAccountProblem::rateLimited, limited->retryAfter};
  }
  // A conflict is taken as lastOwner without looking at its details.
  if (failure.is<AppFailureConflict>()) return {DeleteAccountProblem::lastOwner, std::nullopt};
  if (failure.is<AppFailureNetwork>()) return {DeleteAccountProblem::network, std::nullopt};
  return {DeleteAccountProblem::unknown, std::nullopt};
}

}  // namespace talvio
