// The forced password change: the new-password screen ends signed in, and a
// hold that is dropped still ends its token on the backend.

#include "core/router/app_router_provider.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text_field.h"
#include "features/account/signed_in_app.h"
#include "features/auth/presentation/new_password_screen.h"

#include <QTest>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Holds the setup that brings each test to the same point: the demo user has signed in, the gate
// stands at mustChangePassword, and the screen is shown on the same container, so saving there
// moves the gate the test reads.
class NewPasswordScreenTest : public accounttest::SignedInApp {
 protected:
  void SetUp() override {
    SignedInApp::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it is checked
    // here before the sign-in uses what the base prepares.
    if (IsSkipped() || HasFatalFailure()) return;
    // Must come before the sign-in, whose outcome is what puts the gate at mustChangePassword.
    updateDemoUser({{"mustChangePassword", true}});
    auto signingIn = controller->signIn(demoPhone, demoPassword);
    ASSERT_EQ(waitForTask(std::move(signingIn), std::chrono::seconds(15)), std::nullopt);
    ASSERT_EQ(gate(), AppGate::mustChangePassword());
    screen = new NewPasswordScreen(*container, *container->read(appRouterProvider), &window);
    screen->resize(window.size());
    screen->show();
  }

  void save(const QString& password, const QString& confirmation) {
    screen->passwordField()->setText(password);
    screen->confirmField()->setText(confirmation);
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    // Saving finishes asynchronously; once busy() is false the caller can read the error and the
    // gate. A timeout is a fatal failure but returns only from this helper, so the test body still
    // runs on.
    ASSERT_TRUE(processEventsUntil([&] { return !screen->busy(); }, std::chrono::seconds(15)));
  }

  NewPasswordScreen* screen = nullptr;
};

TEST_F(NewPasswordScreenTest, ANewPasswordEndsSignedIn) {
  // SetUp signed in with this same password, so it is refused as sameAsCurrent.
  save(demoPassword, demoPassword);
  EXPECT_EQ(screen->error(),
            std::optional<AuthFormError>(AuthFieldErrors{{{AuthField::newPassword, FieldProblem::sameAsCurrent}}}));
  EXPECT_TRUE(screen->passwordField()->hasError());
  EXPECT_EQ(screen->passwordField()->text(), demoPassword);

  save(QStringLiteral("chosen-by-me"), QStringLiteral("chosen-by-me"));
  EXPECT_EQ(screen->error(), std::nullopt);
  EXPECT_EQ(gate(), AppGate::signedIn());
}

TEST_F(NewPasswordScreenTest, ARefusedHoldEndsItsTokenOnTheBackend) {
  ScriptedAnswer refused;
  refused.method = QStringLiteral("POST");
  refused.path = QStringLiteral("/api/v1/mobile/users/me/change-password");
  refused.status = 401;
  refused.body = nlohmann::json{{"code", "INVALID_PASSWORD"}};
  server().script(refused);
  save(QStringLiteral("chosen-by-me"), QStringLiteral("chosen-by-me"));
  EXPECT_EQ(gate(), AppGate::signedOut());
  // The sign-out request may still be under way when the gate has already moved, hence the wait.
  EXPECT_TRUE(processEventsUntil(
      [&] { return !server().requests(QStringLiteral("POST"), QStringLiteral("/api/auth/sign-out")).empty(); }));
}

}  // namespace
}  // namespace talvio
