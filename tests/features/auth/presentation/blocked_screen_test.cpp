// The blocked screen's content per reason, with the gate driven by the test.

#include "core/router/app_gate_inputs.h"
#include "core/router/app_router_provider.h"
#include "core/router/gate_driver.h"
#include "core/widgets/tl_text.h"
#include "features/auth/presentation/blocked_screen.h"
#include "features/auth/presentation/reason_card.h"
#include "support/ui_kit.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using testing::drivenGateOverrides;
using testing::setSessionGate;

// Builds the real blocked screen over a container whose gate the test sets directly, so no server
// or session is involved. The screen follows the gate within the call that sets it: the tests look
// at the widgets right after block, without running the event loop.
class BlockedScreenTest : public ::testing::Test {
 protected:
  BlockedScreenTest() : container_(drivenGateOverrides()) {
    // The kit has to be ready before the first widget is created.
    ensureUiKit();
    screen_ = std::make_unique<BlockedScreen>(container_, *container_.read(appRouterProvider));
  }

  void block(BlockedReason reason) { setSessionGate(container_, AppGate::blocked(std::move(reason))); }
  // Gives an empty string when there is no such text on the screen, so a missing widget shows up
  // as a failed comparison and not as a crash.
  QString text(const char* key) {
    auto* text = screen_->findChild<TlText*>(QString::fromLatin1(key));
    return text ? text->text() : QString();
  }
  // Null when the page shows no reason, which is how the tests tell that the card is gone.
  ReasonCard* reasonCard() { return screen_->findChild<ReasonCard*>(QStringLiteral("blocked.reason")); }

  // Declared before screen_, which holds a reference to it: members are destroyed in reverse
  // order, so the screen goes first.
  ProviderContainer container_;
  std::unique_ptr<BlockedScreen> screen_;
};

TEST_F(BlockedScreenTest, ARejectionShowsTheAdministratorsWordsTrimmedAndNothingForBlanks) {
  block(BlockedReason::requestRejected(QStringLiteral("  Not part of the team  ")));
  EXPECT_NE(screen_->findChild<QWidget*>(QStringLiteral("blocked.requestRejected")), nullptr);
  ASSERT_NE(reasonCard(), nullptr);
  EXPECT_EQ(reasonCard()->reason(), QStringLiteral("Not part of the team"));
  EXPECT_EQ(reasonCard()->accessibleLabel(), QStringLiteral("Reason: Not part of the team"));

  // The card from the first rejection has to disappear, both for a reason of blanks and for none
  // at all.
  block(BlockedReason::requestRejected(QStringLiteral("   ")));
  EXPECT_EQ(reasonCard(), nullptr);
  block(BlockedReason::requestRejected());
  EXPECT_EQ(reasonCard(), nullptr);
}

TEST_F(BlockedScreenTest, TheBodyFollowsTheReasonsDetails) {
  struct Case {
    BlockedReason reason;
    const char* body;
  };
  // The second argument, inactivity, decides the first sentence. Otherwise the first argument
  // picks between an administrator (true) and another device (false), and with neither known the
  // text names no cause. A device limit of 0 is printed as a number, not taken for a missing one.
  const std::vector<Case> cases{
      {BlockedReason::signedOutRemotely(std::nullopt, true),
       "This computer was signed out because it was not used for a while. Sign in again to continue."},
      {BlockedReason::signedOutRemotely(true, false),
       "An administrator signed out this computer. Sign in again to continue."},
      {BlockedReason::signedOutRemotely(false, false),
       "This computer was signed out from another of your devices. Sign in again to continue."},
      {BlockedReason::signedOutRemotely(), "Sign in again to continue."},
      {BlockedReason::deviceLimitReached(3),
       "Your organisation allows 3 devices per person. Sign out of one on another device, then try again."},
      {BlockedReason::deviceLimitReached(0),
       "Your organisation allows 0 devices per person. Sign out of one on another device, then try again."},
  };
  for (const Case& c : cases) {
    block(c.reason);
    EXPECT_EQ(text("tlFullScreenState.body"), QString::fromLatin1(c.body)) << c.reason.toString().toStdString();
    EXPECT_NE(screen_->findChild<QWidget*>(QStringLiteral("blocked.action")), nullptr);
  }
}

TEST_F(BlockedScreenTest, LeavingTheBlockedGateEmptiesThePage) {
  block(BlockedReason::suspended());
  EXPECT_EQ(text("tlFullScreenState.title"), QStringLiteral("Your account is suspended"));
  setSessionGate(container_, AppGate::signedOut());
  // The screen object stays alive here, so its old content must be removed and not just covered.
  EXPECT_EQ(screen_->findChild<TlText*>(QStringLiteral("tlFullScreenState.title")), nullptr);
  EXPECT_EQ(screen_->findChild<QWidget*>(QStringLiteral("blocked.action")), nullptr);
}

}  // namespace
}  // namespace talvio
