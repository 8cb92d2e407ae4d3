/*
 * Turns an auth form's error into localized sentences. The work is split so that one error does
 * not show twice: problems of single fields come from fieldErrorText, the other kinds from
 * authFormErrorText, and each returns none for what belongs to the other. A rate limit goes on to
 * rateLimitText, which words the wait in seconds or minutes.
 */
#include "features/auth/application/auth_form_texts.h"

namespace talvio {

std::optional<QString> fieldErrorText(const AppLocalizations& texts, const std::optional<AuthFormError>& error,
                                      AuthField field, bool changing, bool creating) {
  if (!error) return std::nullopt;
  // Null when the error concerns the whole form; no field shows a sentence then.
  const auto* fields = std::get_if<AuthFieldErrors>(&*error);
  if (!fields) return std::nullopt;
  const auto it = fields->fields.find(field);
  if (it == fields->fields.end()) return std::nullopt;
  const FieldProblem problem = it->second;
  switch (field) {
    case AuthField::phone:
      return problem == FieldProblem::required ? texts.authPhoneRequired() : texts.authPhoneInvalid();
    case AuthField::name:
      // The name has one sentence, whatever the problem is.
      return texts.authNameRequired();
    case AuthField::password:
      if (problem == FieldProblem::required) {
        return creating ? texts.authPasswordCreate() : texts.authPasswordRequired();
      }
      // A problem other than these two falls back to the "required" sentence.
      return problem == FieldProblem::tooShort ? texts.authPasswordTooShort() : texts.authPasswordRequired();
    case AuthField::newPassword:
      if (problem == FieldProblem::required) return texts.authNewPasswordRequired();
      if (problem == FieldProblem::sameAsCurrent) {
        // Without `changing`, the password being replaced is the one an administrator set, so the
        // sentence names that one.
        return changing ? texts.authNewPasswordSameAsCurrent() : texts.authNewPasswordSameAsAdminSet();
      }
      return texts.authPasswordTooShort();
    case AuthField::currentPassword:
      return problem == FieldProblem::required ? texts.authCurrentPasswordRequired()
                                               : texts.authCurrentPasswordIncorrect();
    case AuthField::confirmPassword:
      return texts.authPasswordsMismatch();
  }
  return std::nullopt;
}

std::optional<QString> authFormErrorText(const AppLocalizations& texts, const std::optional<AuthFormError>& error) {
  if (!error) return std::nullopt;
  return std::visit(
      [&texts](const auto& e) -> std::optional<QString> {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, AuthFieldErrors>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<E, AuthInvalidCredentials>) {
          return texts.authInvalidCredentials();
        } else if constexpr (std::is_same_v<E, AuthNetworkError>) {
          return texts.authNetworkError();
        } else if constexpr (std::is_same_v<E, AuthAlreadyRequested>) {
          return texts.authAlreadyRequested();
        } else if constexpr (std::is_same_v<E, AuthRequestsClosed>) {
          return texts.authRequestsClosed();
        } else if constexpr (std::is_same_v<E, AuthRateLimited>) {
          return rateLimitText(texts, e.retryAfter);
        } else {
          // Takes each alternative not named above. A new kind of error compiles without its own
          // branch and shows the unknown-error sentence until it gets one.
          return texts.authUnknownError();
        }
      },
      *error);
}

QString rateLimitText(const AppLocalizations& texts, std::optional<std::chrono::microseconds> retryAfter) {
  // The cast drops fractions, so a wait of 900 ms becomes 0 and is worded like a missing one.
  const qint64 seconds = retryAfter ? std::chrono::duration_cast<std::chrono::seconds>(*retryAfter).count() : 0;
  if (seconds < 1) return texts.errorRateLimitedUnknown();
  if (seconds < 60) return texts.errorRateLimitedSeconds(static_cast<int>(seconds));
  // Minutes are rounded up so that the user is not told to come back too early: 60 s gives 119 /
  // 60 = 1, 61 s gives 120 / 60 = 2.
  return texts.errorRateLimitedMinutes(static_cast<int>((seconds + 59) / 60));
}

}  // namespace talvio
