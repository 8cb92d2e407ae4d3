// The signed-in user's id follows the session: a screen that stays open across
// a sign-out and a sign-in never keeps the previous user's id.

#include "features/auth/application/auth_providers.h"
#include "features/auth/data/api_session_store.h"
#include "features/people/application/current_user_provider.h"
#include "features/signed_in_container.h"
#include "support/eventually.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class CurrentUserTest : public accounttest::SignedInContainerTest {};

TEST_F(CurrentUserTest, TheIdFollowsSignInAndSignOut) {
  start();
  std::optional<std::optional<QString>> seen;
  ProviderSubscription watching = container->listen(
      currentUserIdProvider,
      [&](const AsyncValue<std::optional<QString>>& value) {
        if (const auto* id = value.valueOrNull()) seen = *id;
      },
      true);
  ASSERT_EVENTUALLY(seen.has_value());
  EXPECT_EQ(*seen, std::nullopt);

  signIn();
  EXPECT_EVENTUALLY(seen && *seen == QStringLiteral("user-demo"));

  waitForTask(container->read(apiSessionStoreProvider)->clear());
  EXPECT_EVENTUALLY(seen && !seen->has_value());
}

}  // namespace
}  // namespace talvio
