// The install guard's sign-out of a session an earlier installation left:
// the auth repository of a separate container, against the dev backend.

#include "core/config/installation_check.h"
#include "core/security/secure_store_keys.h"
#include "core/utils/wait_for.h"
#include "features/auth/auth_harness.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class LeftoverSession : public DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    // Skipping in SetUp also keeps the test body from running, so no test reaches a keyring
    // outside the private session.
    SKIP_WITHOUT_KEYRING();
  }
};

TEST_F(LeftoverSession, IsEndedOnTheServerAndForgottenHere) {
  auto keyring = authtest::keyringForThisTest();
  {
    // The earlier installation ends with this block: its container is disposed, while the shared
    // keyring keeps the stored session.
    AuthHarness earlier(server(), keyring);
    const auto signedIn =
        waitForTask(earlier.repository->signIn(QStringLiteral("12345678"), QStringLiteral("talvio-demo")));
    ASSERT_TRUE(signedIn.ok() && signedIn.ok()->value.is<SignInSignedIn>());
  }
  ASSERT_TRUE(waitForTask(keyring->read(SecureStoreKeys::session)).has_value());

  AppConfig config = AppConfig::fromEnvironment();
  config.apiBaseUrl = server().baseUrl();
  // Gets just the configuration and the keyring, so the token has to come from the stored session.
  waitForTask(signOutLeftoverSession(config, keyring));

  const auto signOuts = server().requests("POST", QStringLiteral("/api/auth/sign-out"));
  ASSERT_EQ(signOuts.size(), 1u);
  // Without the token the server could not tell which session to end.
  EXPECT_TRUE(signOuts[0]["headers"].contains("authorization"));
  EXPECT_EQ(waitForTask(keyring->read(SecureStoreKeys::session)), std::nullopt);
}

}  // namespace
}  // namespace talvio
