/*
 * Walks the PIN setup screen through its flows, turning on, changing, turning off and the required
 * setup, by typing PINs and watching the step, the message and the lock's status. A flow opened
 * with open() is pushed over the settings location, and success takes it back there; a refused
 * entry keeps the screen open with a message. Policy and stored lock are loaded before the screen
 * is built, and a lock that is already set is unlocked first.
 */
#include "app_lock_screen_harness.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "features/app_lock/presentation/pin_pad.h"
#include "features/app_lock/presentation/pin_scaffold.h"
#include "features/app_lock/presentation/pin_setup_screen.h"
#include "l10n/app_localizations.h"

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using applocktest::AppLockScreenTest;
using applocktest::policyWith;
using Step = PinSetupScreen::Step;

class PinSetupScreenTest : public AppLockScreenTest {
 protected:
  // Opens the flow's screen as a page pushed over the app lock settings.
  void open(PinFlow flow, const char* path) {
    // These routes carry only a path, a name and children, so the push moves the location and
    // gives the flow something to return to, while the screen itself is built by hand.
    pushed = router.push(QString::fromLatin1(path));
    screen = new PinSetupScreen(container(), router, flow);
    holder.reset(screen);
    screen->resize(420, 800);
    screen->show();
  }
  // Asked for anew on each call, so no pointer to a pad is kept across a change of step.
  PinPad* pad() { return screen->scaffold()->pad(); }
  QString message() { return screen->scaffold()->messageLine()->text(); }
  void enter(const QString& pin) {
    type(pad(), pin);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->busy(); }));
  }
  // The last PIN of a flow: the screen stays busy and leaves.
  void finish(const QString& pin) {
    type(pad(), pin);
    ASSERT_TRUE(processEventsUntil([&] { return left(); }));
  }
  bool left() { return currentLocationOf(router) == QStringLiteral("/settings/app-lock"); }

  AppRouter router{applocktest::appLockRoutes(), {}, QStringLiteral("/settings/app-lock")};
  // Keeps the task of the push for as long as the test runs, instead of dropping it while the page
  // is open.
  std::optional<QCoro::Task<std::any>> pushed;
  // Points into holder, which owns the screen. As the last member, holder is destroyed first,
  // while the router and the container the screen was given still exist.
  PinSetupScreen* screen = nullptr;
  std::unique_ptr<QWidget> holder;
};

TEST_F(PinSetupScreenTest, TurningOnAsksTwiceAndStartsAgainAfterAMismatch) {
  const AppLocalizations& texts = AppLocalizations::english();
  setPolicy(policyWith(false));
  ASSERT_TRUE(loaded().is<AppLockOff>());
  open(PinFlow::turnOn, "/settings/app-lock/create-pin");
  EXPECT_EQ(screen->scaffold()->objectName(), QStringLiteral("pinSetup.turnOn"));
  EXPECT_EQ(pad()->objectName(), QStringLiteral("pinSetup.pad.create"));
  ASSERT_NE(screen->scaffold()->back(), nullptr);

  enter(QStringLiteral("1234"));
  EXPECT_EQ(screen->step(), Step::confirm);
  EXPECT_EQ(screen->scaffold()->title()->text(), texts.pinSetupConfirmTitle());
  // The same digits in another order, so the comparison has to look at positions. The mismatch
  // drops the first entry too, which is why both are typed again below.
  enter(QStringLiteral("1243"));
  EXPECT_EQ(screen->step(), Step::create);
  EXPECT_EQ(message(), texts.pinSetupMismatch());
  EXPECT_TRUE(status().is<AppLockOff>());

  enter(QStringLiteral("1234"));
  finish(QStringLiteral("1234"));
  ASSERT_TRUE(status().on());
  // A PIN that was just set leaves the app open; it does not lock at once.
  EXPECT_FALSE(status().on()->locked);
}

TEST_F(PinSetupScreenTest, ChangingChecksTheCurrentPinFirst) {
  const AppLocalizations& texts = AppLocalizations::english();
  storePin(QStringLiteral("1234"));
  setPolicy(policyWith(false));
  ASSERT_TRUE(loaded().on());
  unlock(QStringLiteral("1234"));
  open(PinFlow::change, "/settings/app-lock/change-pin");
  EXPECT_EQ(screen->step(), Step::current);
  EXPECT_EQ(message(), texts.pinSetupCurrentSubtitle());

  enter(QStringLiteral("0000"));
  EXPECT_EQ(screen->step(), Step::current);
  EXPECT_EQ(message(), QStringLiteral("Wrong PIN. Try again."));
  // The current PIN is checked through the lock's own controller, so a wrong one here raises the
  // same count as on the lock screen.
  EXPECT_EQ(status().on()->failedAttempts, 1);

  enter(QStringLiteral("1234"));
  EXPECT_EQ(screen->step(), Step::create);
  enter(QStringLiteral("5678"));
  finish(QStringLiteral("5678"));
  // Locking and then opening with 5678 shows that the new PIN was really stored, not just accepted
  // by the screen.
  controller()->lockNow();
  unlock(QStringLiteral("5678"));
}

TEST_F(PinSetupScreenTest, ASetPinIsNotReplacedWithoutCheckingItInTheSameFlow) {
  const AppLocalizations& texts = AppLocalizations::english();
  storePin(QStringLiteral("1234"));
  setPolicy(policyWith(false));
  ASSERT_TRUE(loaded().on());
  unlock(QStringLiteral("1234"));
  // The turn-on flow reached while a PIN is already set.
  open(PinFlow::turnOn, "/settings/app-lock/create-pin");
  // The two entries match, so it is the save that refuses them, not the comparison. The flow goes
  // back to its first step, and 1234 still opens the lock afterwards.
  enter(QStringLiteral("9999"));
  enter(QStringLiteral("9999"));
  EXPECT_EQ(screen->step(), Step::create);
  EXPECT_EQ(message(), texts.pinSetupSaveFailed());
  EXPECT_FALSE(left());
  controller()->lockNow();
  unlock(QStringLiteral("1234"));
}

TEST_F(PinSetupScreenTest, TurningOffNeedsTheRightPinAndAPolicyThatAllowsIt) {
  const AppLocalizations& texts = AppLocalizations::english();
  storePin(QStringLiteral("1234"));
  setPolicy(policyWith(true));
  ASSERT_TRUE(loaded().on());
  unlock(QStringLiteral("1234"));
  open(PinFlow::turnOff, "/settings/app-lock/turn-off");
  EXPECT_EQ(message(), texts.pinSetupCurrentSubtitleTurnOff());
  // The PIN is right, so the refusal comes from the policy: the message speaks of a failed change,
  // not of a wrong PIN, and the lock stays on.
  enter(QStringLiteral("1234"));
  EXPECT_EQ(message(), texts.appLockChangeFailed());
  EXPECT_EQ(screen->step(), Step::current);
  EXPECT_TRUE(status().on());

  // The policy changes while the screen is open; the same screen then takes the PIN once more and
  // turns the lock off.
  setPolicy(policyWith(false));
  finish(QStringLiteral("1234"));
  EXPECT_TRUE(status().is<AppLockOff>());
}

TEST_F(PinSetupScreenTest, TheRequiredFlowShowsThePolicyNoteAndHasNoWayBack) {
  setPolicy(policyWith(true));
  ASSERT_TRUE(loaded().is<AppLockOff>());
  // Built without open(), so nothing is pushed and there is no page to return to.
  screen = new PinSetupScreen(container(), router, PinFlow::required);
  holder.reset(screen);
  screen->show();
  EXPECT_EQ(screen->scaffold()->objectName(), QStringLiteral("pinSetup.required"));
  EXPECT_EQ(screen->scaffold()->back(), nullptr);
  auto* note = screen->findChild<TlText*>(QStringLiteral("pinSetup.policyNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), AppLocalizations::english().pinSetupPolicyNote());
  enter(QStringLiteral("2468"));
  // Saved, it stays (busy) until the gate moves on.
  type(pad(), QStringLiteral("2468"));
  // finish() would prove nothing here: the location was the settings page from the start, so
  // left() is already true. The status is what shows that the PIN was saved.
  ASSERT_TRUE(processEventsUntil([&] { return status().on() != nullptr; }));
  EXPECT_FALSE(status().on()->locked);
}

TEST_F(PinSetupScreenTest, BackWithNothingToGoBackToOpensTheAppLockSettings) {
  setPolicy(policyWith(false));
  // go() sets the location without the push that open() does, so the back button has to find its
  // way to the settings itself.
  router.go(QStringLiteral("/settings/app-lock/create-pin"));
  screen = new PinSetupScreen(container(), router, PinFlow::turnOn);
  holder.reset(screen);
  screen->show();
  QTest::mouseClick(screen->scaffold()->back(), Qt::LeftButton);
  EXPECT_TRUE(left());
}

}  // namespace
}  // namespace talvio
