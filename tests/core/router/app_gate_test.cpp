/*
 * Checks the gate value that decides which part of the app is open, and how the published gate is
 * worked out from three inputs. The first tests compare, hash and print gates and blocked reasons
 * on their own. The later ones override the session gate, and mostly the lock status and the
 * policy too, in a fresh container and read appGateProvider: a signed-in session is refined by the
 * other two inputs, while the other raw gates tried come out as they went in.
 */
#include "core/router/app_gate.h"
#include "core/di/di.h"
#include "core/router/app_gate_inputs.h"
#include "core/router/app_gate_state.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(AppGate, EqualityFollowsTheFields) {
  EXPECT_EQ(AppGate::signedOut(), AppGate::signedOut());
  EXPECT_NE(AppGate::signedOut(), AppGate::signedOut(QStringLiteral("+85512345678")));
  EXPECT_EQ(AppGate::signedOut(QStringLiteral("+1")), AppGate::signedOut(QStringLiteral("+1")));
  // The limit is part of the value: a gate for 3 devices differs from one for 5, though the reason
  // is the same.
  EXPECT_NE(AppGate::blocked(BlockedReason::deviceLimitReached(3)),
            AppGate::blocked(BlockedReason::deviceLimitReached(5)));
  EXPECT_EQ(AppGate::blocked(BlockedReason::suspended()), AppGate::blocked(BlockedReason::suspended()));
  EXPECT_NE(AppGate::blocked(BlockedReason::suspended()), AppGate::blocked(BlockedReason::deactivated()));
  EXPECT_NE(AppGate::locked(), AppGate::appLockSetup());

  EXPECT_EQ(std::hash<AppGate>{}(AppGate::blocked(BlockedReason::requestRejected(QStringLiteral("no")))),
            std::hash<AppGate>{}(AppGate::blocked(BlockedReason::requestRejected(QStringLiteral("no")))));
  EXPECT_NE(std::hash<AppGate>{}(AppGate::signedOut()), std::hash<AppGate>{}(AppGate::signedIn()));
}

TEST(AppGate, TextFormsNeverShowThePhoneOrTheRejection) {
  // The phone and the rejection text are replaced by fixed markers, yet the text still tells a
  // given value from a missing one.
  const std::pair<AppGate, QString> cases[] = {
      {AppGate::starting(), QStringLiteral("AppGate.starting()")},
      {AppGate::signedOut(), QStringLiteral("AppGate.signedOut()")},
      {AppGate::signedOut(QStringLiteral("+85512345678")),
       QStringLiteral("AppGate.signedOut(approvedPhone: <redacted>)")},
      {AppGate::pendingApproval(), QStringLiteral("AppGate.pendingApproval()")},
      {AppGate::mustChangePassword(), QStringLiteral("AppGate.mustChangePassword()")},
      {AppGate::locked(), QStringLiteral("AppGate.locked()")},
      {AppGate::appLockSetup(), QStringLiteral("AppGate.appLockSetup()")},
      {AppGate::signedIn(), QStringLiteral("AppGate.signedIn()")},
      {AppGate::blocked(BlockedReason::requestRejected(QStringLiteral("Not staff"))),
       QStringLiteral("AppGate.blocked(BlockedReason.requestRejected(reason: <given>))")},
      {AppGate::blocked(BlockedReason::requestRejected()),
       QStringLiteral("AppGate.blocked(BlockedReason.requestRejected(reason: none))")},
      {AppGate::blocked(BlockedReason::signedOutRemotely(true)),
       QStringLiteral("AppGate.blocked(BlockedReason.signedOutRemotely(byAdministrator: true))")},
      {AppGate::blocked(BlockedReason::signedOutRemotely(std::nullopt, true)),
       QStringLiteral("AppGate.blocked(BlockedReason.signedOutRemotely(byAdministrator: null, inactive))")},
      {AppGate::blocked(BlockedReason::deviceLimitReached(3)),
       QStringLiteral("AppGate.blocked(BlockedReason.deviceLimitReached(maxDevices: 3))")},
      {AppGate::blocked(BlockedReason::tooManyPinAttempts()),
       QStringLiteral("AppGate.blocked(BlockedReason.tooManyPinAttempts())")},
  };
  for (const auto& [gate, text] : cases) EXPECT_EQ(gate.toString(), text);
  EXPECT_EQ(BlockedReason::accountDeleted().name(), QStringLiteral("accountDeleted"));
  EXPECT_EQ(BlockedReason::signedOutRemotely().name(), QStringLiteral("signedOutRemotely"));
}

// The published gate for one combination of its three inputs.
AppGate derive(const AppGate& raw, AppLockGateStatus lock, AsyncValue<bool> appLockRequired) {
  std::vector<Override> overrides;
  overrides.push_back(sessionGateProvider.overrideWithValue(raw));
  overrides.push_back(appLockGateStatusProvider.overrideWithValue(lock));
  overrides.push_back(appLockRequiredProvider.overrideWithValue(std::move(appLockRequired)));
  // A new container for each call keeps one combination of inputs apart from the one before.
  ProviderContainer container(std::move(overrides));
  return container.read(appGateProvider);
}

TEST(AppGateState, RefinesASignedInGateWithTheLockAndThePolicy) {
  using Lock = AppLockGateStatus;
  const auto loading = AsyncValue<bool>::loading();
  const auto failed = AsyncValue<bool>::error(std::make_exception_ptr(std::runtime_error("policy")));
  const auto required = AsyncValue<bool>::data(true);
  const auto notRequired = AsyncValue<bool>::data(false);
  const auto signedIn = AppGate::signedIn();

  // While the lock status is loading the gate stays on starting, even though the policy is already
  // known.
  EXPECT_EQ(derive(signedIn, {Lock::loading}, notRequired), AppGate::starting());
  // An unsupported lock outranks the policy: a required lock does not hold the user back where
  // none can be set up.
  EXPECT_EQ(derive(signedIn, {Lock::unsupported}, required), AppGate::signedIn());
  // The second field of the status is what locks: true gives locked though the policy does not ask
  // for it, false gives signed in though the policy does.
  EXPECT_EQ(derive(signedIn, {Lock::on, true}, notRequired), AppGate::locked());
  EXPECT_EQ(derive(signedIn, {Lock::on, false}, required), AppGate::signedIn());
  EXPECT_EQ(derive(signedIn, {Lock::off}, required), AppGate::appLockSetup());
  EXPECT_EQ(derive(signedIn, {Lock::off}, notRequired), AppGate::signedIn());
  // With the lock off the answer hangs on the policy, so one still loading waits on starting; a
  // failure with no earlier value, checked next, lets the user in.
  EXPECT_EQ(derive(signedIn, {Lock::off}, loading), AppGate::starting());
  EXPECT_EQ(derive(signedIn, {Lock::off}, failed), AppGate::signedIn());
  // A policy known before a failed refresh still counts.
  EXPECT_EQ(derive(signedIn, {Lock::off}, required.withError(std::make_exception_ptr(std::runtime_error("x")))),
            AppGate::appLockSetup());
}

TEST(AppGateState, PassesEveryOtherRawGateThrough) {
  const AppGate raws[] = {AppGate::starting(), AppGate::signedOut(QStringLiteral("+1")), AppGate::pendingApproval(),
                          AppGate::mustChangePassword(), AppGate::blocked(BlockedReason::suspended())};
  for (const AppGate& raw : raws) {
    // The lock is closed here and loading in the next check. Either would change a signed-in gate,
    // so an equal result shows that these gates ignore both other inputs.
    EXPECT_EQ(derive(raw, {AppLockGateStatus::on, true}, AsyncValue<bool>::data(true)), raw)
        << raw.toString().toStdString();
    EXPECT_EQ(derive(raw, {AppLockGateStatus::loading}, AsyncValue<bool>::loading()), raw);
  }
}

TEST(AppGateState, WithoutTheAppLockAndPolicySourcesTheLockIsUnsupported) {
  // The session input is the session controller's; the test stands in for it.
  std::vector<Override> overrides;
  overrides.push_back(sessionGateProvider.overrideWithValue(AppGate::starting()));
  ProviderContainer container(std::move(overrides));
  EXPECT_EQ(container.read(appGateProvider), AppGate::starting());
  // Only the session gate is overridden, so this reads the lock provider's own default.
  EXPECT_EQ(container.read(appLockGateStatusProvider).kind, AppLockGateStatus::unsupported);
}

}  // namespace
}  // namespace talvio
