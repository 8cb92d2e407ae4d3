/*
 * Checks how the guard widget reacts to lifecycle changes: when it lays a cover over its content
 * and when the app lock behind it locks. A test reports states to the shared lifecycle object,
 * then reads the cover from the guard and the lock from the controller's status.
 */
#include "app_lock_screen_harness.h"
#include "features/app_lock/presentation/app_lock_guard.h"
#include "features/app_lock/presentation/privacy_cover.h"

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using applocktest::AppLockScreenTest;

class AppLockGuardTest : public AppLockScreenTest {
 protected:
  // Built on the first call and reused after it, so a test decides when the guard starts: once the
  // PIN is stored and the status has been read.
  AppLockGuard& guard() {
    if (!guard_) {
      guard_.emplace(new QWidget, container());
      guard_->resize(400, 300);
      guard_->show();
    }
    return *guard_;
  }
  // A member of the derived fixture, so it is destroyed before the base's container it was built
  // with.
  std::optional<AppLockGuard> guard_;
};

TEST_F(AppLockGuardTest, PassesLifecycleChangesOnAndCoversOnlyWhileAPinIsSet) {
  // Lock at once when the app goes to the background.
  storePin(QStringLiteral("1234"), std::chrono::microseconds::zero());
  setPolicy(applocktest::policyWith(false));
  ASSERT_TRUE(loaded().on());
  unlock(QStringLiteral("1234"));
  guard();
  lifecycle->report(AppLifecycleState::inactive);
  EXPECT_TRUE(guard().covered());
  ASSERT_NE(guard().cover(), nullptr);
  EXPECT_EQ(guard().cover()->geometry(), guard().rect());
  // Inactive only covers; even with a delay of zero the lock waits for hidden.
  EXPECT_FALSE(status().on()->locked);
  lifecycle->report(AppLifecycleState::hidden);
  EXPECT_TRUE(status().on()->locked);
  lifecycle->report(AppLifecycleState::resumed);
  EXPECT_EQ(guard().cover(), nullptr);
}

TEST_F(AppLockGuardTest, WithoutAPinNothingIsCovered) {
  setPolicy(applocktest::policyWith(false));
  ASSERT_TRUE(loaded().is<AppLockOff>());
  lifecycle->report(AppLifecycleState::resumed);
  guard();
  lifecycle->report(AppLifecycleState::hidden);
  // covered() can be true with no cover widget present, so cover() is what tells whether something
  // is drawn.
  EXPECT_TRUE(guard().covered());
  EXPECT_EQ(guard().cover(), nullptr);
}

// This build: the lock is unsupported, the guard still passes changes on and never covers.
class AppLockGuardUnsupportedTest : public AppLockGuardTest {
 protected:
  // container() asks for this once, when it is first built, and passes it to the controller.
  bool supported() const override { return false; }
};

TEST_F(AppLockGuardUnsupportedTest, NeverCovers) {
  storePin(QStringLiteral("1234"), std::chrono::microseconds::zero());
  ASSERT_TRUE(status().is<AppLockUnsupported>());
  guard();
  lifecycle->report(AppLifecycleState::inactive);
  lifecycle->report(AppLifecycleState::hidden);
  EXPECT_EQ(guard().cover(), nullptr);
  EXPECT_TRUE(status().is<AppLockUnsupported>());
}

}  // namespace
}  // namespace talvio
