// The session controller's gate rules over a scripted repository: the orders
// and races that the backend cannot be made to show on demand.

#include "core/di/di.h"
#include "core/utils/reactive/stream_await.h"
#include "core/utils/reactive/value_stream.h"
#include "core/utils/wait_for.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/application/session_controller.h"
#include "support/event_loop.h"
#include "support/in_memory_secure_store.h"
#include "core/security/secure_store_provider.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Answers every operation with what the test put in, when the test says so.
class ScriptedAuthRepository final : public AuthRepository {
 public:
  // Starts false, so a restore hangs until the test releases it; signOutReleased starts true, so a
  // sign-out runs straight through unless a test holds it.
  ValueStream<bool> restoreReleased{false};
  // Read only after the release, so a test may still set it while the restore is waiting. Left
  // empty, it means there was nothing to restore.
  std::optional<SignInOutcome> restoreOutcome;
  Result<SignInOutcome> signInResult = Ok(SignInOutcome::invalidCredentials());
  ValueStream<bool> signOutReleased{true};
  // Filled by signIn and signOut alone. A sign-out leaves two entries, "signOut" on entry and
  // "signedOut" at its end, so a call that overlaps it would show up between them.
  std::vector<QString> calls;
  StreamController<SessionEvent> events;
  StreamController<std::optional<AccessRequest>> requests;

  QCoro::Task<std::optional<Session>> currentSession() override { co_return std::nullopt; }
  QCoro::Task<std::optional<SignInOutcome>> restore() override {
    if (!restoreReleased.value()) co_await firstWhere(restoreReleased.watch(), [](bool v) { return v; });
    co_return restoreOutcome;
  }
  QCoro::Task<Result<SignInOutcome>> signIn(QString, QString) override {
    calls.push_back(QStringLiteral("signIn"));
    co_return signInResult;
  }
  QCoro::Task<> signOut() override {
    calls.push_back(QStringLiteral("signOut"));
    if (!signOutReleased.value()) co_await firstWhere(signOutReleased.watch(), [](bool v) { return v; });
    calls.push_back(QStringLiteral("signedOut"));
  }
  Stream<SessionEvent> sessionEvents() const override { return events.stream(); }
  QCoro::Task<Result<void>> cancelPendingSignIn() override { co_return Ok(); }
  QCoro::Task<Result<AccessRequest>> requestAccess(AccessRequestForm) override {
    co_return Err{AppFailure::conflict()};
  }
  Stream<std::optional<AccessRequest>> watchAccessRequest() override { return requests.stream(); }
  QCoro::Task<Result<void>> cancelAccessRequest() override { co_return Ok(); }
  QCoro::Task<Result<SignInOutcome>> changePassword(QString, std::optional<QString>) override {
    co_return Err{AppFailure::sessionRevoked()};
  }
  QCoro::Task<Result<void>> deleteAccount(QString) override { co_return Err{AppFailure::sessionRevoked()}; }
  void dispose() override {}
};

// The status is the one thing that varies; the fixed phone number is what the signed-out gate is
// expected to carry once a request is approved.
AccessRequest requestWith(AccessRequestStatus status) {
  AccessRequest request;
  request.id = QStringLiteral("ar-1");
  request.phone = QStringLiteral("+85598765432");
  request.requestedAt = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
  request.status = status;
  return request;
}

class SessionControllerTest : public ::testing::Test {
 protected:
  // The container gets the same objects the test keeps under their concrete types, so scripting
  // them changes what the controller sees. The container must stay declared after both pointers,
  // because members are initialised in declaration order and its overrides copy them.
  SessionControllerTest()
      : repository(std::make_shared<ScriptedAuthRepository>()),
        keyring(std::make_shared<InMemorySecureStore>()),
        container({authRepositoryProvider.overrideWithValue(std::shared_ptr<AuthRepository>(repository)),
                   secureStoreProvider.overrideWithValue(std::shared_ptr<SecureStore>(keyring))}) {}

  // Goes through the same provider as gate(), so calls made on the result act on the controller
  // whose state gate() reports.
  std::shared_ptr<SessionController> controller() { return container.read(sessionControllerProvider.notifier()); }
  AppGate gate() { return container.read(sessionControllerProvider); }

  std::shared_ptr<ScriptedAuthRepository> repository;
  std::shared_ptr<InMemorySecureStore> keyring;
  ProviderContainer container;
};

TEST_F(SessionControllerTest, AKeyringThatCannotBeReadHoldsTheStartUntilARetry) {
  // The fault is in place before the controller is first read, so the very first start already
  // meets it.
  keyring->failOn(QStringLiteral("talvio.session.v1"));
  // The restore is released with an outcome ready, so if it ran the gate would move to
  // pendingApproval; a gate still at starting therefore proves it was held back.
  repository->restoreReleased.set(true);
  repository->restoreOutcome = SignInOutcome::pendingApproval(requestWith(AccessRequestStatus::pending));
  auto c = controller();
  // The condition is never true, so this simply runs the event loop for the full 50 ms and gives a
  // wrong gate change time to happen.
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  // Not signed out: the restore never ran over a keyring it could not read.
  EXPECT_EQ(gate(), AppGate::starting());
  // The fault is still there, so this retry has to end where the first start did.
  c->retryStart();
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(gate(), AppGate::starting());

  keyring->clearFailures();
  c->retryStart();
  EXPECT_TRUE(processEventsUntil([&] { return gate() == AppGate::pendingApproval(); }));
  // Once the start went on, a retry changes nothing.
  c->retryStart();
  EXPECT_EQ(gate(), AppGate::pendingApproval());
}

TEST_F(SessionControllerTest, ALateRestoreDoesNotOverrideASignIn) {
  auto c = controller();
  EXPECT_EQ(gate(), AppGate::starting());
  repository->signInResult = Ok(SignInOutcome::mustChangePassword());
  // The sign-in completes while the restore is still waiting on restoreReleased, which sets up the
  // race.
  EXPECT_EQ(waitForTask(c->signIn(QStringLiteral("012345678"), QStringLiteral("pw"))), std::nullopt);
  EXPECT_EQ(gate(), AppGate::mustChangePassword());
  // An empty restore would normally lead to signedOut, so a gate that stays at mustChangePassword
  // shows that the late result was dropped.
  repository->restoreOutcome = std::nullopt;
  repository->restoreReleased.set(true);
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(gate(), AppGate::mustChangePassword());
}

TEST_F(SessionControllerTest, FormProblemsAreAnsweredBeforeAnyRequest) {
  auto c = controller();
  // A phone of one space counts as missing just like the empty password, and both problems come
  // back together rather than one at a time.
  const auto error = waitForTask(c->signIn(QStringLiteral(" "), QString()));
  EXPECT_EQ(error, std::optional<AuthFormError>(AuthFieldErrors{
                       {{AuthField::phone, FieldProblem::required}, {AuthField::password, FieldProblem::required}}}));
  EXPECT_TRUE(repository->calls.empty());
}

TEST_F(SessionControllerTest, ASignInWaitsForTheSignOutBeforeIt) {
  repository->restoreReleased.set(true);
  auto c = controller();
  ASSERT_TRUE(processEventsUntil([&] { return gate() == AppGate::signedOut(); }));
  // Held only now, after the start has settled at signedOut, so that the sign-out below stops
  // halfway.
  repository->signOutReleased.set(false);
  auto signingOut = c->signOut();
  EXPECT_EQ(gate(), AppGate::signedOut());
  repository->signInResult = Ok(SignInOutcome::deviceLimitReached(2));
  auto signingIn = c->signIn(QStringLiteral("012345678"), QStringLiteral("pw"));
  // Gives the sign-in time to reach the repository if it did not wait; the list must still hold
  // the lone "signOut" entry afterwards.
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(repository->calls, (std::vector<QString>{QStringLiteral("signOut")}));
  repository->signOutReleased.set(true);
  waitForTask(std::move(signingOut));
  EXPECT_EQ(waitForTask(std::move(signingIn)), std::nullopt);
  // "signedOut" standing before "signIn" is the proof that the repository saw the sign-in only
  // after the sign-out had ended.
  EXPECT_EQ(repository->calls,
            (std::vector<QString>{QStringLiteral("signOut"), QStringLiteral("signedOut"), QStringLiteral("signIn")}));
  // The sign-in returned no form error, because a reached limit is told through the gate, which
  // carries the 2 from the scripted outcome.
  EXPECT_EQ(gate(), AppGate::blocked(BlockedReason::deviceLimitReached(2)));
}

TEST_F(SessionControllerTest, SessionEventsBlockOnlyALiveSession) {
  repository->restoreOutcome = SignInOutcome::signedIn(Session{});
  repository->restoreReleased.set(true);
  controller();
  // The session must be live before the event is sent, or the event would have nothing to block.
  ASSERT_TRUE(processEventsUntil([&] { return gate() == AppGate::signedIn(); }));
  // Inactivity reaches the gate as the true in the blocked reason, with nullopt in the place
  // before it.
  repository->events.add(SessionEvent::signedOutRemotely(SignedOutBy::inactivity));
  EXPECT_EQ(gate(), AppGate::blocked(BlockedReason::signedOutRemotely(std::nullopt, true)));
  // A second event while blocked changes nothing.
  repository->events.add(SessionEvent::passwordResetByAdmin());
  EXPECT_EQ(gate(), AppGate::blocked(BlockedReason::signedOutRemotely(std::nullopt, true)));
}

TEST_F(SessionControllerTest, AFollowedRequestMovesThePendingGate) {
  repository->restoreOutcome = SignInOutcome::pendingApproval(requestWith(AccessRequestStatus::pending));
  repository->restoreReleased.set(true);
  controller();
  ASSERT_TRUE(processEventsUntil([&] { return gate() == AppGate::pendingApproval(); }));
  // The first value of a follow saying nothing is pending changes nothing.
  repository->requests.add(std::nullopt);
  EXPECT_EQ(gate(), AppGate::pendingApproval());
  // Approval does not sign the user in: the gate goes from pendingApproval to signedOut, carrying
  // the phone number of the request.
  repository->requests.add(requestWith(AccessRequestStatus::approved));
  EXPECT_EQ(gate(), AppGate::signedOut(QStringLiteral("+85598765432")));
}

}  // namespace
}  // namespace talvio
