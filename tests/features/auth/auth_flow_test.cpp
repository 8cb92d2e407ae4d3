// Sign-in, restore, sign-out, revocations and access requests end to end: the
// real dev backend, the real API client and a real keyring.

#include "core/security/secure_store_keys.h"
#include "core/utils/delay.h"
#include "core/utils/wait_for.h"
#include "features/auth/auth_harness.h"
#include "support/event_loop.h"
#include "support/eventually.h"
#include "support/fake_clock.h"
#include "support/forwarding_secure_store.h"
#include "support/log_capture.h"
#include "features/auth/data/auth_dtos.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using nlohmann::json;
using namespace std::chrono_literals;

// Local form with spaces. Sign-in has to send it as +85512345678, with the leading 0 replaced by
// the country code.
const QString kDemoPhone = QStringLiteral("012 345 678");
const QString kDemoPassword = QStringLiteral("talvio-demo");

// The keyring, answering reads of the store's key only after `hold`: an
// opening of the store is then still under way when a quick answer of the
// backend comes.
class SlowKeyReads final : public ForwardingSecureStore {
 public:
  SlowKeyReads(std::shared_ptr<SecureStore> keyring, std::chrono::milliseconds hold)
      : ForwardingSecureStore(std::move(keyring)), hold_(hold) {}
  QCoro::Task<std::optional<QString>> read(QString key) override {
    // The wait comes before the inner read and applies to dbKey alone, so session reads and writes
    // keep their normal speed. The key is taken by value because the coroutine uses it again after
    // being suspended.
    if (key == SecureStoreKeys::dbKey) co_await delayFor(hold_);
    co_return co_await inner()->read(std::move(key));
  }

 private:
  std::chrono::milliseconds hold_;
};

// Holds each removal of the stored access request for a while after it is
// done: another check can run inside that window.
class SlowRequestRemovals final : public ForwardingSecureStore {
 public:
  using ForwardingSecureStore::ForwardingSecureStore;
  QCoro::Task<> remove(QString key) override {
    // Worked out before the key is moved into the inner call; afterwards its content can no longer
    // be relied on.
    const bool held = key == SecureStoreKeys::accessRequest;
    co_await inner()->remove(std::move(key));
    if (!held) co_return;
    // Set once the entry is gone but before the wait, so a test that sees the flag knows it is
    // inside the 300 ms window. The wait takes clock_ explicitly: the test using this class holds
    // FakeTime still, and the window has to pass in real time.
    removed = true;
    co_await delayFor(300ms, clock_);
  }

  bool removed = false;

 private:
  SystemClock clock_;
};

// The dev backend and the keyring stay in place for the whole test while the harness, one run of
// the app, can be dropped and made again. What a new run knows therefore comes from the keyring,
// the backend or files on disk, not from memory.
class AuthFlow : public DevServerTest {
 protected:
  void SetUp() override {
    // The base comes first because the harness needs its server. The keyring check precedes the
    // rest, so a skipped test leaves harness_ null, which does no harm as its body does not run.
    DevServerTest::SetUp();
    SKIP_WITHOUT_KEYRING();
    keyring_ = authtest::keyringForThisTest();
    harness_ = std::make_unique<AuthHarness>(server(), keyring_);
  }

  void updateDemoUser(const json& fields) {
    server().control("POST", QStringLiteral("/control/users/update"), {{"userId", "user-demo"}, {"fields", fields}});
  }

  // Replaces the backend's answer for the phone-number sign-in route; other routes keep their own
  // behaviour.
  void script(int status, json body, std::map<std::string, std::string> headers = {}) {
    ScriptedAnswer answer;
    answer.method = QStringLiteral("POST");
    answer.path = QStringLiteral("/api/auth/sign-in/phone-number");
    answer.status = status;
    answer.body = std::move(body);
    answer.headers = std::move(headers);
    server().script(answer);
  }

  // A second run of the app over the same keyring.
  std::unique_ptr<AuthHarness> restart() {
    // The old run ends before the new one is made, so two runs do not work on the same keyring at
    // once. harness_ is null afterwards: use the returned run, or move it back into harness_
    // before code that needs it.
    harness_.reset();
    return std::make_unique<AuthHarness>(server(), keyring_);
  }

  // A run whose timers stand still: a check of an access request then answers
  // with the backend's decision, never with the stored request that a 3 s
  // fallback emits when the backend is slow to answer on a busy machine.
  std::unique_ptr<AuthHarness> restartOnStillTime() {
    harness_.reset();
    // Must stand between the end of the old run and the making of the new one, since a run takes
    // its clock when it is built. The fake time then stays installed until the fixture is
    // destroyed.
    time_.emplace();
    return std::make_unique<AuthHarness>(server(), keyring_);
  }

  // Before the harness: it outlives every run that takes its clock.
  std::optional<FakeTime> time_;
  std::shared_ptr<SecureStore> keyring_;
  std::unique_ptr<AuthHarness> harness_;
};

TEST_F(AuthFlow, SignInStoresTheSessionAndARestartRestoresIt) {
  auto outcome = waitForTask(harness_->repository->signIn(kDemoPhone, kDemoPassword));
  ASSERT_TRUE(outcome.ok()) << outcome.toString().toStdString();
  const auto* signedIn = outcome.ok()->value.as<SignInSignedIn>();
  ASSERT_NE(signedIn, nullptr) << outcome.toString().toStdString();
  EXPECT_EQ(signedIn->session.userId, QStringLiteral("user-demo"));
  EXPECT_FALSE(signedIn->session.accessToken.isEmpty());
  // The sign-in went out without a token, with the normalised number.
  const auto signIns = server().requests("POST", QStringLiteral("/api/auth/sign-in/phone-number"));
  ASSERT_EQ(signIns.size(), 1u);
  EXPECT_FALSE(signIns[0]["headers"].contains("authorization"));
  EXPECT_EQ(signIns[0]["body"]["phoneNumber"], "+85512345678");

  // The new run has no session in memory, so the matching token shows that it was stored in the
  // keyring and accepted again by the backend.
  auto second = restart();
  const auto restored = waitForTask(second->repository->restore());
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->as<SignInSignedIn>()->session.accessToken, signedIn->session.accessToken);
}

TEST_F(AuthFlow, ARevokedTokenMidSessionEndsInBlockedAndEverythingWiped) {
  auto controller = harness_->startController();
  ASSERT_TRUE(processEventsUntil([&] { return !(harness_->gate() == AppGate::starting()); }));
  EXPECT_EQ(harness_->gate(), AppGate::signedOut());
  EXPECT_EQ(waitForTask(controller->signIn(kDemoPhone, kDemoPassword)), std::nullopt);
  EXPECT_EQ(harness_->gate(), AppGate::signedIn());
  harness_->plantLocalData();

  // This changes the backend alone. The app still shows signedIn and learns of the revocation from
  // the next request it makes, here a plain GET that has nothing to do with sign-in.
  server().control("POST", QStringLiteral("/control/sessions/revoke"), {{"userId", "user-demo"}});
  // Any request with the old token now answers 401.
  const auto me =
      waitForTask(harness_->client->get(QStringLiteral("/api/v1/mobile/users/me"), [](const ApiResponse& response) {
        return UserMeDto::fromJson(response.body());
      }));
  // The caller gets sessionRevoked at once, while the wipe may still be running. That is why the
  // event loop is run until the local data is gone before the gate and the keyring are checked.
  EXPECT_EQ(me.err()->failure, AppFailure::sessionRevoked());

  ASSERT_TRUE(processEventsUntil([&] { return !harness_->localDataPresent(); }));
  EXPECT_EQ(harness_->gate(), AppGate::blocked(BlockedReason::signedOutRemotely(std::nullopt, false)));
  EXPECT_EQ(waitForTask(keyring_->read(SecureStoreKeys::session)), std::nullopt);
}

TEST_F(AuthFlow, AForcedPasswordChangeHoldsTheSessionUntilTheNewPasswordIsSet) {
  // Set before the sign-in, so that its answer already asks for the change and the session is held
  // instead of stored.
  updateDemoUser({{"mustChangePassword", true}});
  auto controller = harness_->startController();
  ASSERT_TRUE(processEventsUntil([&] { return harness_->gate() == AppGate::signedOut(); }));
  EXPECT_EQ(waitForTask(controller->signIn(kDemoPhone, kDemoPassword)), std::nullopt);
  EXPECT_EQ(harness_->gate(), AppGate::mustChangePassword());
  // Held in memory only, and used as the bearer meanwhile.
  EXPECT_EQ(waitForTask(keyring_->read(SecureStoreKeys::session)), std::nullopt);
  EXPECT_TRUE(waitForTask(harness_->sessions->bearerToken()).has_value());

  // Both arguments are the new password, as the successful call below shows. The comparison with
  // the current one therefore uses the password kept from the sign-in. A refusal leaves the
  // session held, so the second attempt can still use its token.
  EXPECT_EQ(waitForTask(controller->changePassword(QStringLiteral("talvio-demo"), QStringLiteral("talvio-demo"))),
            std::optional<AuthFormError>(AuthFieldErrors{{{AuthField::newPassword, FieldProblem::sameAsCurrent}}}));
  EXPECT_EQ(waitForTask(controller->changePassword(QStringLiteral("new-secret-1"), QStringLiteral("new-secret-1"))),
            std::nullopt);
  EXPECT_EQ(harness_->gate(), AppGate::signedIn());
  // The same read gave none while the change was pending; the session reaches the keyring once the
  // new password is accepted.
  EXPECT_TRUE(waitForTask(keyring_->read(SecureStoreKeys::session)).has_value());
}

TEST_F(AuthFlow, RefusedSignInsBecomeTheirBlockedReasons) {
  struct Case {
    const char* name;
    json fields;
    AppGate gate;
  };
  const std::vector<Case> cases{
      {"deactivated", {{"accountStatus", "deactivated"}}, AppGate::blocked(BlockedReason::deactivated())},
      {"banned", {{"banned", true}}, AppGate::blocked(BlockedReason::suspended())},
      {"device limit", {{"maxDevices", 1}}, AppGate::blocked(BlockedReason::deviceLimitReached(1))},
  };
  // Each case has its own backend state and its own keyring, named after it. Without the reset,
  // the deactivated status of the first case would still apply to the next ones.
  for (const auto& c : cases) {
    server().reset();
    updateDemoUser(c.fields);
    // One session already exists when the app signs in. With maxDevices at 1 that fills the limit,
    // so the third case is refused with a limit of 1; the other two are refused for their account
    // status.
    server().createSession(QStringLiteral("user-demo"));
    AuthHarness harness(server(), authtest::keyringForThisTest(QString::fromLatin1(c.name)));
    auto controller = harness.startController();
    ASSERT_TRUE(processEventsUntil([&] { return harness.gate() == AppGate::signedOut(); })) << c.name;
    EXPECT_EQ(waitForTask(controller->signIn(kDemoPhone, kDemoPassword)), std::nullopt) << c.name;
    EXPECT_EQ(harness.gate(), c.gate) << c.name;
    EXPECT_EQ(waitForTask(harness.sessions->read()), std::nullopt) << c.name;
    // A blocked screen is left by this explicit step, which leads back to a plain signedOut gate.
    controller->backToSignIn();
    EXPECT_EQ(harness.gate(), AppGate::signedOut()) << c.name;
  }
}

TEST_F(AuthFlow, ADeviceLimitAnswerCarriesTheBackendsLimit) {
  // Two sessions fill a limit of 2, so the third sign-in is refused. A limit other than 1 shows
  // that the number comes from the backend's answer and is not a constant in the app.
  updateDemoUser({{"maxDevices", 2}});
  server().createSession(QStringLiteral("user-demo"));
  server().createSession(QStringLiteral("user-demo"));
  const auto outcome = waitForTask(harness_->repository->signIn(kDemoPhone, kDemoPassword));
  EXPECT_EQ(outcome, Result<SignInOutcome>(Ok(SignInOutcome::deviceLimitReached(2))));
}

TEST_F(AuthFlow, ALockOutIsNeverReadAsInvalidCredentials) {
  auto controller = harness_->startController();
  ASSERT_TRUE(processEventsUntil([&] { return harness_->gate() == AppGate::signedOut(); }));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(waitForTask(controller->signIn(kDemoPhone, QStringLiteral("wrong"))),
              std::optional<AuthFormError>(AuthInvalidCredentials{}));
  }
  // The fifth wrong password locks the number; so does any answer with a wait.
  EXPECT_EQ(waitForTask(controller->signIn(kDemoPhone, QStringLiteral("wrong"))),
            std::optional<AuthFormError>(AuthRateLimited{std::chrono::seconds(300)}));
  // While the lock stands even the right password is refused. Reporting it as invalid credentials
  // would tell users that their correct password is wrong.
  EXPECT_EQ(waitForTask(controller->signIn(kDemoPhone, kDemoPassword)),
            std::optional<AuthFormError>(AuthRateLimited{std::chrono::seconds(300)}));

  // Lifts the lock, so that the answers below come from the scripts and not from the five failed
  // attempts.
  server().reset();
  // A 401 would normally mean wrong credentials; the retry-after header outranks the status and
  // gives the wait, 42 seconds.
  script(401, {{"message", "Too many attempts"}}, {{"retry-after", "42"}});
  EXPECT_EQ(waitForTask(controller->signIn(kDemoPhone, kDemoPassword)),
            std::optional<AuthFormError>(AuthRateLimited{std::chrono::seconds(42)}));
  // No header this time: the code alone marks the lock, and the wait stays unknown instead of
  // getting a made-up length.
  script(401, {{"code", "SIGN_IN_LOCKED"}, {"message", "Locked"}});
  EXPECT_EQ(waitForTask(controller->signIn(kDemoPhone, kDemoPassword)),
            std::optional<AuthFormError>(AuthRateLimited{std::nullopt}));
  EXPECT_EQ(harness_->gate(), AppGate::signedOut());
}

// Only the backend's word that the session is gone (a revoked session, an answer
// without a session, a ban) rejects it; whatever else a network puts in between
// keeps the session and the local data.
TEST_F(AuthFlow, RestoreRejectsTheSessionOnlyForTheBackendsWordThatItIsGone) {
  waitForTask(harness_->repository->signIn(kDemoPhone, kDemoPassword));
  const std::map<std::string, std::string> html{{"content-type", "text/html; charset=utf-8"}};
  const QByteArray portal = "<!doctype html><html><body><form>Sign in to the Wi-Fi</form></body></html>";
  // For a kept case the expected outcome is the stored session, and the outcome column is not
  // read. For a rejected one, nullopt means signed out with no reason to show. An absent body
  // differs from json(nullptr), which sends a JSON null, and rawBody carries answers that are not
  // JSON.
  struct Case {
    const char* name;
    int status;
    std::optional<json> body;
    std::optional<QByteArray> rawBody;
    std::map<std::string, std::string> headers;
    bool kept;
    std::optional<SignInOutcome> outcome;
  };
  // The status alone cannot decide. A 403 keeps the session when it says Forbidden or comes from a
  // portal, but rejects it with BANNED_USER. A 200 keeps it when the body is a web page and
  // rejects it when the body is null or has a null session.
  const std::vector<Case> cases{
      {"server error", 503, json{{"code", "MAINTENANCE"}}, {}, {}, true, std::nullopt},
      {"slow down", 429, json{{"message", "slow"}}, {}, {}, true, std::nullopt},
      {"proxy forbidden", 403, json{{"message", "Forbidden"}}, {}, {}, true, std::nullopt},
      {"not found", 404, json{{"message", "Not Found"}}, {}, {}, true, std::nullopt},
      {"portal page", 200, {}, portal, html, true, std::nullopt},
      {"portal page refused", 403, {}, portal, html, true, std::nullopt},
      {"revoked", 401, json{{"message", "Unauthorized"}}, {}, {}, false, std::nullopt},
      {"no session", 200, json{{"session", nullptr}, {"user", nullptr}}, {}, {}, false, std::nullopt},
      {"null", 200, json(nullptr), {}, {}, false, std::nullopt},
      {"banned", 403, json{{"code", "BANNED_USER"}}, {}, {}, false, SignInOutcome::suspended()},
      {"deactivated", 401, json{{"message", "Account deactivated"}}, {}, {}, false, SignInOutcome::deactivated()},
  };
  for (const auto& c : cases) {
    // Read through a new store object, so it reflects the keyring. Kept cases pass their session
    // on to the next case; a rejected case has wiped it, so the next one has to sign in again
    // first.
    auto stored = waitForTask(ApiSessionStore(keyring_).read());
    if (!stored) {
      waitForTask(harness_->repository->signIn(kDemoPhone, kDemoPassword));
      stored = waitForTask(ApiSessionStore(keyring_).read());
    }
    ASSERT_TRUE(stored) << c.name;
    ScriptedAnswer answer;
    answer.path = QStringLiteral("/api/auth/get-session");
    answer.status = c.status;
    answer.body = c.body;
    answer.rawBody = c.rawBody;
    answer.headers = c.headers;
    server().script(answer);
    auto run = restart();
    // Planted before the restore, so that both results can be seen: a kept session leaves this
    // data alone and a rejected one removes it.
    run->plantLocalData();
    const auto outcome = waitForTask(run->repository->restore());
    if (c.kept) {
      EXPECT_EQ(outcome, SignInOutcome::signedIn(*stored)) << c.name;
      EXPECT_TRUE(run->localDataPresent()) << c.name;
      EXPECT_EQ(waitForTask(ApiSessionStore(keyring_).read()), stored) << c.name;
    } else {
      EXPECT_EQ(outcome, c.outcome) << c.name;
      EXPECT_FALSE(run->localDataPresent()) << c.name;
      EXPECT_EQ(waitForTask(keyring_->read(SecureStoreKeys::session)), std::nullopt) << c.name;
    }
    // The next round may need harness_ to sign in again, and restart() left it null.
    harness_ = std::move(run);
  }
}

TEST_F(AuthFlow, ARestoreThatGetsNoAnswerInTimeStartsOfflineWithTheStoredSession) {
  waitForTask(harness_->repository->signIn(kDemoPhone, kDemoPassword));
  const auto stored = waitForTask(ApiSessionStore(keyring_).read());
  ASSERT_TRUE(stored);
  ScriptedAnswer answer;
  answer.path = QStringLiteral("/api/auth/get-session");
  // Far longer than this test waits in real time, so a restore that finishes must have given up on
  // the answer rather than received it.
  answer.delayMs = 30'000;
  server().script(answer);
  // Counted beforehand, so that the wait below looks for a new request and not for one made
  // earlier.
  const std::size_t asked = server().requests("GET", QStringLiteral("/api/auth/get-session")).size();

  // Installed first: the repository takes its clock when it is made.
  FakeTime time;
  auto run = restart();
  run->plantLocalData();
  auto restoring = run->repository->restore();
  ASSERT_TRUE(processEventsUntil(
      [&] { return server().requests("GET", QStringLiteral("/api/auth/get-session")).size() > asked; }));
  // Moved on only after the request has reached the backend, when the restore is truly waiting for
  // it. Nine seconds have to cover the restore's time limit; the 5s below bounds the real wait.
  time.advance(9s);
  EXPECT_EQ(waitForTask(std::move(restoring), 5s), SignInOutcome::signedIn(*stored));
  EXPECT_TRUE(run->localDataPresent());
}

TEST_F(AuthFlow, RestoreOfARevokedTokenWipesAndStartsSignedOut) {
  waitForTask(harness_->repository->signIn(kDemoPhone, kDemoPassword));
  server().control("POST", QStringLiteral("/control/sessions/revoke"), {{"userId", "user-demo"}});
  auto run = restart();
  run->plantLocalData();
  // A token found revoked at start-up gives no outcome at all, so the app opens signed out. The
  // same revocation during a running session ends in the blocked gate instead.
  EXPECT_EQ(waitForTask(run->repository->restore()), std::nullopt);
  EXPECT_FALSE(run->localDataPresent());
}

// The local store opens while the backend checks a stored session: a
// confirmed session finds it open. A rejected one's wipe waits for an opening
// still under way, then leaves neither key nor files.
TEST_F(AuthFlow, TheStoreOpensWhileAStoredSessionIsCheckedAndARejectionWipesItOnceOpened) {
  QTemporaryDir folder;
  const QString file = QDir(folder.path()).filePath(databaseFileName);
  // Looks for the main database and its outbox, each with SQLite's -wal and -shm companions: six
  // paths in all. It returns the names it finds, so a failed check says which file is left, and an
  // empty string means none.
  const auto storeFilesLeft = [&file] {
    QStringList left;
    for (const QString& main : {file, outboxFileFor(file)}) {
      for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(main + suffix)) left.append(QFileInfo(main + suffix).fileName());
      }
    }
    return left.join(QStringLiteral(", ")).toStdString();
  };
  waitForTask(harness_->repository->signIn(kDemoPhone, kDemoPassword));
  harness_.reset();

  ScriptedAnswer slow;
  slow.path = QStringLiteral("/api/auth/get-session");
  slow.delayMs = 3000;
  server().script(slow);
  auto run = std::make_unique<AuthHarness>(server(), keyring_, folder.path());
  auto restoring = run->repository->restore();
  // Stops at whichever comes first, the database file or the end of the restore. With the answer
  // held for 3000 ms, a file that appears while the restore is still unfinished proves that the
  // opening did not wait for the backend.
  ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(file) || restoring.isReady(); }, 10s));
  EXPECT_FALSE(restoring.isReady()) << "the store waited for the backend's answer";
  ASSERT_TRUE(waitForTask(std::move(restoring), 10s).has_value());
  run.reset();
  // Confirms that the first run left files behind; without them the empty result at the end would
  // prove nothing.
  EXPECT_NE(storeFilesLeft(), "");

  server().control("POST", QStringLiteral("/control/sessions/revoke"), {{"userId", "user-demo"}});
  // The key read takes 500 ms, so the rejection can arrive while the store is still opening. A
  // wipe that did not wait for the opening could delete first and have the files or the key
  // created again behind it.
  run = std::make_unique<AuthHarness>(server(), std::make_shared<SlowKeyReads>(keyring_, 500ms), folder.path());
  EXPECT_EQ(waitForTask(run->repository->restore(), 10s), std::nullopt);
  // Whatever the run still had under way ends with it.
  run.reset();
  EXPECT_EQ(storeFilesLeft(), "");
  EXPECT_EQ(waitForTask(keyring_->read(SecureStoreKeys::dbKey)), std::nullopt);
}

TEST_F(AuthFlow, StartUpWithLocalDataButNoSessionWipes) {
  // Nobody has signed in, so the keyring holds no session. The restore must still wipe, not return
  // early because there is nothing to check with the backend.
  harness_->plantLocalData();
  auto run = restart();
  EXPECT_EQ(waitForTask(run->repository->restore()), std::nullopt);
  EXPECT_FALSE(run->localDataPresent());
}

TEST_F(AuthFlow, SignOutClearsAndWipesWithoutWaitingForTheBackend) {
  auto controller = harness_->startController();
  ASSERT_TRUE(processEventsUntil([&] { return harness_->gate() == AppGate::signedOut(); }));
  waitForTask(controller->signIn(kDemoPhone, kDemoPassword));
  harness_->plantLocalData();
  ScriptedAnswer slow;
  slow.method = QStringLiteral("POST");
  slow.path = QStringLiteral("/api/auth/sign-out");
  // Longer than the 2500 ms allowed for the wipe below, so a wipe that waited for this answer
  // would run out of time and fail the test.
  slow.delayMs = 3000;
  server().script(slow);

  auto signingOut = controller->signOut();
  // Checked before the task is awaited: the gate has to change in the part of signOut that runs
  // before its first suspension.
  EXPECT_EQ(harness_->gate(), AppGate::signedOut());
  // The wipe is done while the backend still takes its time.
  ASSERT_TRUE(processEventsUntil([&] { return !harness_->localDataPresent(); }, 2500ms));
  EXPECT_EQ(waitForTask(keyring_->read(SecureStoreKeys::session)), std::nullopt);
  // The backend is still told, exactly once, although the user was signed out long before it
  // answered.
  waitForTask(std::move(signingOut));
  EXPECT_EQ(server().requests("POST", QStringLiteral("/api/auth/sign-out")).size(), 1u);
}

TEST_F(AuthFlow, AnAccessRequestIsFollowedUntilItIsDecided) {
  harness_ = restartOnStillTime();
  auto controller = harness_->startController();
  ASSERT_TRUE(processEventsUntil([&] { return harness_->gate() == AppGate::signedOut(); }));
  // The padded name has to arrive trimmed and split, " Sok  Dara " as first name Sok and last name
  // Dara.
  EXPECT_EQ(waitForTask(controller->requestAccess(
                {QStringLiteral(" Sok  Dara "), QStringLiteral("098 765 432"), QStringLiteral("secret123")})),
            std::nullopt);
  EXPECT_EQ(harness_->gate(), AppGate::pendingApproval());
  const auto created = server().requests("POST", QStringLiteral("/api/v1/mobile/access-requests"));
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["body"]["firstName"], "Sok");
  EXPECT_EQ(created[0]["body"]["lastName"], "Dara");
  EXPECT_FALSE(created[0]["headers"].contains("authorization"));

  // The same number again is a conflict.
  AuthHarness other(server(), authtest::keyringForThisTest(QStringLiteral("other")));
  // This run has a keyring of its own, like a second device, so the conflict can come only from
  // the backend. The number is typed without spaces here, yet both spellings normalise to
  // +85598765432.
  auto otherController = other.startController();
  ASSERT_TRUE(processEventsUntil([&] { return other.gate() == AppGate::signedOut(); }));
  EXPECT_EQ(waitForTask(otherController->requestAccess(
                {QStringLiteral("Sok Dara"), QStringLiteral("098765432"), QStringLiteral("secret123")})),
            std::optional<AuthFormError>(AuthAlreadyRequested{}));

  server().control("POST", QStringLiteral("/control/access-requests/decide"),
                   {{"phoneNumber", "+85598765432"}, {"status", "rejected"}, {"reason", "Unknown person"}});
  // Timers stand still, so no scheduled check will notice the decision; this call asks for it. The
  // gate is then awaited because it may follow shortly after the check ends.
  waitForTask(controller->checkAccessRequest());
  EXPECT_EVENTUALLY_EQ(harness_->gate(),
                       AppGate::blocked(BlockedReason::requestRejected(QStringLiteral("Unknown person"))));
}

TEST_F(AuthFlow, AWatcherThatLeavesOnTheDecisionHearsNothingMore) {
  waitForTask(harness_->repository->requestAccess(
      {QStringLiteral("Sok Dara"), QStringLiteral("098765432"), QStringLiteral("secret123")}));
  // Decided before anyone watches, so that the watch meets a final answer, the point at which it
  // has a value to deliver and also a reason to end.
  server().control("POST", QStringLiteral("/control/access-requests/decide"),
                   {{"phoneNumber", "+85598765432"}, {"status", "rejected"}, {"reason", "Unknown person"}});
  // As an await of the first value does: it leaves inside that value's delivery,
  // and what it listened with is gone once it has.
  int values = 0;
  int ends = 0;
  // Declared before listening so that the value callback can reach it by reference and cancel from
  // within its own delivery.
  Subscription subscription;
  subscription = harness_->repository->watchAccessRequest().listen(
      [&](const std::optional<AccessRequest>&) {
        ++values;
        subscription.cancel();
      },
      {}, [&] { ++ends; });
  ASSERT_TRUE(processEventsUntil([&] { return values > 0; }));
  // The condition is never true, so this simply runs the event loop for 300 ms, giving a stray
  // second value or a late end the chance to show up.
  processEventsUntil([] { return false; }, 300ms);
  EXPECT_EQ(values, 1);
  EXPECT_EQ(ends, 0) << "the watch ended a listener that had left";
}

TEST_F(AuthFlow, AnApprovedRequestOffersItsNumberAndARestartResumesAPendingOne) {
  waitForTask(harness_->repository->requestAccess(
      {QStringLiteral("Sok Dara"), QStringLiteral("098765432"), QStringLiteral("secret123")}));
  auto run = restartOnStillTime();
  auto controller = run->startController();
  // Nothing was entered in this run: the pending gate comes from the request that the earlier run
  // left in the keyring.
  ASSERT_EVENTUALLY_EQ(run->gate(), AppGate::pendingApproval());

  server().control("POST", QStringLiteral("/control/access-requests/decide"),
                   {{"phoneNumber", "+85598765432"}, {"status", "approved"}});
  waitForTask(controller->checkAccessRequest());
  // The gate carries the approved number, so the sign-in form can offer it; a plain signedOut()
  // would not compare equal.
  ASSERT_EVENTUALLY_EQ(run->gate(), AppGate::signedOut(QStringLiteral("+85598765432")));
  // The stored request also contains the chosen password, so it has to go once the decision is
  // known. The removal may end after the gate has changed, hence the wait.
  EXPECT_EVENTUALLY(!waitForTask(keyring_->read(SecureStoreKeys::accessRequest)));
  // The new account signs in with the password of the request.
  EXPECT_EQ(waitForTask(controller->signIn(QStringLiteral("098765432"), QStringLiteral("secret123"))), std::nullopt);
  EXPECT_EVENTUALLY_EQ(run->gate(), AppGate::signedIn());
  harness_ = std::move(run);
}

TEST_F(AuthFlow, ACheckThatMeetsTheDecisionMidWayStillOffersTheApprovedNumber) {
  waitForTask(harness_->repository->requestAccess(
      {QStringLiteral("Sok Dara"), QStringLiteral("098765432"), QStringLiteral("secret123")}));
  // Same order as restartOnStillTime, written out because this run needs the keyring wrapped in
  // SlowRequestRemovals.
  harness_.reset();
  time_.emplace();
  auto keyring = std::make_shared<SlowRequestRemovals>(keyring_);
  auto run = std::make_unique<AuthHarness>(server(), keyring);
  auto controller = run->startController();
  ASSERT_EVENTUALLY_EQ(run->gate(), AppGate::pendingApproval());

  server().control("POST", QStringLiteral("/control/access-requests/decide"),
                   {{"phoneNumber", "+85598765432"}, {"status", "approved"}});
  // The first check sees the decision and forgets the stored request; a
  // second one starts before the first has told anyone.
  auto first = controller->checkAccessRequest();
  ASSERT_TRUE(processEventsUntil([&] { return keyring->removed; }));
  // By now the stored request is gone, but the first check is held in its 300 ms wait. The second
  // check finds nothing stored, and taking that for "no request" would lead to a signedOut gate
  // without the number.
  auto second = controller->checkAccessRequest();
  // The later check is awaited first, as it can finish while the first is still held. Whichever
  // ends last, the gate must show the approved number.
  waitForTask(std::move(second));
  waitForTask(std::move(first));
  EXPECT_EQ(run->gate(), AppGate::signedOut(QStringLiteral("+85598765432")));
  harness_ = std::move(run);
}

}  // namespace
}  // namespace talvio
