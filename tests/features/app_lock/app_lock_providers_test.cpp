/*
 * Checks that wiping the local data makes the provider build a new app lock controller, which
 * finds no PIN and starts off. A PIN is first set through the old controller, so the off state at
 * the end has to come from the wipe.
 */
#include "shared/store/local_data_wiper.h"
#include "features/app_lock/application/app_lock_providers.h"
#include "features/signed_in_container.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

class AppLockProviders : public accounttest::SignedInContainerTest {};

TEST_F(AppLockProviders, TheWipeBuildsANewControllerThatFindsNoPin) {
  start({appLockControllerProvider.overrideWith([] { return std::make_shared<AppLockControllerNotifier>(true); })});
  // Held to the end of the test, so the provider has a listener throughout the wipe.
  auto status = container->listen(appLockControllerProvider, [](const AppLockStatus&) {});
  ASSERT_TRUE(processEventsUntil([&] { return container->read(appLockControllerProvider).is<AppLockOff>(); }, 10s));
  // Holding the old controller keeps its address in use, so the pointer comparison at the end
  // cannot match by chance.
  auto first = container->read(appLockControllerProvider.notifier())->controller();
  ASSERT_TRUE(waitForTask(first->setPin(QStringLiteral("2580")), 20s));
  EXPECT_TRUE(container->read(appLockControllerProvider).is<AppLockOn>());

  waitForTask(container->read(localDataWiperProvider)->wipe(), 20s);
  ASSERT_TRUE(processEventsUntil([&] { return container->read(appLockControllerProvider).is<AppLockOff>(); }, 10s));
  EXPECT_NE(container->read(appLockControllerProvider.notifier())->controller(), first);
}

}  // namespace
}  // namespace talvio
