/*
 * Decides which gate the app shows, from the first start to sign-out. build() answers "starting"
 * and schedules restore(); after that the gate moves through sign-in outcomes, the followed access
 * request, session events and the user's own actions. Methods that act on a backend answer take a
 * lifetime guard before their first await and drop the answer if the build has been replaced
 * meanwhile. Sign-out moves the gate first and clears up afterwards, and signIn() waits for that
 * work through pendingSignOut_.
 */
#include "features/auth/application/session_controller.h"

#include "shared/store/local_data_wiper.h"
#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/security/secure_store_exception.h"
#include "core/security/secure_store_keys.h"
#include "core/security/secure_store_provider.h"
#include "core/security/tls_trust.h"
#include "core/utils/reactive/stream_await.h"

#include <QTimer>
#include "features/auth/application/auth_providers.h"
#include "features/devices/application/device_providers.h"

namespace talvio {

namespace {

const QString kSessionControllerLog = QStringLiteral("talvio.session");

void logWarning(const QString& message, std::exception_ptr error = {}) {
  developerLog(kSessionControllerLog, LogLevel::warning, message, error);
}

BlockedReason blockedReasonOf(const SessionEvent& event) {
  if (event.as<SessionPasswordResetByAdmin>()) return BlockedReason::passwordReset();
  if (event.as<SessionDeactivated>()) return BlockedReason::deactivated();
  // Relies on the event being a remote sign-out once the two kinds above are ruled out, because
  // the pointer is used without a check. A new kind of session event needs its own branch before
  // this line.
  const SignedOutBy by = event.as<SessionSignedOutRemotely>()->by;
  // Has three states: true for an administrator, false for another device, and unset for other
  // origins. Inactivity leaves it unset and is passed on as the second argument.
  std::optional<bool> byAdministrator;
  if (by == SignedOutBy::administrator) byAdministrator = true;
  if (by == SignedOutBy::anotherDevice) byAdministrator = false;
  return BlockedReason::signedOutRemotely(byAdministrator, by == SignedOutBy::inactivity);
}

}  // namespace

AppGate SessionController::build(Ref& ref) {
  ref_ = ref;
  // Watched, so a new repository rebuilds this controller; the store on the next line is only
  // read.
  repository_ = ref.watch(authRepositoryProvider);
  store_ = ref.read(secureStoreProvider);
  heldByKeyring_ = false;
  lifetime_ += repository_->sessionEvents().listen([this](const SessionEvent& event) { onSessionEvent(event); });
  ref.onDispose([this] {
    // Answers that arrive for this build from now on are dropped.
    lifetime_.renew();
    stopFollowing();
  });
  // After the build: a restore that answers at once must not set the state inside it.
  QTimer::singleShot(0, lifetime_.bind([this] { spawn(restore()); }));
  return AppGate::starting();
}

// Ends in one of two ways. An unreadable keyring leaves the gate at "starting" and sets
// heldByKeyring_, which retryStart() needs. Otherwise enter() gets the outcome, which is still
// empty if the repository threw, and an empty outcome means signed out.
QCoro::Task<> SessionController::restore() {
  const LifetimeGuard alive = lifetime_.guard();
  // Local shares keep both objects alive across the awaits, even if a rebuild replaces the
  // members.
  auto repository = repository_;
  auto store = store_;
  // The keyring opens first, its prompt explained by the starting screen. A
  // restore over a keyring that cannot be read would start signed out, wipe
  // the local data and then fail to keep the next sign-in.
  bool sessionStored = false;
  try {
    // Built outside the co_await: its temporaries must not live across the suspension.
    auto checking = store->containsKey(SecureStoreKeys::session);
    sessionStored = co_await std::move(checking);
  } catch (const SecureStoreException&) {
    logWarning(QStringLiteral("the secure store cannot be used: "), std::current_exception());
    if (alive && state() == AppGate::starting()) heldByKeyring_ = true;
    co_return;
  }
  // The backend checks a stored session next: the TLS library loads meanwhile.
  if (sessionStored) startPreparingTls();
  std::optional<SignInOutcome> outcome;
  try {
    outcome = co_await repository->restore();
  } catch (const std::exception&) {
    logWarning(QStringLiteral("restore failed: "), std::current_exception());
  }
  // A gate changed meanwhile, by a sign-in for example, wins.
  if (alive && state() == AppGate::starting()) enter(outcome);
}

// The common way from an outcome to a gate for restore(), signIn() and changePassword().
void SessionController::enter(const std::optional<SignInOutcome>& outcome) {
  // Comes first, because the pending branch below may start following again and that subscription
  // must survive.
  stopFollowing();
  if (!outcome) {
    setState(AppGate::signedOut());
    return;
  }
  std::visit(
      [this](const auto& value) {
        using V = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<V, SignInInvalidCredentials>) {
          setState(AppGate::signedOut());
        } else if constexpr (std::is_same_v<V, SignInDeactivated>) {
          setState(AppGate::blocked(BlockedReason::deactivated()));
        } else if constexpr (std::is_same_v<V, SignInSuspended>) {
          setState(AppGate::blocked(BlockedReason::suspended()));
        } else if constexpr (std::is_same_v<V, SignInRequestRejected>) {
          setState(AppGate::blocked(BlockedReason::requestRejected(value.reason)));
        } else if constexpr (std::is_same_v<V, SignInPendingApproval>) {
          // The gate is set before following starts: the listener ignores requests while the gate
          // is not pendingApproval, so one delivered at once would be lost in the other order.
          setState(AppGate::pendingApproval());
          followAccessRequest();
        } else if constexpr (std::is_same_v<V, SignInDeviceLimitReached>) {
          setState(AppGate::blocked(BlockedReason::deviceLimitReached(value.maxDevices)));
        } else if constexpr (std::is_same_v<V, SignInMustChangePassword>) {
          setState(AppGate::mustChangePassword());
        } else {
          // Each outcome not named above opens the app. A new alternative that must not do so
          // needs its own branch.
          setState(AppGate::signedIn());
        }
      },
      outcome->variant());
}

// None means that the form has nothing to show: the gate has moved, or the answer came too late
// for this build. Blocked and pending outcomes are therefore not errors here; the gate shows them.
QCoro::Task<std::optional<AuthFormError>> SessionController::signIn(QString phone, QString password) {
  const LifetimeGuard alive = lifetime_.guard();
  const auto problems = validateSignIn(phone, password);
  if (!problems.empty()) co_return AuthFieldErrors{problems};
  // A sign-in never overlaps the end of the previous session.
  if (auto pending = pendingSignOut_) {
    // A finished sign-out leaves its value at true, so later sign-ins pass without waiting.
    if (!pending->value()) co_await firstWhere(pending->watch(), [](bool done) { return done; });
  }
  auto repository = repository_;
  const auto result = co_await repository->signIn(phone, password);
  if (!alive) co_return std::nullopt;
  if (const Err* failure = result.err()) co_return formErrorFor(failure->failure);
  const SignInOutcome& outcome = result.ok()->value;
  // Returned before enter(), which would set the signed-out gate and leave the form without a
  // message.
  if (outcome.is<SignInInvalidCredentials>()) co_return AuthInvalidCredentials{};
  enter(outcome);
  co_return std::nullopt;
}

QCoro::Task<std::optional<AuthFormError>> SessionController::requestAccess(AccessRequestForm form) {
  const LifetimeGuard alive = lifetime_.guard();
  const auto problems = validateRequestAccess(form.name, form.phone, form.password);
  if (!problems.empty()) co_return AuthFieldErrors{problems};
  // Trimmed after validation and before sending, so the backend gets the name without outer
  // spaces.
  form.name = form.name.trimmed();
  auto repository = repository_;
  auto awaiting24 = repository->requestAccess(form);
  const auto result = co_await std::move(awaiting24);
  if (!alive) co_return std::nullopt;
  if (const Err* failure = result.err()) {
    // Conflict and forbidden have their own sentences for an access request, so they are picked
    // out before the general mapping.
    if (failure->failure.is<AppFailureConflict>()) co_return AuthAlreadyRequested{};
    if (failure->failure.is<AppFailureForbidden>()) co_return AuthRequestsClosed{};
    co_return formErrorFor(failure->failure);
  }
  stopFollowing();
  setState(AppGate::pendingApproval());
  followAccessRequest();
  co_return std::nullopt;
}

void SessionController::followAccessRequest() {
  // Held by a shared pointer so that the flag outlives this method and stays the same if the
  // listener is copied.
  auto first = std::make_shared<bool>(true);
  accessRequestFollow_ =
      repository_->watchAccessRequest().listen([this, first](const std::optional<AccessRequest>& request) {
        const bool isFirst = *first;
        *first = false;
        // The flag above is cleared even for an item that is ignored here.
        if (state() == AppGate::pendingApproval()) onAccessRequest(request, isFirst);
      });
}

void SessionController::onAccessRequest(const std::optional<AccessRequest>& request, bool first) {
  if (!request) {
    // An empty first item only says that no request is known yet, so the gate stays. For the
    // sequence none, pending, none, the first two change nothing and the third signs out.
    if (first) return;
    stopFollowing();
    setState(AppGate::signedOut());
    return;
  }
  switch (request->status) {
    case AccessRequestStatus::pending:
      return;
    case AccessRequestStatus::approved:
      stopFollowing();
      // Approval does not sign in by itself: the user returns to the sign-in gate, which carries
      // the phone number of the request.
      setState(AppGate::signedOut(request->phone));
      return;
    case AccessRequestStatus::rejected:
      stopFollowing();
      setState(AppGate::blocked(BlockedReason::requestRejected(request->rejectionReason)));
      return;
  }
}

// Looks at the request once, beside the followed stream. It passes false for `first`, so an empty
// answer moves the gate to signed out at once instead of being skipped. A stream that ends without
// an item counts as an empty answer.
QCoro::Task<> SessionController::checkAccessRequest() {
  const LifetimeGuard alive = lifetime_.guard();
  auto repository = repository_;
  std::optional<AccessRequest> request;
  try {
    request = co_await firstOf(repository->watchAccessRequest());
  } catch (const StreamEndedError&) {
    request.reset();
  }
  if (alive && state() == AppGate::pendingApproval()) onAccessRequest(request, false);
}

QCoro::Task<std::optional<AuthFormError>> SessionController::cancelAccessRequest() {
  const LifetimeGuard alive = lifetime_.guard();
  auto repository = repository_;
  const auto result = co_await repository->cancelAccessRequest();
  if (!alive) co_return std::nullopt;
  if (const Err* failure = result.err()) {
    // A conflict is not shown as an error. The request is read again, and its present status
    // decides where the gate goes.
    if (failure->failure.is<AppFailureConflict>()) {
      co_await checkAccessRequest();
      co_return std::nullopt;
    }
    co_return formErrorFor(failure->failure);
  }
  stopFollowing();
  setState(AppGate::signedOut());
  co_return std::nullopt;
}

QCoro::Task<std::optional<AuthFormError>> SessionController::cancelPendingSignIn() {
  const LifetimeGuard alive = lifetime_.guard();
  auto repository = repository_;
  const auto result = co_await repository->cancelPendingSignIn();
  if (!alive) co_return std::nullopt;
  // On failure the gate and the followed request stay as they are, so the user can try again.
  if (const Err* failure = result.err()) co_return formErrorFor(failure->failure);
  stopFollowing();
  setState(AppGate::signedOut());
  co_return std::nullopt;
}

QCoro::Task<std::optional<AuthFormError>> SessionController::changePassword(QString newPassword, QString confirmation) {
  const LifetimeGuard alive = lifetime_.guard();
  const auto problems = validateNewPassword(newPassword, confirmation);
  if (!problems.empty()) co_return AuthFieldErrors{problems};
  auto repository = repository_;
  // Sent without a current password, unlike in changeOwnPassword(). The answer is a sign-in
  // outcome, which enter() turns into the next gate.
  auto awaiting23 = repository->changePassword(newPassword, std::nullopt);
  const auto result = co_await std::move(awaiting23);
  if (!alive) co_return std::nullopt;
  if (const Err* failure = result.err()) {
    if (failure->failure.is<AppFailureSessionRevoked>()) {
      setState(AppGate::signedOut());
      co_return std::nullopt;
    }
    co_return formErrorFor(failure->failure);
  }
  enter(result.ok()->value);
  co_return std::nullopt;
}

// Leaves the gate alone and tells the caller how the change ended: form errors, aborted by a
// rebuild, session ended, or done.
QCoro::Task<OwnPasswordAnswer> SessionController::changeOwnPassword(QString currentPassword, QString newPassword,
                                                                    QString confirmation) {
  const LifetimeGuard alive = lifetime_.guard();
  const auto problems = validateChangePassword(currentPassword, newPassword, confirmation);
  if (!problems.empty()) co_return AuthFormError(AuthFieldErrors{problems});
  auto repository = repository_;
  auto awaiting22 = repository->changePassword(newPassword, currentPassword);
  const auto result = co_await std::move(awaiting22);
  if (!alive) co_return AccountChangeEnd::aborted;
  if (const Err* failure = result.err()) {
    // The session event that ended the session moves the gate.
    if (failure->failure.is<AppFailureSessionRevoked>()) co_return AccountChangeEnd::sessionEnded;
    co_return formErrorFor(failure->failure);
  }
  // The change signed the other devices out: their list is stale.
  ref_.invalidate(myDevicesProvider);
  co_return AccountChangeEnd::done;
}

QCoro::Task<DeletionAnswer> SessionController::deleteAccount(QString password) {
  const LifetimeGuard alive = lifetime_.guard();
  auto repository = repository_;
  auto deleting = repository->deleteAccount(password);
  const auto result = co_await std::move(deleting);
  if (!alive) co_return AccountChangeEnd::aborted;
  if (const Err* failure = result.err()) {
    if (failure->failure.is<AppFailureSessionRevoked>()) co_return AccountChangeEnd::sessionEnded;
    // The failure goes back as it is, not mapped to a form error as in the other methods.
    co_return failure->failure;
  }
  stopFollowing();
  // Set before the clean-up, so the user leaves the signed-in screens at once. Session events that
  // arrive during it are then ignored and cannot replace this reason.
  setState(AppGate::blocked(BlockedReason::accountDeleted()));
  co_await signOutWork();
  co_return AccountChangeEnd::done;
}

// The gate changes before the first await, so the caller sees it at once; the task itself
// completes when the clean-up has ended, also when that failed with a logged exception.
QCoro::Task<> SessionController::signOut() {
  stopFollowing();
  setState(AppGate::signedOut());
  co_await signOutWork();
}

QCoro::Task<> SessionController::signOutAfterTooManyPinAttempts() {
  stopFollowing();
  // Same order as signOut(), but the blocked gate tells the user why the session ended.
  setState(AppGate::blocked(BlockedReason::tooManyPinAttempts()));
  co_await signOutWork();
}

QCoro::Task<> SessionController::signOutWork() {
  auto done = std::make_shared<ValueStream<bool>>(false);
  // Published before the work starts, so a sign-in from now on finds it and waits. Each sign-out
  // gets a new stream, as a finished one stays at true.
  pendingSignOut_ = done;
  // The repository and the flag are parameters, not captures. A coroutine keeps its parameters in
  // its own frame, while captures would die with this lambda although the spawned work may still
  // run.
  auto work = [](std::shared_ptr<AuthRepository> repository, std::shared_ptr<ValueStream<bool>> done) -> QCoro::Task<> {
    try {
      // Clears the session keys, wipes local data and tells the backend, in that order.
      co_await repository->signOut();
    } catch (const std::exception&) {
      logWarning(QStringLiteral("sign-out failed: "), std::current_exception());
    }
    // Reached after a caught failure too; otherwise the waiting sign-out and the next sign-in
    // would never go on.
    done->set(true);
  };
  spawn(work(repository_, done));
  // The work may have finished inside spawn() already, so the value is checked before waiting for
  // a change.
  if (!done->value()) co_await firstWhere(done->watch(), [](bool finished) { return finished; });
}

void SessionController::retryStart() {
  if (!heldByKeyring_ || !(state() == AppGate::starting())) return;
  // Cleared before restoring, so a second "Try again" does not start another restore beside this
  // one. restore() sets it again if the keyring still cannot be read.
  heldByKeyring_ = false;
  // The user's own "Try again": a keyring prompt they dismissed may open again.
  store_->askAgain();
  spawn(restore());
}

void SessionController::backToSignIn() {
  stopFollowing();
  setState(AppGate::signedOut());
}

void SessionController::onSessionEvent(const SessionEvent& event) {
  const AppGate gate = state();
  // Only these two gates have a session to lose. An event at another gate, for example after the
  // user's own sign-out, must not replace what is shown there.
  if (!(gate == AppGate::signedIn()) && !(gate == AppGate::mustChangePassword())) return;
  stopFollowing();
  setState(AppGate::blocked(blockedReasonOf(event)));
  // Runs on its own, since this handler cannot await. The blocked gate does not wait for the wipe.
  spawn(wipeLocalData());
}

// A failed wipe is logged and goes no further; the gate stays as onSessionEvent() set it.
QCoro::Task<> SessionController::wipeLocalData() {
  try {
    co_await ref_.read(localDataWiperProvider)->wipe();
  } catch (const std::exception&) {
    logWarning(QStringLiteral("wiping local data failed: "), std::current_exception());
  }
}

// Also called when nothing is followed, as at the start of signOut(), so cancelling an idle
// subscription has to stay harmless.
void SessionController::stopFollowing() { accessRequestFollow_.cancel(); }

const NotifierProvider<SessionController> sessionControllerProvider{"sessionControllerProvider"};

}  // namespace talvio
