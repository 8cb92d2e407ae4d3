// The REST calls of ApiAuthRepository, over the API client.

#include "core/diagnostics/developer_log.h"
#include "core/network/api_client.h"
#include "core/network/api_error_mapper.h"
#include "core/network/session_notices.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/wait_at_most.h"
#include "features/auth/data/access_request_parsing.h"
#include "features/auth/data/api_auth_repository.h"
#include "features/auth/data/guarded_secure_store.h"
#include "features/auth/data/sign_in_error_rules.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {
const QString kSignInPath = QStringLiteral("/api/auth/sign-in/phone-number");
const QString kSessionPath = QStringLiteral("/api/auth/get-session");
const QString kSignOutPath = QStringLiteral("/api/auth/sign-out");
const QString kApiAuthCallsMePath = QStringLiteral("/api/v1/mobile/users/me");
const QString kAccessRequestsPath = QStringLiteral("/api/v1/mobile/access-requests");
const QString kAccessRequestStatusPath = QStringLiteral("/api/v1/mobile/access-requests/status");
const QString kAccessRequestCancelPath = QStringLiteral("/api/v1/mobile/access-requests/cancel");
}  // namespace

// Needs the repository to be owned by a shared_ptr already, so it cannot run from the constructor:
// weak_from_this() would be empty there and the listeners would do nothing. They hold the
// repository weakly because it keeps their subscriptions itself.
void ApiAuthRepository::subscribe() {
  std::weak_ptr<ApiAuthRepository> weak = weak_from_this();
  revoked_ = deps_.revocations->revoked().listen([weak](const SessionRevocation& revocation) {
    if (auto self = weak.lock()) {
      spawn(self->onRevoked(
          revocation.token,
          SessionEvent::signedOutRemotely(revocation.inactive() ? SignedOutBy::inactivity : SignedOutBy::unknown)));
    }
  });
  passwordChanges_ = deps_.revocations->passwordChangeRequired().listen([weak](const QString& token) {
    if (auto self = weak.lock()) spawn(self->onPasswordChangeRequired(token));
  });
}

// A refusal the sign-in rules recognise comes back as a successful reply holding its outcome,
// which leaves Err for lock-outs and failures of the call itself.
QCoro::Task<Result<ApiAuthRepository::SignInReply>> ApiAuthRepository::postSignIn(SignInRequestDto request) {
  PostOptions options;
  options.auth = ApiAuth::none;
  options.body = nlohmann::json(request.toJson());
  ApiRecover<SignInReply> recover = [](const ApiError& error) -> std::optional<Result<SignInReply>> {
    // The outcome rules go first, so an error that matches both them and the lock-out rule is
    // answered as a refusal.
    if (auto outcome = signInOutcomeFor(error)) return Result<SignInReply>(Ok(SignInReply(Refused{*outcome})));
    // A lock-out asks to wait, whatever its status says.
    if (isLockedOut(error)) return Result<SignInReply>(Err{AppFailure::rateLimited(error.retryAfter)});
    return std::nullopt;
  };
  // Built outside the co_await: its temporaries must not live across the suspension.
  auto call = deps_.client->post(
      kSignInPath,
      [](const ApiResponse& response) {
        // The reader gets the body and the token header together, as the session token may arrive
        // in the header.
        return signInReplyOf(response.body(), response.header(QStringLiteral("set-auth-token")));
      },
      std::move(options), std::move(recover));
  auto result = co_await std::move(call);
  co_return result;
}

// Checks one given token, which need not belong to the stored session, and returns the mapped
// result along with the raw API error, if there was one.
QCoro::Task<ApiAuthRepository::SessionCheck> ApiAuthRepository::fetchSession(QString token,
                                                                             std::optional<CancelToken> cancel) {
  // Shared because the callback that fills it is moved into the client's call, while this
  // coroutine reads it after the call has finished.
  auto seen = std::make_shared<std::optional<ApiError>>();
  GetOptions options;
  options.bearer = token;
  options.transfer.cancel = std::move(cancel);
  // The caller judges a refused token itself: passwordRefused runs onRevoked on its own, and a
  // notice from here as well would handle the same ending twice.
  options.reportRevocation = false;
  ApiRecover<AuthSessionResponseDto> recover =
      [seen](const ApiError& error) -> std::optional<Result<AuthSessionResponseDto>> {
    *seen = error;
    // The callback only takes note of the error; answering nothing leaves the result to the
    // client's usual mapping.
    return std::nullopt;
  };
  // Built outside the co_await: its temporaries must not live across the suspension.
  auto call = deps_.client->get(
      kSessionPath,
      [](const ApiResponse& response) {
        // No body and "null" are answers without a session; anything else that is
        // not an object (a portal's or a proxy's page) is not the backend's answer.
        const auto& body = response.body();
        // The empty answer has neither user nor session, which passwordRefused reads as an ended
        // session.
        if (body.is_null()) return AuthSessionResponseDto{};
        // It must not pass as an empty answer: a hotel login page would then look like an ended
        // session and sign the user out.
        if (!body.is_object()) throw std::runtime_error("the session answer is not a JSON object");
        return AuthSessionResponseDto::fromJson(body);
      },
      std::move(options), std::move(recover));
  auto result = co_await std::move(call);
  co_return SessionCheck{std::move(result), *seen};
}

// No bearer is set here, unlike in fetchSession, so the client's default authentication applies.
QCoro::Task<Result<UserMeDto>> ApiAuthRepository::fetchMe() {
  GetOptions options;
  options.reportRevocation = false;
  // Built outside the co_await: its temporaries must not live across the suspension.
  auto call = deps_.client->get(
      kApiAuthCallsMePath, [](const ApiResponse& response) { return UserMeDto::fromJson(response.body()); }, std::move(options));
  auto result = co_await std::move(call);
  co_return result;
}

// Works from its arguments alone and touches no member of the repository. `clock` is a plain
// pointer, so the caller has to keep the clock alive until the task ends. The task reports no
// failure, it only logs it.
QCoro::Task<> ApiAuthRepository::signOutToken(std::shared_ptr<ApiClient> client, QString token, Clock* clock) {
  // The inner coroutine takes parameters instead of captures. Parameters are copied into its
  // frame, while captures would stay in the lambda object, which may be gone if the request is
  // still running after the time limit.
  auto call = [](std::shared_ptr<ApiClient> client, QString token) -> QCoro::Task<> {
    PostOptions options;
    options.bearer = token;
    options.body = nlohmann::json::object();
    options.reportRevocation = false;
    // Built outside the co_await: its temporaries must not live across the suspension.
    auto call = client->post(kSignOutPath, &ApiClient::ignoreBody, std::move(options));
    const auto result = co_await std::move(call);
    if (const Err* failure = result.err()) {
      developerLog(kAuthLog, LogLevel::warning, QStringLiteral("sign-out not confirmed: ") + failure->failure.code());
    }
  };
  try {
    // A time-out counts as done.
    co_await waitAtMost(call(client, token), kSignOutLimit, *clock);
  } catch (...) {
    // Exceptions stop here, so an unreachable backend cannot break the sign-out that called this.
    developerLog(kAuthLog, LogLevel::warning, QStringLiteral("sign-out not confirmed: "), std::current_exception());
  }
}

// Success has two forms: a request with its current status, or an empty value when the backend
// answers 404 because it knows none. Callers rely on this to tell "no request" from a failed
// query.
QCoro::Task<Result<std::optional<AccessRequest>>> ApiAuthRepository::postStatus(QString phone, QString password,
                                                                                AccessRequest previous) {
  PostOptions options;
  // There is no session while a request is pending, so phone and password go in the body instead
  // of a token.
  options.auth = ApiAuth::none;
  options.body = nlohmann::json(AccessRequestStatusQueryDto{phone, password}.toJson());
  ApiRecover<std::optional<AccessRequest>> recover =
      [](const ApiError& error) -> std::optional<Result<std::optional<AccessRequest>>> {
    if (error.status == 404) return Result<std::optional<AccessRequest>>(Ok(std::optional<AccessRequest>()));
    return std::nullopt;
  };
  // Built outside the co_await: its temporaries must not live across the suspension.
  auto call = deps_.client->post(
      kAccessRequestStatusPath,
      [previous](const ApiResponse& response) {
        // Throws AuthFormatError for an unknown status word. `previous` fills in what the answer
        // leaves out.
        return std::optional<AccessRequest>(AccessRequestParsing::status(response.body(), previous));
      },
      std::move(options), std::move(recover));
  auto result = co_await std::move(call);
  co_return result;
}

// Sends the form and translates the backend's field names into those the form uses, so an error
// lands on the input the user can correct.
QCoro::Task<Result<AccessRequest>> ApiAuthRepository::postAccessRequest(CreateAccessRequestDto request, QString name) {
  PostOptions options;
  options.auth = ApiAuth::none;
  options.body = nlohmann::json(request.toJson());
  ApiRecover<AccessRequest> recover = [](const ApiError& error) -> std::optional<Result<AccessRequest>> {
    // Only 400 and 422 are read as form problems; other statuses are left to the client.
    if (error.status != 400 && error.status != 422) return std::nullopt;
    const AppFailure mapped = ApiErrorMapper::validationOf(error);
    const auto* validation = mapped.as<AppFailureValidation>();
    if (!validation) return Result<AccessRequest>(Err{mapped});
    // The form has a single name field that was split for the request, so a complaint about either
    // half goes back to "name".
    if (validation->field == QLatin1String("firstName") || validation->field == QLatin1String("lastName")) {
      return Result<AccessRequest>(Err{AppFailure::validation(QStringLiteral("name"), QStringLiteral("required"))});
    }
    if (validation->field == QLatin1String("phoneNumber")) {
      return Result<AccessRequest>(Err{AppFailure::validation(QStringLiteral("phone"), QStringLiteral("invalid"))});
    }
    if (validation->field == QLatin1String("password")) {
      return Result<AccessRequest>(
          Err{AppFailure::validation(QStringLiteral("password"), QStringLiteral("too_short"))});
    }
    // A field the form does not know keeps the backend's own name and message.
    return Result<AccessRequest>(Err{mapped});
  };
  // Taken before the call, so a local id or request time marks when the request was sent, not when
  // the answer came.
  const QDateTime now = clock_.now();
  const QString phone = request.phoneNumber;
  // Built outside the co_await: its temporaries must not live across the suspension.
  auto call = deps_.client->post(
      kAccessRequestsPath,
      [name, now, phone](const ApiResponse& response) {
        return AccessRequestParsing::created(response.body(), name, now, phone);
      },
      std::move(options), std::move(recover));
  auto result = co_await std::move(call);
  co_return result;
}

QCoro::Task<Result<void>> ApiAuthRepository::postCancel(QString phone, QString password) {
  PostOptions options;
  options.auth = ApiAuth::none;
  options.body = nlohmann::json(AccessRequestStatusQueryDto{phone, password}.toJson());
  ApiRecover<void> recover = [](const ApiError& error) -> std::optional<Result<void>> {
    // With no request left at the backend the cancel has reached its goal. Success lets
    // cancelAccessRequest drop the local copy, which would otherwise stay stored after each
    // attempt.
    if (error.status == 404) return Result<void>(Ok());
    return std::nullopt;
  };
  // Built outside the co_await: its temporaries must not live across the suspension.
  auto call =
      deps_.client->post(kAccessRequestCancelPath, &ApiClient::ignoreBody, std::move(options), std::move(recover));
  auto result = co_await std::move(call);
  co_return result;
}

}  // namespace talvio
