// Password change and account deletion of ApiAuthRepository: both may end the
// session, and a 401 means a wrong password or an ended session, which the
// session check tells apart.

#include "core/network/api_client.h"
#include "core/network/api_error_mapper.h"
#include "core/network/loose_json.h"
#include "features/auth/data/api_auth_repository.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {

const QString kChangePasswordPath = QStringLiteral("/api/v1/mobile/users/me/change-password");
const QString kApiAuthAccountMePath = QStringLiteral("/api/v1/mobile/users/me");

AppFailure validation(const char* field, const char* message) {
  return AppFailure::validation(QString::fromLatin1(field), QString::fromLatin1(message));
}

// The new token of a change-password answer, if any.
std::optional<QString> newTokenOf(const ApiResponse& response) {
  // The header wins over the body, and an empty header counts as absent. With no header, a body of
  // {"session":{"token":"abc"}} gives "abc".
  if (auto header = response.header(QStringLiteral("set-auth-token")); header && !header->isEmpty()) return header;
  const auto body = LooseJson::of(response.body());
  if (!body) return std::nullopt;
  if (auto token = body->string({"token"})) return token;
  if (auto session = body->object({"session"})) return session->string({"token"});
  return std::nullopt;
}

// Places a 400 from the change-password call on the form field it concerns. The field named by the
// backend is tried first, and the wording of the error decides only where the field does not.
AppFailure passwordProblemOf(const ApiError& error) {
  const AppFailure mapped = ApiErrorMapper::validationOf(error);
  const auto* problem = mapped.as<AppFailureValidation>();
  const QString field = problem ? problem->field : QString();
  if (field == QLatin1String("currentPassword")) return validation("currentPassword", "incorrect");
  // The general field "request" says too little by itself, so the text must also mention the
  // current password.
  if (field == QLatin1String("request") && error.mentions(QStringLiteral("current password"))) {
    return validation("currentPassword", "incorrect");
  }
  if (field == QLatin1String("newPassword")) {
    // `problem` is set here: without it the field would be empty and could not have matched.
    return validation("newPassword", problem->message == QLatin1String("too_short") ? "too_short" : "invalid");
  }
  if (error.mentions(QStringLiteral("cannot match")) || error.mentions(QStringLiteral("same as")) ||
      error.mentions(QStringLiteral("must be different"))) {
    return validation("newPassword", "same_as_current");
  }
  return AppFailure::unknown(QStringLiteral("change-password: ") + error.toString());
}

// Separates the two meanings of a 409 on account deletion. Codes are looked at before wording, and
// an answer that matches nothing counts as not deactivated, which the caller reports as the last
// active owner.
bool isAlreadyDeactivated(const ApiError& error) {
  if (error.hasCode(QStringLiteral("INVALID_STATUS_TRANSITION")) ||
      error.hasCode(QStringLiteral("ACCOUNT_DEACTIVATED")) || error.hasCode(QStringLiteral("ALREADY_DEACTIVATED"))) {
    return true;
  }
  // Has to come before the word checks: "the last owner cannot be deactivated" contains
  // "deactivated" but concerns the owner rule.
  if (error.hasCode(QStringLiteral("LAST_OWNER")) || error.mentions(QStringLiteral("owner"))) return false;
  if (error.mentions(QStringLiteral("deactivated"))) return true;
  return error.mentions(QStringLiteral("inactive"));
}

}  // namespace

// Without a current password this is the forced change, which works on the session and password
// held since sign-in; otherwise it works on the stored session. A missing session answers
// sessionRevoked in both cases.
QCoro::Task<Result<SignInOutcome>> ApiAuthRepository::changePassword(QString newPassword,
                                                                     std::optional<QString> currentPassword) {
  if (newPassword.size() < 8) co_return Err{validation("newPassword", "too_short")};
  const bool forced = !currentPassword.has_value();
  Session session;
  QString current;
  if (forced) {
    const auto& held = deps_.sessions->heldChange();
    if (!held) co_return Err{AppFailure::sessionRevoked()};
    // Copied before the first suspension, since `held` only refers to the store's own value and
    // that hold can be dropped.
    session = held->session;
    current = held->password;
  } else {
    const auto stored = co_await deps_.sessions->read();
    if (!stored) co_return Err{AppFailure::sessionRevoked()};
    session = *stored;
    current = *currentPassword;
  }
  // Compared locally, so an unchanged password costs no request.
  if (current == newPassword) co_return Err{validation("newPassword", "same_as_current")};

  auto awaiting16 = postChangePassword(ChangePasswordRequestDto{current, newPassword});
  const auto reply = co_await std::move(awaiting16);
  if (const Err* failure = reply.err()) co_return *failure;
  if (std::holds_alternative<PasswordRefused>(reply.ok()->value)) {
    if (forced) {
      // The refusal may concern the password alone: the granted token must not outlive the hold.
      endTokenInBackground(session.accessToken);
      deps_.sessions->dropHeldChange();
      co_return Err{AppFailure::sessionRevoked()};
    }
    // In a user's own change a 401 may still mean a mistyped password, so the session is checked
    // before anything is ended.
    auto awaiting15 = passwordRefused(session, QStringLiteral("currentPassword"));
    Result<SignInOutcome> refused = co_await std::move(awaiting15);
    co_return refused;
  }
  const auto& changed = std::get<PasswordChanged>(reply.ok()->value);
  // The answer may bring a new token. Without one the session goes on with the token it had.
  const Session kept = changed.newToken ? session.withAccessToken(*changed.newToken) : session;
  // A forced change is what completes the sign-in: leftover data goes before the new session is
  // saved, and the sign-in follow-up runs after it.
  if (forced) co_await wipeLeftoverData();
  auto awaiting14 = deps_.sessions->save(kept);
  co_await std::move(awaiting14);
  if (forced) co_await afterSignIn();
  co_return Ok(SignInOutcome::signedIn(kept));
}

// Finds out what a 401 meant by asking for the session with the same token, and answers with an
// error on every path. A live session means the password in `field` was wrong, an ended one is
// handled as revoked, and any other failure, such as a lost connection, is passed on with the
// session left alone.
QCoro::Task<Result<SignInOutcome>> ApiAuthRepository::passwordRefused(Session session, QString field) {
  auto awaiting13 = fetchSession(session.accessToken);
  SessionCheck check = co_await std::move(awaiting13);
  const Result<AuthSessionResponseDto> checked = check.result;
  if (const auto* ok = checked.ok(); ok && ok->value.user && ok->value.session) {
    co_return Err{AppFailure::validation(field, QStringLiteral("incorrect"))};
  }
  // An answer without a user or a session is a success for fetchSession, yet it means the session
  // is over just as a revoked failure does.
  if (checked.ok() || checked.err()->failure.is<AppFailureSessionRevoked>()) {
    auto awaiting12 = onRevoked(session.accessToken, SessionEvent::signedOutRemotely(SignedOutBy::unknown));
    co_await std::move(awaiting12);
    co_return Err{AppFailure::sessionRevoked()};
  }
  co_return *checked.err();
}

QCoro::Task<Result<void>> ApiAuthRepository::deleteAccount(QString password) {
  if (password.isEmpty()) co_return Err{validation("password", "required")};
  const auto stored = co_await deps_.sessions->read();
  if (!stored) co_return Err{AppFailure::sessionRevoked()};

  // Raised only while the request is under way. The catch block lowers it too, since an exception
  // would otherwise leave it set for good.
  deletingAccount_ = true;
  Result<DeletionReply> reply = Err{AppFailure::unknown()};
  try {
    auto awaiting11 = sendDeleteAccount(DeleteAccountRequestDto{password});
    reply = co_await std::move(awaiting11);
  } catch (...) {
    deletingAccount_ = false;
    throw;
  }
  deletingAccount_ = false;

  if (const Err* failure = reply.err()) co_return *failure;
  switch (reply.ok()->value) {
    case DeletionReply::accountDeleted:
      // Only a confirmed deletion clears the stored session; forgetting the access request then
      // also ends the watches that follow it.
      co_await deps_.sessions->clear();
      co_await forgetAccessRequest();
      co_return Ok();
    case DeletionReply::refused: {
      auto awaiting10 = passwordRefused(*stored, QStringLiteral("password"));
      const auto refused = co_await std::move(awaiting10);
      // Reading err() unchecked relies on passwordRefused having no successful answer.
      co_return Err{refused.err()->failure};
    }
    case DeletionReply::lastActiveOwner:
      co_return Err{AppFailure::conflict()};
    case DeletionReply::alreadyDeactivated:
      // The caller only hears that the session ended; the reason, a deactivated account, travels
      // with the event.
      auto awaiting9 = onRevoked(stored->accessToken, SessionEvent::deactivated());
      co_await std::move(awaiting9);
      co_return Err{AppFailure::sessionRevoked()};
  }
  // The cases above all return, so this is reached only by a value outside the enum.
  co_return Err{AppFailure::unknown()};
}

QCoro::Task<Result<ApiAuthRepository::PasswordReply>> ApiAuthRepository::postChangePassword(
    ChangePasswordRequestDto request) {
  PostOptions options;
  options.body = nlohmann::json(request.toJson());
  // A 401 is turned into an ordinary reply because its meaning depends on whether the change was
  // forced, which only changePassword knows. A 400 becomes a form error, and other statuses are
  // left to the client.
  ApiRecover<PasswordReply> recover = [](const ApiError& error) -> std::optional<Result<PasswordReply>> {
    if (error.status == 401) return Result<PasswordReply>(Ok(PasswordReply(PasswordRefused{})));
    if (error.status == 400) return Result<PasswordReply>(Err{passwordProblemOf(error)});
    return std::nullopt;
  };
  // Built outside the co_await: its temporaries must not live across the suspension.
  auto call = deps_.client->post(
      kChangePasswordPath,
      [](const ApiResponse& response) { return PasswordReply(PasswordChanged{newTokenOf(response)}); },
      std::move(options), std::move(recover));
  auto result = co_await std::move(call);
  co_return result;
}

QCoro::Task<Result<ApiAuthRepository::DeletionReply>> ApiAuthRepository::sendDeleteAccount(
    DeleteAccountRequestDto request) {
  DeleteOptions options;
  options.body = nlohmann::json(request.toJson());
  // Both 401 and 409 become replies, so deleteAccount can decide what happens to the session. A
  // 409 with the code ACCOUNT_DEACTIVATED gives alreadyDeactivated, one with LAST_OWNER gives
  // lastActiveOwner.
  ApiRecover<DeletionReply> recover = [](const ApiError& error) -> std::optional<Result<DeletionReply>> {
    if (error.status == 401) return Result<DeletionReply>(Ok(DeletionReply::refused));
    if (error.status == 409) {
      return Result<DeletionReply>(
          Ok(isAlreadyDeactivated(error) ? DeletionReply::alreadyDeactivated : DeletionReply::lastActiveOwner));
    }
    return std::nullopt;
  };
  // Built outside the co_await: its temporaries must not live across the suspension.
  auto call = deps_.client->del(
      kApiAuthAccountMePath, [](const ApiResponse&) { return DeletionReply::accountDeleted; }, std::move(options),
      std::move(recover));
  auto result = co_await std::move(call);
  co_return result;
}

}  // namespace talvio
