/*
 * Drives the app lock controller over an in-memory store, a PBKDF2 hasher and a fake clock, with
 * scripted biometrics and a sign-out that just counts. Stored state has to be in place before
 * make(), because a new controller takes its first status from the store. Order matters afterwards
 * too: an accepted PIN opens the lock and yields the grant that changing the PIN needs, and waits
 * end when the test advances the clock. The controller sees the fixture's policy through a
 * callback, so a test can change it midway.
 */
#include "core/security/secure_store_keys.h"
#include "core/utils/wait_for.h"
#include "features/app_lock/application/app_lock_controller.h"
#include "features/app_lock/data/pbkdf2_pin_hasher.h"
#include "features/app_lock/data/secure_app_lock_repository.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "support/in_memory_secure_store.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using std::chrono::seconds;

// Separate counters tell the two reasons for a sign-out apart. Nothing is really signed out, so
// the controller can still be inspected afterwards.
struct RecordingSignOut final : AppLockSignOut {
  int tooManyPins = 0;
  int unreadable = 0;
  void signOutAfterTooManyPinAttempts() override { ++tooManyPins; }
  void signOutAfterUnreadableLock() override { ++unreadable; }
};

// Answers at once with whatever the test has set. A prompt count of 0 shows that the controller
// refused before asking the user.
struct ScriptedBiometrics final : BiometricAuthenticator {
  BiometricResult answer = BiometricResult::success;
  int prompts = 0;
  QString reason;
  QCoro::Task<BiometricKind> availableKind() override { co_return BiometricKind::fingerprint; }
  QCoro::Task<BiometricResult> authenticate(QString asked) override {
    ++prompts;
    reason = asked;
    co_return answer;
  }
};

class AppLockControllerTest : public ::testing::Test {
 protected:
  // The controller receives a raw pointer to this clock. Controllers are locals of the test
  // bodies, so they are gone before the fixture's members.
  FakeTime time;
  std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<SecureAppLockRepository> repository = std::make_shared<SecureAppLockRepository>(store);
  // The smallest count a stored hash may have keeps the tests quick.
  std::shared_ptr<Pbkdf2PinHasher> hasher = std::make_shared<Pbkdf2PinHasher>(1000);
  std::shared_ptr<RecordingSignOut> signOut = std::make_shared<RecordingSignOut>();
  std::shared_ptr<ScriptedBiometrics> biometrics = std::make_shared<ScriptedBiometrics>();
  // Starts with a policy that permits turning the lock off; a default-constructed one does not, as
  // the turn-off test relies on.
  std::optional<SecurityPolicy> policy = [] {
    SecurityPolicy p;
    p.appLockRequired = false;
    return p;
  }();
  // Keeps every value the controller reports, in order, so repeated or missing calls show up as
  // well as wrong ones.
  std::vector<bool> privacy;

  // Builds a fresh controller over the fixture's current members, much like an app restart on the
  // same storage. Replacing a member later affects the next make(), not a controller already
  // built.
  std::shared_ptr<AppLockController> make(bool supported = true) {
    AppLockController::Inputs inputs;
    inputs.supported = supported;
    inputs.repository = repository;
    inputs.hasher = hasher;
    inputs.biometrics = biometrics;
    inputs.signOut = signOut;
    inputs.policy = [this] { return policy; };
    inputs.recentsPrivacy = [this](bool on) { privacy.push_back(on); };
    inputs.clock = &time.clock();
    return AppLockController::create(std::move(inputs));
  }

  // Writes through the repository instead of the controller, with a real hash that checkPin can
  // verify. Called before make(), it gives a controller that starts locked.
  void storePin(const QString& pin, std::optional<std::chrono::microseconds> autoLock = std::nullopt,
                bool biometricsOn = false) {
    waitForTask(repository->writeSettings(AppLockSettings{waitForTask(hasher->hash(pin)), biometricsOn, autoLock}));
  }

  // Throws when the lock is off or unsupported, so a wrong status fails the test with a message
  // instead of a null dereference.
  static const AppLockOn& on(const std::shared_ptr<AppLockController>& controller) {
    const AppLockOn* value = controller->status().on();
    if (!value) throw std::runtime_error("the lock is not on");
    return *value;
  }
};

TEST_F(AppLockControllerTest, UnsupportedBuildReadsNothing) {
  storePin(QStringLiteral("1234"));
  // Drops the calls storePin made, so an empty list below means the controller itself did not
  // touch the store.
  store->clearCalls();
  auto controller = make(false);
  EXPECT_TRUE(controller->status().is<AppLockUnsupported>());
  EXPECT_TRUE(store->calls().isEmpty());
  // Even the right PIN gets the store-failed answer here, since an unsupported build has nothing
  // to compare it with.
  EXPECT_EQ(waitForTask(controller->checkPin(QStringLiteral("1234"))), PinCheck(PinStoreFailed{}));
  EXPECT_FALSE(waitForTask(controller->setPin(QStringLiteral("1234"))));
  EXPECT_TRUE(privacy.empty());
}

TEST_F(AppLockControllerTest, StartsOffWithoutAPinAndLockedWithOneWhoseWaitResumes) {
  EXPECT_TRUE(make()->status().is<AppLockOff>());
  EXPECT_EQ(privacy, std::vector<bool>{false});

  storePin(QStringLiteral("1234"), seconds(60));
  // Six failures and a wait with 20 seconds left are stored before the controller exists, as if
  // the app had been closed during the wait.
  waitForTask(repository->writeAttempts(PinAttempts{6, time.clock().now().addSecs(20)}));
  auto controller = make();
  EXPECT_TRUE(on(controller).locked);
  EXPECT_EQ(on(controller).failedAttempts, 6);
  EXPECT_EQ(on(controller).autoLock, seconds(60));
  ASSERT_TRUE(on(controller).wait);
  EXPECT_EQ(on(controller).wait->remaining(), seconds(20));
  // During a wait even the right PIN is turned away. Once exactly the remaining 20 seconds have
  // passed, the same PIN is accepted.
  EXPECT_EQ(waitForTask(controller->checkPin(QStringLiteral("1234"))), PinCheck(PinWaiting{}));
  time.advance(seconds(20));
  EXPECT_TRUE(std::holds_alternative<PinAccepted>(waitForTask(controller->checkPin(QStringLiteral("1234")))));
  EXPECT_FALSE(on(controller).locked);
}

TEST_F(AppLockControllerTest, FailsClosedOnAnUnreadableRecordOrAStoreError) {
  // Valid JSON but without a PIN. Reading this as "no PIN" would open the app, so the controller
  // has to start locked and ask for a sign-out.
  waitForTask(store->write(SecureStoreKeys::appLock, QStringLiteral(R"({"biometricsEnabled":true})")));
  LogCapture log;
  auto unreadable = make();
  EXPECT_TRUE(on(unreadable).locked);
  EXPECT_EQ(signOut->unreadable, 1);
  EXPECT_EQ(waitForTask(unreadable->checkPin(QStringLiteral("1234"))), PinCheck(PinStoreFailed{}));
  EXPECT_TRUE(on(unreadable).locked);

  // Replaces the broken record with a good one, so the second failure comes from the store error
  // alone.
  storePin(QStringLiteral("1234"));
  store->failOn(SecureStoreKeys::appLock);
  auto failing = make();
  EXPECT_TRUE(on(failing).locked);
  EXPECT_TRUE(
      log.contains(QStringLiteral("talvio.app_lock"), LogLevel::warning, QStringLiteral("could not read app lock: ")));
  EXPECT_EQ(waitForTask(failing->checkPin(QStringLiteral("1234"))), PinCheck(PinStoreFailed{}));
  // Stands at 9, one short of the tenth failure that signs out, even after the check that failed
  // on the store.
  EXPECT_EQ(on(failing).failedAttempts, 9);
  EXPECT_FALSE(waitForTask(failing->setPin(QStringLiteral("5555"))));
}

TEST_F(AppLockControllerTest, AnUnreadableWrongPinCountLeavesOneTry) {
  storePin(QStringLiteral("1234"));
  // An unreadable count is taken as 9 failures, so the next wrong PIN is the tenth and signs out
  // at once. Starting from 0 would hand out ten new tries.
  waitForTask(store->write(SecureStoreKeys::appLockAttempts, QStringLiteral("{broken")));
  auto controller = make();
  EXPECT_EQ(waitForTask(controller->checkPin(QStringLiteral("0000"))), PinCheck(PinSignedOut{}));
  EXPECT_EQ(signOut->tooManyPins, 1);
}

TEST_F(AppLockControllerTest, WrongPinsCountWaitAndFinallySignOut) {
  storePin(QStringLiteral("1234"));
  auto controller = make();
  // The number left is 10 minus the failures so far. The first four wrong PINs leave 9 to 6 and
  // bring no wait.
  for (int left : {9, 8, 7, 6}) {
    EXPECT_EQ(waitForTask(controller->checkPin(QStringLiteral("1111"))), PinCheck(PinRejected{left, std::nullopt}));
  }
  // From the fifth failure on, each wrong PIN also starts a 30 second wait: 10 - 5 = 5 left, down
  // to 1 after the ninth.
  for (int left : {5, 4, 3, 2, 1}) {
    // The fake clock stands still during the check, so the end of the wait can be compared
    // exactly.
    const auto until = time.clock().now().addSecs(30);
    EXPECT_EQ(waitForTask(controller->checkPin(QStringLiteral("1111"))), PinCheck(PinRejected{left, until}));
    // The right PIN is not accepted during the wait and leaves the count alone: the next round is
    // exactly one lower.
    EXPECT_EQ(waitForTask(controller->checkPin(QStringLiteral("1234"))), PinCheck(PinWaiting{}));
    time.advance(seconds(30));
  }
  // The loop ended by advancing past the last wait, so this PIN is really checked and becomes the
  // tenth failure.
  EXPECT_EQ(waitForTask(controller->checkPin(QStringLiteral("1111"))), PinCheck(PinSignedOut{}));
  EXPECT_EQ(signOut->tooManyPins, 1);
  EXPECT_TRUE(on(controller).locked);
}

TEST_F(AppLockControllerTest, TheRightPinResetsTheCountAndAMalformedOneCounts) {
  storePin(QStringLiteral("1234"));
  waitForTask(repository->writeAttempts(PinAttempts{3, std::nullopt}));
  auto controller = make();
  // With three failures stored, the malformed PIN becomes the fourth, which leaves 10 - 4 = 6.
  EXPECT_EQ(waitForTask(controller->checkPin(QStringLiteral("12a4"))), PinCheck(PinRejected{6, std::nullopt}));
  EXPECT_TRUE(std::holds_alternative<PinAccepted>(waitForTask(controller->checkPin(QStringLiteral("1234")))));
  EXPECT_EQ(on(controller).failedAttempts, 0);
  // A count of zero with no wait is stored by deleting the key.
  EXPECT_FALSE(store->entries().contains(SecureStoreKeys::appLockAttempts));

  // The key deleted behind the controller's back: every PIN is wrong.
  waitForTask(store->remove(SecureStoreKeys::appLock));
  // The status in memory does not let the old PIN through. The try counts as the first failure
  // after the reset, so 10 - 1 = 9 are left.
  EXPECT_EQ(waitForTask(controller->checkPin(QStringLiteral("1234"))), PinCheck(PinRejected{9, std::nullopt}));
}

TEST_F(AppLockControllerTest, ANewPinOnlyFromOffOrRightAfterTheCurrentPinWasChecked) {
  auto controller = make();
  EXPECT_FALSE(waitForTask(controller->setPin(QStringLiteral("12a4"))));
  EXPECT_TRUE(controller->status().is<AppLockOff>());
  ASSERT_TRUE(waitForTask(controller->setPin(QStringLiteral("1234"))));
  // Setting the first PIN turns the lock on but leaves it open, so the user is not locked out of
  // the screen they are on.
  EXPECT_EQ(controller->status(), AppLockStatus(AppLockOn{false, false, std::nullopt, 0, nullptr}));
  EXPECT_EQ(privacy, (std::vector<bool>{false, true}));

  // Changing it needs the current PIN, checked in the same flow.
  EXPECT_FALSE(waitForTask(controller->setPin(QStringLiteral("5678"))));
  // No PIN has been checked yet, so 42 cannot be a grant this controller gave out.
  EXPECT_FALSE(waitForTask(controller->setPin(QStringLiteral("5678"), 42)));
  const auto check = waitForTask(controller->checkPin(QStringLiteral("1234")));
  // std::get throws if the PIN was not accepted, which fails the test here.
  const quint64 grant = std::get<PinAccepted>(check).grant;
  EXPECT_TRUE(waitForTask(controller->setPin(QStringLiteral("5678"), grant)));
  // The change above used the grant up; a second change needs a new check.
  EXPECT_FALSE(waitForTask(controller->setPin(QStringLiteral("9999"), grant)));

  // A lock in between ends the flow.
  const quint64 next = std::get<PinAccepted>(waitForTask(controller->checkPin(QStringLiteral("5678")))).grant;
  controller->lockNow();
  EXPECT_FALSE(waitForTask(controller->setPin(QStringLiteral("9999"), next)));
  // Shows that 5678 is still the PIN, so neither refused change to 9999 was written.
  EXPECT_TRUE(std::holds_alternative<PinAccepted>(waitForTask(controller->checkPin(QStringLiteral("5678")))));
}

TEST_F(AppLockControllerTest, AWrittenPinIsNeverReportedAsFailed) {
  auto controller = make();
  // Fails just the attempts key. The PIN itself gets written, and reporting failure would leave
  // the user with a PIN they believe was not set.
  store->failOn(SecureStoreKeys::appLockAttempts);
  EXPECT_TRUE(waitForTask(controller->setPin(QStringLiteral("2468"))));
  EXPECT_FALSE(on(controller).locked);
  store->clearFailures();
  EXPECT_TRUE(store->entries().contains(SecureStoreKeys::appLock));

  // A PIN that could not be written is reported as failed and changes nothing.
  auto off = std::make_shared<InMemorySecureStore>();
  repository = std::make_shared<SecureAppLockRepository>(off);
  auto second = make();
  // Set after make(), because a failing read at the start would leave the controller locked
  // instead of off.
  off->failOn(SecureStoreKeys::appLock);
  EXPECT_FALSE(waitForTask(second->setPin(QStringLiteral("2468"))));
  EXPECT_TRUE(second->status().is<AppLockOff>());
}

TEST_F(AppLockControllerTest, TurningOffNeedsAnOpenLockAndAPolicyThatAllowsIt) {
  storePin(QStringLiteral("1234"));
  auto controller = make();
  EXPECT_FALSE(waitForTask(controller->turnOff()));  // locked
  waitForTask(controller->checkPin(QStringLiteral("1234")));
  const auto allowed = policy;
  // With no policy known the answer is no, and the same holds for a default one below. The lock
  // turns off just when a policy clearly permits it.
  policy.reset();
  EXPECT_FALSE(waitForTask(controller->turnOff()));
  policy = SecurityPolicy{};
  EXPECT_FALSE(waitForTask(controller->turnOff()));
  policy = allowed;
  EXPECT_TRUE(waitForTask(controller->turnOff()));
  EXPECT_TRUE(controller->status().is<AppLockOff>());
  // Both the settings and the attempts are gone, so a later start finds no PIN.
  EXPECT_TRUE(store->entries().isEmpty());
}

TEST_F(AppLockControllerTest, AutoLockCountsMonotonicTimeAway) {
  storePin(QStringLiteral("1234"), seconds(60));
  auto controller = make();
  waitForTask(controller->checkPin(QStringLiteral("1234")));
  controller->onLifecycleChanged(AppLifecycleState::hidden);
  time.advance(seconds(59));
  controller->onLifecycleChanged(AppLifecycleState::resumed);
  EXPECT_FALSE(on(controller).locked);

  controller->onLifecycleChanged(AppLifecycleState::hidden);
  // 59 seconds away kept the lock open; exactly 60 closes it, so the limit is inclusive.
  time.advance(seconds(60));
  // By the wall clock the time away is now 60 - 120 = -60 seconds, so a lock that compared dates
  // would stay open.
  time.clock().setNow(time.clock().now().addSecs(-120));  // wall clock set back meanwhile
  controller->onLifecycleChanged(AppLifecycleState::resumed);
  EXPECT_TRUE(on(controller).locked);
}

TEST_F(AppLockControllerTest, LockAtOnceUnlessABiometricPromptJustEnded) {
  // With an auto-lock time of zero, going hidden locks by itself, without waiting for the app to
  // resume.
  storePin(QStringLiteral("1234"), seconds(0), true);
  auto controller = make();
  EXPECT_EQ(waitForTask(controller->unlockWithBiometrics(AppLocalizations::english().pinBiometricUnlockReason())),
            BiometricResult::success);
  EXPECT_EQ(biometrics->reason, QStringLiteral("Unlock Talvio"));
  EXPECT_FALSE(on(controller).locked);
  // A system prompt can hide the app for a moment. Locking on that would undo the unlock that has
  // just succeeded.
  controller->onLifecycleChanged(AppLifecycleState::hidden);
  EXPECT_FALSE(on(controller).locked);
  time.advance(seconds(1));
  controller->onLifecycleChanged(AppLifecycleState::resumed);
  EXPECT_FALSE(on(controller).locked);

  // Now 1 + 5 = 6 seconds after the prompt, the exception has run out and hiding locks at once.
  time.advance(seconds(5));
  controller->onLifecycleChanged(AppLifecycleState::hidden);
  EXPECT_TRUE(on(controller).locked);
}

TEST_F(AppLockControllerTest, BiometricsFollowThePolicyAndStoreNothingOnACancel) {
  storePin(QStringLiteral("1234"));
  auto controller = make();
  waitForTask(controller->checkPin(QStringLiteral("1234")));
  const QString turnOn = AppLocalizations::english().pinBiometricTurnOnReason();
  // Changes the fixture's own policy, which the controller asks for again on its next call.
  policy->biometricsAllowed = false;
  EXPECT_EQ(waitForTask(controller->setBiometrics(true, turnOn)), BiometricResult::unavailable);
  EXPECT_EQ(biometrics->prompts, 0);
  policy->biometricsAllowed = true;
  biometrics->answer = BiometricResult::cancelled;
  EXPECT_EQ(waitForTask(controller->setBiometrics(true, turnOn)), BiometricResult::cancelled);
  // Read back from the repository, since a cancelled prompt must leave the stored record as it
  // was, not just the status.
  EXPECT_FALSE(waitForTask(repository->readSettings())->biometricsEnabled);
  biometrics->answer = BiometricResult::success;
  EXPECT_EQ(waitForTask(controller->setBiometrics(true, turnOn)), BiometricResult::success);
  EXPECT_EQ(biometrics->reason, QStringLiteral("Turn on fingerprint or face unlock for Talvio"));
  EXPECT_TRUE(on(controller).biometricsEnabled);
  EXPECT_TRUE(waitForTask(repository->readSettings())->biometricsEnabled);
}

}  // namespace
}  // namespace talvio
