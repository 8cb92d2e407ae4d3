#pragma once

#include "core/domain/app_failure.h"

#include <QString>

#include <chrono>
#include <map>
#include <optional>
#include <variant>

namespace talvio {

enum class AuthField { name, phone, password, currentPassword, newPassword, confirmPassword };
enum class FieldProblem { required, tooShort, invalid, mismatch, sameAsCurrent, incorrect };

// At most one problem per field; an empty map means the form may be sent.
using FieldProblems = std::map<AuthField, FieldProblem>;

struct AuthFieldErrors {
  FieldProblems fields;
  bool operator==(const AuthFieldErrors&) const = default;
};
struct AuthInvalidCredentials {
  bool operator==(const AuthInvalidCredentials&) const = default;
};
struct AuthNetworkError {
  bool operator==(const AuthNetworkError&) const = default;
};
struct AuthAlreadyRequested {
  bool operator==(const AuthAlreadyRequested&) const = default;
};
struct AuthRequestsClosed {
  bool operator==(const AuthRequestsClosed&) const = default;
};
struct AuthRateLimited {
  std::optional<std::chrono::microseconds> retryAfter;
  bool operator==(const AuthRateLimited&) const = default;
};
struct AuthUnknownError {
  bool operator==(const AuthUnknownError&) const = default;
};

// What went wrong in an auth form: per-field problems or one form-wide failure.
using AuthFormError = std::variant<AuthFieldErrors, AuthInvalidCredentials, AuthNetworkError, AuthAlreadyRequested,
                                   AuthRequestsClosed, AuthRateLimited, AuthUnknownError>;

// "name", "phone", ... and "required", "tooShort", ...
QString authFieldName(AuthField field);
QString fieldProblemName(FieldProblem problem);
// "AuthFieldErrors({phone: required})", "AuthRateLimited(...)" and so on.
QString authFormErrorDebugText(const AuthFormError& error);

// Local checks run before any request. Lengths are UTF-16 code units; passwords
// are never trimmed.
FieldProblems validateSignIn(const QString& phone, const QString& password);
FieldProblems validateRequestAccess(const QString& name, const QString& phone, const QString& password);
FieldProblems validateNewPassword(const QString& newPassword, const QString& confirmation);
FieldProblems validateChangePassword(const QString& currentPassword, const QString& newPassword,
                                     const QString& confirmation);
std::optional<FieldProblem> phoneProblem(const QString& phone);

// A repository failure as a form error.
AuthFormError formErrorFor(const AppFailure& failure);

inline constexpr int kMinPasswordLength = 8;

}  // namespace talvio
