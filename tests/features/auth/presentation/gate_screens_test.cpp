// The gate screens end to end: the whole app over the dev backend and a real
// keyring, driven through its widgets.

#include "shared/realtime/realtime_providers.h"
#include "core/network/api_client.h"
#include "shared/realtime/realtime_connection_manager.h"
#include "core/router/app_routes.h"
#include "core/security/secure_store_keys.h"
#include "core/utils/wait_for.h"
#include "core/widgets/tl_banner.h"
#include "core/widgets/tl_text.h"
#include "features/auth/auth_harness.h"
#include "features/auth/presentation/auth_inline_error.h"
#include "features/auth/presentation/gate_app.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using nlohmann::json;
using namespace std::chrono_literals;
using authtest::GateApp;

// Typed as people do; the field keeps the national digits.
const QString kDemoPhone = QStringLiteral("012 345 678");
const QString kDemoPassword = QStringLiteral("talvio-demo");

// Runs the whole app against the dev backend with a keyring made for the test. Tests act through
// widgets or the server's control calls, then let the event loop run until the expected state
// shows, since answers arrive later.
class GateScreens : public DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    SKIP_WITHOUT_KEYRING();
    // Kept by the fixture and not by an app, so a second app opened in the same test finds what
    // the first one stored.
    keyring_ = authtest::keyringForThisTest();
  }

  std::unique_ptr<GateApp> open(int width = 1100) { return std::make_unique<GateApp>(server(), keyring_, width); }

  // Changes the account on the server alone; the app finds out from a later answer.
  void updateDemoUser(const json& fields) {
    server().control("POST", QStringLiteral("/control/users/update"), {{"userId", "user-demo"}, {"fields", fields}});
  }

  // A session stored by an earlier run.
  void storeSession() {
    // The harness is destroyed on return, so the session is left in the keyring and no second
    // client is running when the app opens.
    AuthHarness harness(server(), keyring_);
    const auto signedIn = waitForTask(harness.repository->signIn(kDemoPhone, kDemoPassword));
    ASSERT_TRUE(signedIn.ok() && signedIn.ok()->value.is<SignInSignedIn>());
  }

  // A hidden error counts as none, so a test can wait for this to become non-empty.
  static QString formError(GateApp& app) {
    auto* error = app.shown<AuthInlineError>(QStringLiteral("signIn.error"));
    return error && error->isVisible() ? error->message() : QString();
  }
  // Null when the page shown has no such field, so wait for the screen before using the result.
  static TlTextField* field(GateApp& app, const char* key) { return app.shown<TlTextField>(QString::fromLatin1(key)); }
  static bool realtimeStarted(GateApp& app) {
    return app.container->read(realtimeConnectionManagerProvider)->isStarted();
  }

  std::shared_ptr<SecureStore> keyring_;
};

TEST_F(GateScreens, TheDemoAccountSignsInAndARestartLandsSignedIn) {
  {
    auto app = open();
    ASSERT_NE(app->waitFor(QStringLiteral("gate.signIn")), nullptr) << app->location().toStdString();
    // Background sync waits for the session.
    EXPECT_FALSE(realtimeStarted(*app));
    app->type(QStringLiteral("signIn.phone"), kDemoPhone);
    // The leading 0 typed by the user is dropped: 012 345 678 becomes 12 345 678.
    EXPECT_EQ(field(*app, "signIn.phone")->text(), QStringLiteral("12 345 678"));
    app->type(QStringLiteral("signIn.password"), kDemoPassword);
    app->press(QStringLiteral("signIn.submit"));
    ASSERT_TRUE(processEventsUntil([&] { return app->location() == AppRoutes::chats; }, 15s))
        << app->location().toStdString();
    EXPECT_TRUE(realtimeStarted(*app));
    // Being started is the app's own view; the socket on the server shows that the connection was
    // really made.
    ASSERT_TRUE(processEventsUntil([&] { return server().sockets().size() == 1; }, 15s));
  }
  // The first app is gone by now and nothing is typed, so the session can come from the keyring
  // alone.
  auto again = open();
  ASSERT_TRUE(processEventsUntil([&] { return again->location() == AppRoutes::chats; }, 15s))
      << again->location().toStdString();
  EXPECT_TRUE(realtimeStarted(*again));
}

TEST_F(GateScreens, TheStartingScreenWaitsEightSecondsForTheSessionCheck) {
  // Without a stored session there would be nothing to check, and the app would not wait on the
  // starting screen.
  storeSession();
  ScriptedAnswer slow;
  slow.path = QStringLiteral("/api/auth/get-session");
  // Real time; the app waits on the fake clock, so the answer always comes too late.
  slow.delayMs = 1000;
  server().script(slow);
  const auto checks = [&] { return server().requests("GET", QStringLiteral("/api/auth/get-session")).size(); };
  // Counted before the app opens, so a check made while storing the session is not taken for the
  // app's own.
  const auto checksBefore = checks();
  // Set up before the app, so its eight-second wait moves just when the test advances the clock.
  FakeTime time;
  auto app = open();
  ASSERT_NE(app->waitFor(QStringLiteral("gate.starting")), nullptr);
  // The eight seconds run from the check.
  ASSERT_TRUE(processEventsUntil([&] { return checks() > checksBefore; }));
  // 7.9 s is just short of the limit; the 100 ms further down complete the eight seconds.
  time.advance(7900ms);
  // The condition stays false, so this runs the event loop for the full 200 ms and gives a change
  // that comes too early time to show.
  processEventsUntil([] { return false; }, 200ms);
  EXPECT_NE(app->shown(QStringLiteral("gate.starting")), nullptr);
  EXPECT_FALSE(realtimeStarted(*app));
  // No answer in time: the stored session opens the app.
  time.advance(100ms);
  ASSERT_TRUE(processEventsUntil([&] { return app->location() == AppRoutes::chats; })) << app->location().toStdString();
  EXPECT_TRUE(realtimeStarted(*app));
  // The late answer still arrives; its request timed itself on this fake clock.
  app.reset();
  // 1500 ms of real time outlast the 1000 ms delay of the scripted answer while the fake clock is
  // still in place.
  processEventsUntil([] { return false; }, 1500ms);
}

TEST_F(GateScreens, FormErrorsShowUnderTheirFieldsAndTheWrongPasswordIsEmptied) {
  auto app = open(480);
  app->signIn(QString(), QString());
  ASSERT_TRUE(processEventsUntil([&] { return field(*app, "signIn.phone")->hasError(); }));
  EXPECT_EQ(field(*app, "signIn.phone")->errorText(), QStringLiteral("Enter your username."));
  EXPECT_EQ(field(*app, "signIn.password")->errorText(), QStringLiteral("Enter your password."));
  // The narrow layout offers support, and never shows requests for access in this build.
  EXPECT_NE(app->shown(QStringLiteral("signIn.contactSupport")), nullptr);
  EXPECT_EQ(app->shown(QStringLiteral("signIn.requestAccess")), nullptr);

  app->signIn(QStringLiteral("123"), QStringLiteral("x"));
  // The field still has its error from the empty form, so waiting for hasError would succeed at
  // once. The wait is for the old sentence to go.
  ASSERT_TRUE(processEventsUntil([&] {
    return !field(*app, "signIn.phone")
                ->errorText()
                .value_or(QString())
                .contains(QStringLiteral("Enter your username"));
  }));
  EXPECT_EQ(field(*app, "signIn.phone")->errorText(),
            QStringLiteral("Enter a valid username, for example 12 345 678."));

  app->signIn(kDemoPhone, QStringLiteral("wrong-password"));
  ASSERT_TRUE(processEventsUntil([&] { return !formError(*app).isEmpty(); }, 15s));
  EXPECT_EQ(formError(*app), QStringLiteral("The username or password is not right. Check them and try again."));
  // The password has to be typed again, but the number is kept, so a retry needs one field.
  EXPECT_EQ(field(*app, "signIn.password")->text(), QString());
  EXPECT_EQ(field(*app, "signIn.phone")->text(), QStringLiteral("12 345 678"));
  EXPECT_EQ(app->location(), AppRoutes::signIn);
}

TEST_F(GateScreens, ALockOutCountsDownPerNumberAndIsNeverAWrongPassword) {
  FakeTime time;
  auto app = open();
  // Looks the button up on each use, so no pointer is held across changes of the page.
  auto submit = [&] { return app->shown<TlButton>(QStringLiteral("signIn.submit")); };
  for (int attempt = 0; attempt < 5; ++attempt) {
    app->signIn(kDemoPhone, QStringLiteral("wrong-password"));
    ASSERT_TRUE(processEventsUntil([&] { return !formError(*app).isEmpty(); }, 15s)) << attempt;
  }
  // The fifth wrong password locked the number for five minutes.
  EXPECT_EQ(formError(*app), QStringLiteral("Too many attempts. Try again in 5 minutes."));
  // While the lock lasts the form cannot be sent at all.
  EXPECT_FALSE(submit()->interactive());
  // 300 s less 240 s leaves 60 s, worded as 1 minute; 59 s more leave 1 second. The text follows
  // the clock without another attempt.
  time.advance(240s);
  EXPECT_EQ(formError(*app), QStringLiteral("Too many attempts. Try again in 1 minute."));
  time.advance(59s);
  EXPECT_EQ(formError(*app), QStringLiteral("Too many attempts. Try again in 1 second."));

  // Another number is free; the first one still waits.
  app->type(QStringLiteral("signIn.phone"), QStringLiteral("98765432"));
  EXPECT_EQ(formError(*app), QString());
  EXPECT_TRUE(submit()->interactive());
  // The wait belongs to the number and not to the form, so typing the first number again brings
  // back its remaining second.
  app->type(QStringLiteral("signIn.phone"), kDemoPhone);
  EXPECT_EQ(formError(*app), QStringLiteral("Too many attempts. Try again in 1 second."));
  // 240 + 59 + 1 s make up the five minutes, and the form opens again by itself, with no answer
  // from the server.
  time.advance(1s);
  EXPECT_EQ(formError(*app), QString());
  EXPECT_TRUE(submit()->interactive());

  // A lock-out without a wait locks nothing and is still not a wrong password.
  ScriptedAnswer locked;
  // A 401 is also a likely status for a wrong password, so the code SIGN_IN_LOCKED has to decide
  // the wording. The body names no wait, which leads to the general sentence.
  locked.method = QStringLiteral("POST");
  locked.path = QStringLiteral("/api/auth/sign-in/phone-number");
  locked.status = 401;
  locked.body = json{{"code", "SIGN_IN_LOCKED"}, {"message", "Locked"}};
  server().script(locked);
  app->type(QStringLiteral("signIn.password"), kDemoPassword);
  app->press(QStringLiteral("signIn.submit"));
  ASSERT_TRUE(processEventsUntil([&] { return !formError(*app).isEmpty(); }, 15s));
  EXPECT_EQ(formError(*app), QStringLiteral("Too many attempts. Wait a few minutes, then try again."));
  // With no wait known there is nothing to count down, and a disabled button would have no moment
  // to come back.
  EXPECT_TRUE(submit()->interactive());
}

TEST_F(GateScreens, EachRefusedSignInShowsItsBlockedScreenWhoseButtonReturnsToSignIn) {
  // The name labels a failure and also goes into the name of the case's keyring.
  struct Case {
    const char* name;
    json fields;
    const char* page;
    const char* title;
    const char* body;
  };
  const std::vector<Case> cases{
      {"deactivated",
       {{"accountStatus", "deactivated"}},
       "blocked.deactivated",
       "This account is no longer active",
       "Your access to Talvio has ended. If you think this is a mistake, contact an administrator."},
      {"banned",
       {{"banned", true}},
       "blocked.suspended",
       "Your account is suspended",
       "You cannot sign in while your account is suspended. Contact an administrator to restore access."},
      {"device limit",
       {{"maxDevices", 1}},
       "blocked.deviceLimitReached",
       "You have reached the device limit",
       "Your organisation allows 1 device per person. Sign out of one on another device, then try again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order matters: the reset clears what the previous case changed on the server, then the
    // account is altered, and the sign-in comes last.
    server().reset();
    updateDemoUser(c.fields);
    // With maxDevices at 1 this session already takes the one place, so the sign-in below is one
    // device too many. The other two cases are refused for the state of the account.
    server().createSession(QStringLiteral("user-demo"));
    // A keyring for each case, so nothing stored in one pass can change how the next app starts.
    keyring_ = authtest::keyringForThisTest(QString::fromLatin1(c.name));
    auto app = open();
    app->signIn(kDemoPhone, kDemoPassword);
    QWidget* page = app->waitFor(QString::fromLatin1(c.page));
    ASSERT_NE(page, nullptr) << app->location().toStdString();
    EXPECT_EQ(page->findChild<TlText*>(QStringLiteral("tlFullScreenState.title"))->text(),
              QString::fromLatin1(c.title));
    EXPECT_EQ(page->findChild<TlText*>(QStringLiteral("tlFullScreenState.body"))->text(), QString::fromLatin1(c.body));
    app->press(QStringLiteral("blocked.action"));
    // Pressing the button has to lead out of the blocked gate, although the account is still
    // refused on the server.
    EXPECT_NE(app->waitFor(QStringLiteral("gate.signIn")), nullptr) << app->location().toStdString();
  }
}

TEST_F(GateScreens, ASessionEndedMidwayBlocksWipesAndLeadsBackToSignIn) {
  auto app = open();
  app->signIn(kDemoPhone, kDemoPassword);
  ASSERT_TRUE(processEventsUntil([&] { return app->location() == AppRoutes::chats; }, 15s));
  // Stands for the local data of the user; its disappearance below shows that the wipe ran.
  waitForTask(keyring_->write(SecureStoreKeys::dbKey, QStringLiteral("local-key")));

  // Ends the session on the server. The request that follows, sent through the app's own client,
  // is what meets the refusal and moves the gate.
  server().control("POST", QStringLiteral("/control/sessions/revoke"), {{"userId", "user-demo"}});
  auto client = app->container->read(apiClientProvider);
  auto request = client->get(QStringLiteral("/api/v1/mobile/users/me"), &ApiClient::ignoreBody);
  EXPECT_EQ(waitForTask(std::move(request)).err()->failure, AppFailure::sessionRevoked());

  ASSERT_NE(app->waitFor(QStringLiteral("blocked.signedOutRemotely")), nullptr) << app->location().toStdString();
  // Waits, because the wipe may still be running when the blocked page is already visible.
  ASSERT_TRUE(
      processEventsUntil([&] { return !waitForTask(keyring_->read(SecureStoreKeys::dbKey)).has_value(); }, 15s));
  EXPECT_EQ(waitForTask(keyring_->read(SecureStoreKeys::session)), std::nullopt);
  app->press(QStringLiteral("blocked.action"));
  EXPECT_NE(app->waitFor(QStringLiteral("gate.signIn")), nullptr);
}

TEST_F(GateScreens, AnAccessRequestWaitsForApprovalThenOffersItsNumber) {
  auto app = open();
  ASSERT_NE(app->waitFor(QStringLiteral("gate.signIn")), nullptr);
  // Goes to the route directly, because the sign-in screen shows no button for it in this build.
  app->router().go(AppRoutes::requestAccess);
  ASSERT_NE(app->waitFor(QStringLiteral("gate.requestAccess")), nullptr) << app->location().toStdString();
  // Sending the empty form has to mark all three fields at once, not one after the other.
  app->press(QStringLiteral("requestAccess.submit"));
  ASSERT_TRUE(processEventsUntil([&] { return field(*app, "requestAccess.name")->hasError(); }));
  EXPECT_EQ(field(*app, "requestAccess.name")->errorText(), QStringLiteral("Enter your full name."));
  EXPECT_EQ(field(*app, "requestAccess.phone")->errorText(), QStringLiteral("Enter your phone number."));
  EXPECT_EQ(field(*app, "requestAccess.password")->errorText(),
            QStringLiteral("Create a password of at least 8 characters."));

  app->type(QStringLiteral("requestAccess.name"), QStringLiteral("Dana Sok"));
  app->type(QStringLiteral("requestAccess.phone"), QStringLiteral("98765432"));
  app->type(QStringLiteral("requestAccess.password"), QStringLiteral("a-new-secret"));
  app->press(QStringLiteral("requestAccess.submit"));
  ASSERT_NE(app->waitFor(QStringLiteral("pending.details")), nullptr) << app->location().toStdString();
  EXPECT_EQ(app->location(), AppRoutes::pending);

  // The server knows the number with its country code, so the typed 98765432 is addressed as
  // +85598765432.
  server().control("POST", QStringLiteral("/control/access-requests/decide"),
                   {{"phoneNumber", "+85598765432"}, {"status", "approved"}});
  // Makes the app ask for the decision; the wait then covers the answer and the move to the
  // sign-in screen.
  app->press(QStringLiteral("pending.checkStatus"));
  auto* banner = app->waitFor<TlBanner>(QStringLiteral("signIn.approvedBanner"));
  ASSERT_NE(banner, nullptr) << app->location().toStdString();
  // The number is carried over from the request and shown grouped, so the user has just the
  // password left to type.
  EXPECT_EQ(field(*app, "signIn.phone")->text(), QStringLiteral("98 765 432"));
}

}  // namespace
}  // namespace talvio
