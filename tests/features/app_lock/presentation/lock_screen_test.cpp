/*
 * Types PINs into the lock screen and follows wrong entries, the wait they lead to, the right PIN
 * and the biometric prompt. Keys go to the pad, the screen is busy while a check runs, and the
 * outcome shows in the message line and in the controller's status. The clock is a fake one, so
 * the wait moves only when the test advances it.
 */
#include "app_lock_screen_harness.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "features/app_lock/presentation/lock_screen.h"
#include "features/app_lock/presentation/pin_dots.h"
#include "features/app_lock/presentation/pin_pad.h"
#include "features/app_lock/presentation/pin_scaffold.h"
#include "l10n/app_localizations.h"

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using applocktest::AppLockScreenTest;
using std::chrono::seconds;

class LockScreenTest : public AppLockScreenTest {
 protected:
  void open() {
    screen.emplace(container());
    screen->resize(420, 800);
    screen->show();
    pad()->setFocus();
  }
  PinPad* pad() { return screen->scaffold()->pad(); }
  QString message() { return screen->scaffold()->messageLine()->text(); }
  // Types a PIN and waits for its check.
  void enter(const QString& pin) {
    // The fourth digit starts the check by itself; there is no key to confirm with.
    type(pad(), pin);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->busy(); }));
  }

  std::optional<LockScreen> screen;
};

TEST_F(LockScreenTest, WrongPinsCountDownThroughAWaitAndTheRightOneOpens) {
  const AppLocalizations& texts = AppLocalizations::english();
  storePin(QStringLiteral("1234"));
  setPolicy(applocktest::policyWith(false));
  ASSERT_TRUE(loaded().on()->locked);
  open();
  EXPECT_EQ(screen->scaffold()->objectName(), QStringLiteral("gate.locked"));
  EXPECT_EQ(message(), texts.pinLockSubtitle());

  // A fifth key while the check runs is not kept for the next PIN.
  type(pad(), QStringLiteral("11112"));
  ASSERT_TRUE(processEventsUntil([&] { return !screen->busy(); }));
  EXPECT_EQ(message(), QStringLiteral("Wrong PIN. Try again."));
  EXPECT_EQ(pad()->dots()->filled(), 0);
  EXPECT_TRUE(pad()->dots()->error());
  EXPECT_EQ(screen->scaffold()->messageLine()->colorRole(), ColorRole::danger);
  // The PIN typed above was the first failure, so rounds 2 to 4 bring the count to 4, one short of
  // the wait.
  for (int i = 2; i <= 4; ++i) enter(QStringLiteral("1111"));
  EXPECT_EQ(status().on()->failedAttempts, 4);

  // The fifth starts the wait: the pad is off and the message counts down.
  enter(QStringLiteral("1111"));
  EXPECT_EQ(message(), texts.pinWait(30));
  EXPECT_FALSE(pad()->params().enabled);
  EXPECT_FALSE(pad()->dots()->error());
  // Even the right PIN leaves no dots during the wait; kept digits would otherwise mix with those
  // typed after it.
  type(pad(), QStringLiteral("1234"));
  EXPECT_EQ(pad()->dots()->filled(), 0);
  // The three steps add up to the 30 s: 30 - 1 = 29, then 29 - 28 = 1, which takes the singular,
  // then 0, where the pad comes back on.
  time.advance(seconds(1));
  EXPECT_EQ(message(), texts.pinWait(29));
  time.advance(seconds(28));
  EXPECT_EQ(message(), QStringLiteral("Too many wrong PINs. Try again in 1 second."));
  time.advance(seconds(1));
  // Five failures are used up and five remain, so the tenth wrong PIN in a row is the one that
  // signs out.
  EXPECT_EQ(message(), QStringLiteral("Wrong PIN. 5 more wrong PINs sign this phone out."));
  EXPECT_TRUE(pad()->params().enabled);

  enter(QStringLiteral("1234"));
  EXPECT_FALSE(status().on()->locked);
  EXPECT_EQ(status().on()->failedAttempts, 0);
}

TEST_F(LockScreenTest, BiometricsAreOfferedWhenAllowedAndALockOutIsANoteNotAnError) {
  storePin(QStringLiteral("1234"), std::nullopt, true);
  setPolicy(applocktest::policyWith(false));
  ASSERT_TRUE(loaded().on()->locked);
  // Set before open(), because the screen prompts without waiting for a tap.
  biometrics->answer = BiometricResult::lockedOut;
  open();
  // The first prompt comes by itself once the screen is shown.
  ASSERT_TRUE(processEventsUntil(
      [&] { return biometrics->prompts == 1 && message() != AppLocalizations::english().pinLockSubtitle(); }));
  EXPECT_EQ(message(), AppLocalizations::english().pinBiometricLockedOut());
  EXPECT_EQ(screen->scaffold()->messageLine()->colorRole(), ColorRole::inkMuted);
  ASSERT_TRUE(pad()->params().biometric.has_value());

  // Back from the background, it asks again; a success opens the lock.
  biometrics->answer = BiometricResult::success;
  lifecycle->report(AppLifecycleState::hidden);
  lifecycle->report(AppLifecycleState::resumed);
  ASSERT_TRUE(processEventsUntil([&] { return !status().on()->locked; }));
  // One prompt on opening and one on resuming; going to the background adds none.
  EXPECT_EQ(biometrics->prompts, 2);
}

}  // namespace
}  // namespace talvio
