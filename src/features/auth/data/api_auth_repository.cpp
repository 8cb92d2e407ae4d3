/*
 * Turns backend answers into sign-in outcomes and keeps the session store, the pending access
 * request and the local data in step with them. A sign-in goes from signIn() through the reply
 * variant to signedIn(), which holds the session in memory first and saves it only when no
 * password change is due. At start-up restore() either rechecks a stored session with resume() or
 * wipes leftover data and turns to a pending access request. Sign-out and revocation both clear
 * the session store, and handlingRevocation_ keeps two revocation notices from overlapping.
 */
#include "features/auth/data/api_auth_repository.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/phone_number.h"
#include "core/utils/wait_at_most.h"
#include "features/auth/data/guarded_secure_store.h"
#include "features/auth/data/sign_in_error_rules.h"
#include "features/auth/domain/auth_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {

void logAuthWarning(const QString& message, std::exception_ptr error = {}) {
  developerLog(kAuthLog, LogLevel::warning, message, error);
}

// Treats an empty string like an absent one, so the token choice in signInReplyOf() falls through
// to the next source.
std::optional<QString> nonEmpty(const std::optional<QString>& text) {
  if (text && !text->isEmpty()) return text;
  return std::nullopt;
}

// The user id comes from the user record, not from the session's own userId, and the expiry is
// converted to UTC.
Session sessionOf(const ApiSessionDto& session, const ApiUserDto& user) {
  return Session{user.id, session.id, session.token, QString(), session.expiresAt.toUTC()};
}

}  // namespace

// Subscribing is a separate step after construction, because an enable_shared_from_this object has
// no owner yet while its constructor runs.
std::shared_ptr<ApiAuthRepository> ApiAuthRepository::create(Dependencies deps) {
  std::shared_ptr<ApiAuthRepository> repository(new ApiAuthRepository(std::move(deps)));
  repository->subscribe();
  return repository;
}

// clock_ must read deps_, not the parameter, which has been moved from by then. This relies on
// deps_ being declared before clock_ in the class.
ApiAuthRepository::ApiAuthRepository(Dependencies deps)
    : deps_(std::move(deps)), clock_(deps_.clock ? *deps_.clock : Clock::current()) {}

ApiAuthRepository::~ApiAuthRepository() { dispose(); }

// The destructor calls this too, so after an explicit dispose() every step here runs a second
// time.
void ApiAuthRepository::dispose() {
  revoked_.cancel();
  passwordChanges_.cancel();
  events_.close();
}

QCoro::Task<std::optional<Session>> ApiAuthRepository::currentSession() { return deps_.sessions->read(); }

QCoro::Task<Result<void>> ApiAuthRepository::cancelPendingSignIn() { co_return Ok(); }

// ---- sign-in ---------------------------------------------------------------

ApiAuthRepository::SignInReply ApiAuthRepository::signInReplyOf(const nlohmann::json& body,
                                                                const std::optional<QString>& headerToken) {
  if (!body.is_object()) throw AuthFormatError(QStringLiteral("expected a JSON object"));
  const auto answer = AuthSessionResponseDto::fromJson(body);
  if (!answer.user) throw AuthFormatError(QStringLiteral("sign-in answer without a user"));
  const auto header = nonEmpty(headerToken);
  const auto bodyToken = nonEmpty(answer.token);
  // Without a session record the body's token wins over the header's. The TokenGranted reply then
  // makes signIn() fetch the session itself.
  if (!answer.session) {
    const auto token = bodyToken ? bodyToken : header;
    if (!token) throw AuthFormatError(QStringLiteral("sign-in answer without a token"));
    return TokenGranted{*answer.user, *token};
  }
  // With a session record its own token comes first, then the body's, then the header's. For
  // example, an empty session token, no body token and the header "abc" give Granted with "abc".
  std::optional<QString> token = nonEmpty(answer.session->token);
  if (!token) token = bodyToken ? bodyToken : header;
  if (!token) throw AuthFormatError(QStringLiteral("sign-in answer without a token"));
  return Granted{*answer.user, answer.session->withToken(*token)};
}

QCoro::Task<Result<SignInOutcome>> ApiAuthRepository::signIn(QString phone, QString password) {
  const auto normalised = normalisePhone(phone);
  if (!normalised) co_return Err{AppFailure::validation(QStringLiteral("phone"), QStringLiteral("invalid"))};

  const SignInRequestDto request{*normalised, password, true};
  auto posting = postSignIn(request);
  Result<SignInReply> reply = co_await std::move(posting);
  if (const Err* failure = reply.err()) {
    Result<SignInOutcome> failed = *failure;
    co_return failed;
  }
  const SignInReply value = reply.ok()->value;
  if (const auto* refused = std::get_if<Refused>(&value)) {
    const SignInOutcome outcome = refused->outcome;
    // Refused credentials may belong to someone whose access request is still stored on this
    // device. The request counts only if its phone equals the normalised number, so the way the
    // number was typed does not matter; otherwise the refusal stands.
    if (outcome.is<SignInInvalidCredentials>()) {
      const std::optional<PendingAccessRequest> pending = co_await deps_.pending->read();
      if (pending && pending->request.phone == *normalised) {
        auto awaiting21 = accessRequestFor(password, *normalised);
        Result<SignInOutcome> found = co_await std::move(awaiting21);
        co_return found;
      }
    }
    Result<SignInOutcome> refusal = Ok(outcome);
    co_return refusal;
  }
  if (const auto* granted = std::get_if<Granted>(&value)) {
    auto finishing = signedIn(granted->user, granted->session, password);
    Result<SignInOutcome> done = co_await std::move(finishing);
    co_return done;
  }
  // Refused and Granted have returned above, so std::get cannot throw here.
  const TokenGranted bare = std::get<TokenGranted>(value);
  auto finishing = signedInWithToken(bare.user, bare.token, password);
  Result<SignInOutcome> done = co_await std::move(finishing);
  co_return done;
}

// Completes a sign-in that brought only a token: the session's id and expiry come from a session
// check made with that token. The user record, with its ban and password flags, stays the one from
// the sign-in answer.
QCoro::Task<Result<SignInOutcome>> ApiAuthRepository::signedInWithToken(ApiUserDto user, QString token,
                                                                        QString password) {
  auto checking = fetchSession(token);
  SessionCheck check = co_await std::move(checking);
  const Result<AuthSessionResponseDto> checked = check.result;
  // The backend has already issued the token, so each early exit ends it; otherwise its session
  // would stay open there with nothing here referring to it.
  if (const Err* failure = checked.err()) {
    endTokenInBackground(token);
    co_return *failure;
  }
  const auto& answer = checked.ok()->value;
  if (!answer.session) {
    endTokenInBackground(token);
    logAuthWarning(QStringLiteral("sign-in: get-session gave no session"));
    co_return Err{AppFailure::unknown(QStringLiteral("sign-in without a session"))};
  }
  ApiSessionDto session = *answer.session;
  // A token in the fetched record is kept; the granted one only fills an empty field.
  if (session.token.isEmpty()) session.token = token;
  auto finishing = signedIn(std::move(user), std::move(session), std::move(password));
  Result<SignInOutcome> done = co_await std::move(finishing);
  co_return done;
}

QCoro::Task<Result<SignInOutcome>> ApiAuthRepository::signedIn(ApiUserDto user, ApiSessionDto record,
                                                               QString password) {
  const Session session = sessionOf(record, user);
  // Checked before anything is held or saved, so a banned user's token never becomes the bearer
  // token.
  if (user.banned) {
    endTokenInBackground(session.accessToken);
    co_return Ok(SignInOutcome::suspended());
  }
  // A change still held from an earlier sign-in is given up: its token ends too.
  if (const auto& earlier = deps_.sessions->heldChange();
      earlier && earlier->session.accessToken != session.accessToken) {
    endTokenInBackground(earlier->session.accessToken);
  }
  // Held before fetchMe(), which is given no token: from here bearerToken() answers with the new
  // one, although nothing has been stored yet.
  deps_.sessions->holdForPasswordChange(session, password);
  bool mustChange = user.mustChangePassword.value_or(false);
  // An absent flag differs from false. With false the sign-in goes on without another call; with
  // no value fetchMe() decides, and its failure fails the sign-in.
  if (!user.mustChangePassword) {
    const auto me = co_await fetchMe();
    if (const Err* failure = me.err()) {
      // Dropped before the token is ended, so bearerToken() stops handing it out.
      deps_.sessions->dropHeldChange();
      endTokenInBackground(session.accessToken);
      co_return *failure;
    }
    mustChange = me.ok()->value.mustChangePassword;
  }
  // The change stays held until the new password is set.
  if (mustChange) co_return Ok(SignInOutcome::mustChangePassword());

  // Data left by an earlier session never reaches this user.
  co_await wipeLeftoverData();
  // save() also drops the change held above, so from here the bearer token comes from the saved
  // session.
  auto awaiting20 = deps_.sessions->save(session);
  co_await std::move(awaiting20);
  co_await forgetAccessRequest();
  co_await afterSignIn();
  co_return Ok(SignInOutcome::signedIn(session));
}

// The session is already saved when this runs, so a failing hook is logged and the sign-in still
// succeeds. The wait is bounded by kSignOutLimit, 5 seconds.
QCoro::Task<> ApiAuthRepository::afterSignIn() {
  if (!deps_.afterSignInHook) co_return;
  try {
    co_await waitAtMost(deps_.afterSignInHook(), kSignOutLimit, clock_);
  } catch (...) {
    logAuthWarning(QStringLiteral("after sign-in: "), std::current_exception());
  }
}

void ApiAuthRepository::endTokenInBackground(const QString& token) {
  // signOutToken() is static and has its own copies of the client pointer and the token, so it
  // needs nothing of this object. clock_ is a reference, so &clock_ is the address of the outside
  // Clock, which has to outlive the call.
  spawn(signOutToken(deps_.client, token, &clock_));
}

// ---- restore ---------------------------------------------------------------

QCoro::Task<std::optional<SignInOutcome>> ApiAuthRepository::restore() {
  // A stored session takes precedence: the pending access request is looked at only when there is
  // none.
  const std::optional<Session> stored = co_await deps_.sessions->read();
  if (stored) {
    auto awaiting19 = resume(*stored);
    std::optional<SignInOutcome> resumed = co_await std::move(awaiting19);
    co_return resumed;
  }
  // A sign-out or a session write that never finished leaves data without a session.
  co_await wipeLeftoverData();
  const std::optional<PendingAccessRequest> pending = co_await deps_.pending->read();
  if (pending) {
    auto awaiting18 = resumeAccessRequest(*pending);
    std::optional<SignInOutcome> resumed = co_await std::move(awaiting18);
    co_return resumed;
  }
  co_return std::nullopt;
}

// Does nothing without a hasLocalData hook, and wipes only when that hook reports data or fails.
QCoro::Task<> ApiAuthRepository::wipeLeftoverData() {
  if (!deps_.hasLocalData) co_return;
  bool leftover = false;
  try {
    leftover = co_await deps_.hasLocalData();
  } catch (...) {
    // Unknown: wipe all the same, the data of another user must not survive.
    leftover = true;
  }
  if (leftover) co_await runWipe();
}

QCoro::Task<> ApiAuthRepository::runWipe() {
  // A failed wipe is logged and not passed on, so the sign-in, start-up or sign-out that asked for
  // it carries on.
  if (!deps_.wipeHook) co_return;
  try {
    co_await deps_.wipeHook();
  } catch (...) {
    logAuthWarning(QStringLiteral("wiping after a rejected session: "), std::current_exception());
  }
}

// Rechecks the stored session against the backend. An empty result means that it is gone and the
// user has to sign in; a signedIn result may also stand for a check that could not be completed.
QCoro::Task<std::optional<SignInOutcome>> ApiAuthRepository::resume(Session stored) {
  std::optional<SessionCheck> answer;
  // A check that takes too long is given up, not left running behind the offline start.
  CancelToken giveUp;
  try {
    auto checking = fetchSession(stored.accessToken, giveUp);
    // QCoro tasks start when they are created, so the request is already under way while this hook
    // runs.
    if (deps_.checkingStoredSession) deps_.checkingStoredSession();
    auto waiting = valueWithin(std::move(checking), kStartupCheckLimit, clock_);
    answer = co_await std::move(waiting);
  } catch (...) {
    answer.reset();
  }
  // A check that threw is treated like one that timed out: both leave the answer empty.
  if (!answer) giveUp.cancel();
  // A time-out is a network failure: offline start.
  if (!answer) co_return SignInOutcome::signedIn(stored);

  const SessionCheck& checked = *answer;
  if (const Err* failure = checked.result.err()) {
    if (const auto& error = checked.error) {
      // A ban is a ban, also at start-up.
      if (isDeactivated(*error)) {
        co_await rejectStoredSession();
        co_return SignInOutcome::deactivated();
      }
      if (isSuspended(*error)) {
        co_await rejectStoredSession();
        co_return SignInOutcome::suspended();
      }
    }
    // Only the backend's word that the session is gone ends it. Anything else (a
    // proxy's 403, a 404, a captive portal's page, a time-out) is the offline
    // start: the user's messages and outbox must survive a bad network.
    if (failure->failure.is<AppFailureSessionRevoked>()) {
      co_await rejectStoredSession();
      co_return std::nullopt;
    }
    co_return SignInOutcome::signedIn(stored);
  }
  const auto& confirmed = checked.result.ok()->value;
  // The check succeeded but named no user or no session, so the stored one is treated as ended.
  if (!confirmed.user || !confirmed.session) {
    co_await rejectStoredSession();
    co_return std::nullopt;
  }
  if (confirmed.user->banned) {
    co_await rejectStoredSession();
    co_return SignInOutcome::suspended();
  }
  // A stored session has no password beside it to hold for the change. It is dropped, and the next
  // sign-in passes through signedIn(), which holds both.
  if (confirmed.user->mustChangePassword.value_or(false)) {
    co_await rejectStoredSession();
    endTokenInBackground(stored.accessToken);
    co_return std::nullopt;
  }
  // Only the expiry is taken over. An unchanged session is not saved again, which spares a write
  // and another true on signedInChanges().
  const Session current = stored.withExpiresAt(confirmed.session->expiresAt);
  if (!(current == stored)) {
    auto saving = deps_.sessions->save(current);
    co_await std::move(saving);
  }
  co_return SignInOutcome::signedIn(current);
}

// The session goes first: if the app quits during the wipe, the next restore() finds no session
// and checks for leftover data.
QCoro::Task<> ApiAuthRepository::rejectStoredSession() {
  co_await deps_.sessions->clear();
  co_await runWipe();
}

// ---- sign-out and revocations ------------------------------------------------

QCoro::Task<> ApiAuthRepository::signOut() {
  // Read before clear(), which forgets it. For a held password change this is the held token.
  const auto token = co_await deps_.sessions->bearerToken();
  co_await deps_.sessions->clear();
  co_await forgetAccessRequest();
  // The token is in memory: the wipe need not wait for the backend's answer, so
  // quitting during that call leaves no data behind.
  auto server = token ? signOutToken(deps_.client, *token, &clock_) : QCoro::Task<>();
  // The server call started when its task was created, so the wipe runs alongside it.
  co_await runWipe();
  if (token) co_await std::move(server);
}

QCoro::Task<> ApiAuthRepository::onRevoked(QString token, SessionEvent event) {
  if (handlingRevocation_ || deletingAccount_) co_return;
  const auto current = co_await deps_.sessions->bearerToken();
  // With no current token the optional is empty and never equals the reported one, so a notice
  // about an older session is ignored.
  if (current != token) co_return;
  // Checked again because another notice may have started its work while bearerToken() was
  // awaited.
  if (handlingRevocation_) co_return;
  co_await forgetRevokedSession();
  emitEvent(event);
}

QCoro::Task<> ApiAuthRepository::onPasswordChangeRequired(QString token) {
  if (handlingRevocation_) co_return;
  const auto stored = co_await deps_.sessions->read();
  // A held change means that the user is already on the way to a new password, so the notice is
  // ignored then.
  if (!stored || stored->accessToken != token || deps_.sessions->heldChange() || handlingRevocation_) co_return;
  co_await forgetRevokedSession();
  endTokenInBackground(token);
  emitEvent(SessionEvent::passwordResetByAdmin());
}

// A second notice about the same session, arriving meanwhile, finds the flag set and does nothing.
QCoro::Task<> ApiAuthRepository::forgetRevokedSession() {
  // Set before the first co_await, so no other notice can slip in between the caller's check and
  // this line.
  handlingRevocation_ = true;
  try {
    co_await deps_.sessions->clear();
    co_await forgetAccessRequest();
  } catch (...) {
    // Reset on failure too; a flag left set would make every later notice return at once.
    handlingRevocation_ = false;
    throw;
  }
  handlingRevocation_ = false;
}

void ApiAuthRepository::emitEvent(const SessionEvent& event) {
  // Revocation work can finish after dispose() has closed the stream; its event is then dropped.
  if (!events_.isClosed()) events_.add(event);
}

}  // namespace talvio
