/*
 * Checks auth forms locally and translates repository failures into the same error types, so a
 * form can show both alike. The validators return a map from field to problem, empty when nothing
 * is wrong, and share the phone check and the minimum password length. formErrorFor covers what
 * comes back after sending, and the name functions serve the debug text.
 */
#include "features/auth/domain/auth_form_error.h"

#include "core/domain/phone_number.h"

#include <QStringList>

namespace talvio {

QString authFieldName(AuthField field) {
  switch (field) {
    case AuthField::name:
      return QStringLiteral("name");
    case AuthField::phone:
      return QStringLiteral("phone");
    case AuthField::password:
      return QStringLiteral("password");
    case AuthField::currentPassword:
      return QStringLiteral("currentPassword");
    case AuthField::newPassword:
      return QStringLiteral("newPassword");
    case AuthField::confirmPassword:
      return QStringLiteral("confirmPassword");
  }
  return {};
}

QString fieldProblemName(FieldProblem problem) {
  switch (problem) {
    case FieldProblem::required:
      return QStringLiteral("required");
    case FieldProblem::tooShort:
      return QStringLiteral("tooShort");
    case FieldProblem::invalid:
      return QStringLiteral("invalid");
    case FieldProblem::mismatch:
      return QStringLiteral("mismatch");
    case FieldProblem::sameAsCurrent:
      return QStringLiteral("sameAsCurrent");
    case FieldProblem::incorrect:
      return QStringLiteral("incorrect");
  }
  return {};
}

QString authFormErrorDebugText(const AuthFormError& error) {
  if (const auto* fields = std::get_if<AuthFieldErrors>(&error)) {
    QStringList entries;
    // The map iterates in the order of the AuthField enum, so the text is the same whatever order
    // the problems were added in.
    for (const auto& [field, problem] : fields->fields) {
      entries.append(authFieldName(field) + QStringLiteral(": ") + fieldProblemName(problem));
    }
    return QStringLiteral("AuthFieldErrors({") + entries.join(QStringLiteral(", ")) + QStringLiteral("})");
  }
  // A wait of 30 seconds prints as "AuthRateLimited(30000000us)", and an unknown wait as
  // "AuthRateLimited(null)".
  if (const auto* limited = std::get_if<AuthRateLimited>(&error)) {
    return QStringLiteral("AuthRateLimited(") +
           (limited->retryAfter ? QString::number(limited->retryAfter->count()) + QStringLiteral("us")
                                : QStringLiteral("null")) +
           ')';
  }
  if (std::holds_alternative<AuthInvalidCredentials>(error)) return QStringLiteral("AuthInvalidCredentials()");
  if (std::holds_alternative<AuthNetworkError>(error)) return QStringLiteral("AuthNetworkError()");
  if (std::holds_alternative<AuthAlreadyRequested>(error)) return QStringLiteral("AuthAlreadyRequested()");
  if (std::holds_alternative<AuthRequestsClosed>(error)) return QStringLiteral("AuthRequestsClosed()");
  // Stands for AuthUnknownError, the one alternative left; a newly added alternative would also
  // print as this until it gets its own test above.
  return QStringLiteral("AuthUnknownError()");
}

std::optional<FieldProblem> phoneProblem(const QString& phone) {
  // Blank input is told apart first, because normalisation alone could not distinguish "required"
  // from "invalid".
  if (phone.trimmed().isEmpty()) return FieldProblem::required;
  if (!normalisePhone(phone)) return FieldProblem::invalid;
  return std::nullopt;
}

FieldProblems validateSignIn(const QString& phone, const QString& password) {
  FieldProblems problems;
  if (auto problem = phoneProblem(phone)) problems[AuthField::phone] = *problem;
  // Only emptiness is checked at sign-in, so a short password is still sent and judged by the
  // server.
  if (password.isEmpty()) problems[AuthField::password] = FieldProblem::required;
  return problems;
}

FieldProblems validateRequestAccess(const QString& name, const QString& phone, const QString& password) {
  FieldProblems problems;
  // A name of white space alone counts as missing, whereas a password of eight spaces passes
  // below.
  if (name.trimmed().isEmpty()) problems[AuthField::name] = FieldProblem::required;
  if (auto problem = phoneProblem(phone)) problems[AuthField::phone] = *problem;
  if (password.isEmpty()) {
    // The empty case must come before the length test, which would otherwise report it as
    // tooShort. With a minimum of 8, seven code units fail and eight pass.
    problems[AuthField::password] = FieldProblem::required;
  } else if (password.size() < kMinPasswordLength) {
    problems[AuthField::password] = FieldProblem::tooShort;
  }
  return problems;
}

FieldProblems validateNewPassword(const QString& newPassword, const QString& confirmation) {
  FieldProblems problems;
  if (newPassword.isEmpty()) {
    problems[AuthField::newPassword] = FieldProblem::required;
  } else if (newPassword.size() < kMinPasswordLength) {
    // The chain stops at the first problem: "abc" confirmed as "xyz" reports only tooShort, and a
    // mismatch appears once the new password itself is acceptable.
    problems[AuthField::newPassword] = FieldProblem::tooShort;
  } else if (confirmation != newPassword) {
    problems[AuthField::confirmPassword] = FieldProblem::mismatch;
  }
  return problems;
}

FieldProblems validateChangePassword(const QString& currentPassword, const QString& newPassword,
                                     const QString& confirmation) {
  // The current password has its own key in the map, so its problem is added beside those of the
  // new one. Equality of the two is not tested here; sameAsCurrent arises in formErrorFor.
  FieldProblems problems = validateNewPassword(newPassword, confirmation);
  if (currentPassword.isEmpty()) problems[AuthField::currentPassword] = FieldProblem::required;
  return problems;
}

AuthFormError formErrorFor(const AppFailure& failure) {
  if (failure.is<AppFailureNetwork>()) return AuthNetworkError{};
  // The wait is passed on as it is, possibly empty, so a form must cope with an unknown duration.
  if (const auto* limited = failure.as<AppFailureRateLimited>()) return AuthRateLimited{limited->retryAfter};
  if (const auto* validation = failure.as<AppFailureValidation>()) {
    // Any field name not listed below is shown at the password field.
    AuthField field = AuthField::password;
    if (validation->field == QLatin1String("name")) {
      field = AuthField::name;
    } else if (validation->field == QLatin1String("phone")) {
      field = AuthField::phone;
    } else if (validation->field == QLatin1String("currentPassword")) {
      field = AuthField::currentPassword;
    } else if (validation->field == QLatin1String("newPassword")) {
      field = AuthField::newPassword;
    }
    // A message that is not one of the known words still yields a problem, the general invalid.
    // For example, field "newPassword" with "too_short" becomes {newPassword: tooShort}.
    FieldProblem problem = FieldProblem::invalid;
    if (validation->message == QLatin1String("required")) {
      problem = FieldProblem::required;
    } else if (validation->message == QLatin1String("too_short")) {
      problem = FieldProblem::tooShort;
    } else if (validation->message == QLatin1String("same_as_current")) {
      problem = FieldProblem::sameAsCurrent;
    } else if (validation->message == QLatin1String("incorrect")) {
      problem = FieldProblem::incorrect;
    }
    // The nested braces build a map with a single entry, so a validation failure marks exactly one
    // field.
    return AuthFieldErrors{{{field, problem}}};
  }
  // Every other kind of failure ends here, so callers needing a finer distinction must test the
  // AppFailure before converting it.
  return AuthUnknownError{};
}

}  // namespace talvio
