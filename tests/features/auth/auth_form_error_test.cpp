/*
 * Pins how the sign-in, access-request and password forms turn bad input and failed requests into
 * errors, and how those errors become English sentences. The validators return FieldProblems, a
 * set of field and problem pairs that stays empty when nothing is wrong. formErrorFor turns an
 * AppFailure into an AuthFormError, from which fieldErrorText picks the sentence beside one field
 * and authFormErrorText the one for the whole form. rateLimitText words a wait apart from both.
 */
#include "features/auth/application/auth_form_texts.h"
#include "features/auth/domain/auth_form_error.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

TEST(AuthValidation, FormRules) {
  // Two spaces count as an empty phone number, and both fields are reported in one pass rather
  // than stopping at the first.
  EXPECT_EQ(validateSignIn(QStringLiteral("  "), QString()),
            (FieldProblems{{AuthField::phone, FieldProblem::required}, {AuthField::password, FieldProblem::required}}));
  // A password of one space passes: sign-in asks for some character, not for a sensible password.
  // Spaces inside the number do no harm.
  EXPECT_EQ(validateSignIn(QStringLiteral("012 345 678"), QStringLiteral(" ")), FieldProblems{});
  EXPECT_EQ(validateSignIn(QStringLiteral("+1 555 0100"), QStringLiteral("x")),
            (FieldProblems{{AuthField::phone, FieldProblem::invalid}}));
  // Seven characters fall one short of the minimum of 8.
  EXPECT_EQ(validateRequestAccess(QStringLiteral(" "), QStringLiteral("12345678"), QStringLiteral("1234567")),
            (FieldProblems{{AuthField::name, FieldProblem::required}, {AuthField::password, FieldProblem::tooShort}}));
  EXPECT_EQ(validateRequestAccess(QStringLiteral("A"), QStringLiteral("12345678"), QStringLiteral("12345678")),
            FieldProblems{});
  // The two entries differ as well, but a password that is too short is reported alone, without
  // the mismatch.
  EXPECT_EQ(validateNewPassword(QStringLiteral("12345"), QStringLiteral("other")),
            (FieldProblems{{AuthField::newPassword, FieldProblem::tooShort}}));
  EXPECT_EQ(validateNewPassword(QStringLiteral("12345678"), QStringLiteral("12345679")),
            (FieldProblems{{AuthField::confirmPassword, FieldProblem::mismatch}}));
  EXPECT_EQ(validateChangePassword(QString(), QStringLiteral("12345678"), QStringLiteral("12345678")),
            (FieldProblems{{AuthField::currentPassword, FieldProblem::required}}));
}

TEST(AuthValidation, FailuresBecomeFormErrors) {
  EXPECT_EQ(formErrorFor(AppFailure::network()), AuthFormError(AuthNetworkError{}));
  EXPECT_EQ(formErrorFor(AppFailure::rateLimited(30s)), AuthFormError(AuthRateLimited{30s}));
  // The code "whatever" has no problem of its own and becomes invalid, while same_as_current below
  // keeps its own.
  EXPECT_EQ(formErrorFor(AppFailure::validation(QStringLiteral("firstName"), QStringLiteral("whatever"))),
            AuthFormError(AuthFieldErrors{{{AuthField::password, FieldProblem::invalid}}}));
  EXPECT_EQ(formErrorFor(AppFailure::validation(QStringLiteral("newPassword"), QStringLiteral("same_as_current"))),
            AuthFormError(AuthFieldErrors{{{AuthField::newPassword, FieldProblem::sameAsCurrent}}}));
  EXPECT_EQ(formErrorFor(AppFailure::sessionRevoked()), AuthFormError(AuthUnknownError{}));
  EXPECT_EQ(formErrorFor(AppFailure::conflict()), AuthFormError(AuthUnknownError{}));
}

TEST(AuthFormTexts, SentencesForFieldsAndForms) {
  const auto& texts = AppLocalizations::english();
  const AuthFormError onPassword = formErrorFor(AppFailure::validation(QStringLiteral("firstName"), QString()));
  EXPECT_EQ(fieldErrorText(texts, onPassword, AuthField::password), QStringLiteral("Enter your password."));
  EXPECT_EQ(fieldErrorText(texts, onPassword, AuthField::phone), std::nullopt);
  const AuthFormError required = AuthFieldErrors{{{AuthField::password, FieldProblem::required}}};
  // The last argument turns the plain request for a password into one for creating it, with the
  // minimum length.
  EXPECT_EQ(fieldErrorText(texts, required, AuthField::password, false, true),
            QStringLiteral("Create a password of at least 8 characters."));
  const AuthFormError same = AuthFieldErrors{{{AuthField::newPassword, FieldProblem::sameAsCurrent}}};
  EXPECT_EQ(fieldErrorText(texts, same, AuthField::newPassword, true),
            QStringLiteral("Choose a password different from your current one."));
  // Without the fourth argument the same problem speaks of a password set by an administrator, not
  // of the user's current one.
  EXPECT_EQ(fieldErrorText(texts, same, AuthField::newPassword),
            QStringLiteral("Choose a password different from the one an administrator set."));
  EXPECT_EQ(authFormErrorText(texts, AuthFormError(AuthInvalidCredentials{})),
            QStringLiteral("The username or password is not right. Check them and try again."));
  // Field errors give no form-wide sentence, since they are worded per field.
  EXPECT_EQ(authFormErrorText(texts, required), std::nullopt);
  EXPECT_EQ(authFormErrorText(texts, std::nullopt), std::nullopt);
}

TEST(AuthFormTexts, RateLimitSentenceRoundsAsTheUserExpects) {
  const auto& texts = AppLocalizations::english();
  // Seconds round down and minutes round up: 59.9 s reads as 59 seconds, 61 s as 2 minutes. Below
  // one second, as with 500 ms, the text is the one for an unknown wait, so no one is told to wait
  // 0 seconds.
  const struct {
    std::optional<std::chrono::microseconds> wait;
    const char* text;
  } cases[] = {
      {std::nullopt, "Too many attempts. Wait a few minutes, then try again."},
      {500ms, "Too many attempts. Wait a few minutes, then try again."},
      {1s, "Too many attempts. Try again in 1 second."},
      {59900ms, "Too many attempts. Try again in 59 seconds."},
      {60s, "Too many attempts. Try again in 1 minute."},
      {61s, "Too many attempts. Try again in 2 minutes."},
  };
  for (const auto& c : cases) EXPECT_EQ(rateLimitText(texts, c.wait), QString::fromUtf8(c.text));
}

}  // namespace
}  // namespace talvio
