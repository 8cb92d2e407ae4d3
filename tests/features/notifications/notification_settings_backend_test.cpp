/*
 * Runs the settings repository and the push registration against the dev backend and checks both
 * ends: the requests the server recorded and what the secure store holds. Control calls change the
 * backend's state from outside, and a scripted answer has to be in place before the request it is
 * meant for. The repository uses the client and store of the signed-in session, so signing in
 * comes first.
 */
#include "features/account_backend.h"
#include "features/notifications/data/api_notification_settings_repository.h"
#include "features/notifications/data/push_registration.h"
#include "support/eventually.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace Qt::StringLiterals;

const QString settingsPath = u"/api/v1/mobile/devices/current/notification-settings"_s;

class NotificationSettingsBackend : public accounttest::AccountBackendTest {
 protected:
  void SetUp() override {
    AccountBackendTest::SetUp();
    signIn();
    repository = ApiNotificationSettingsRepository::create(api, secure, nullptr);
  }
  void TearDown() override {
    // Nothing to end when the set-up stopped early (no backend).
    if (!repository) return;
    // A refresh still under way would otherwise answer after the repository has been disposed of.
    processEventsUntil([this] { return !repository->refreshing(); });
    repository->dispose();
  }

  std::shared_ptr<ApiNotificationSettingsRepository> repository;
};

TEST_F(NotificationSettingsBackend, WatchGivesTheStoredSettingsThenTheBackendsAndSendsOnlyChanges) {
  // Set before anyone watches, so the first fetch already brings the rule. The two values seen are
  // then the defaults, as the store is empty, and the backend's answer.
  server().control("POST", u"/control/notifications/org-hides-previews"_s, {{"value", true}});
  QList<NotificationSettings> seen;
  auto watching = repository->watchSettings().listen([&](const NotificationSettings& s) { seen.append(s); });
  ASSERT_EVENTUALLY_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0], NotificationSettings{});
  EXPECT_TRUE(seen[1].orgHidesPreviews);

  // "enabled" alone stays on the device.
  NotificationSettings wanted = seen[1];
  wanted.enabled = false;
  ASSERT_TRUE(wait(repository->updateSettings(wanted)).ok());
  EXPECT_TRUE(server().requests("PATCH", settingsPath).empty());

  // Sound alone sends only "sound"; the organisation's rule cannot be switched off from here.
  wanted.sound = false;
  wanted.orgHidesPreviews = false;
  ASSERT_TRUE(wait(repository->updateSettings(wanted)).ok());
  const auto patches = server().requests("PATCH", settingsPath);
  // One request for two updates: the change to "enabled" sent none.
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_EQ(patches[0]["body"].dump(), R"({"sound":false})");
  // The organisation's rule is still true although the update asked for false.
  EXPECT_EQ(seen.last(), (NotificationSettings{false, false, false, true, true}));
  const auto stored = wait(secure->read(ApiNotificationSettingsRepository::storeKey));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(NotificationSettings::fromJson(Json::parse(stored->toStdString())), seen.last());
  watching.cancel();
}

TEST_F(NotificationSettingsBackend, ARefusedChangeStoresNothingAndUnreadableStoresReadAsDefaults) {
  // One missing key makes the whole store unreadable, so the stored showPreview of true is lost
  // with it.
  wait(secure->write(ApiNotificationSettingsRepository::storeKey, uR"({"enabled":true,"showPreview":true})"_s));
  EXPECT_EQ(wait(repository->read()), NotificationSettings{}) << "\"sound\" is missing";

  server().script({.method = u"PATCH"_s, .path = settingsPath, .status = 500, .body = nlohmann::json::object()});
  NotificationSettings wanted;
  wanted.showPreview = true;
  const auto result = wait(repository->updateSettings(wanted));
  ASSERT_TRUE(result.err());
  // The change is stored only once the backend accepts it, so a reader never sees a value the
  // server refused.
  EXPECT_FALSE(wait(repository->read()).showPreview);
}

TEST_F(NotificationSettingsBackend, PushRegistrationSendsTrimmedTokensAndRefusesBlankOnes) {
  ApiPushRepository push(api);
  PushRegistration registration;
  registration.token = u"   "_s;
  // The blank token is refused before anything is sent, which is why the server later counts a
  // single PUT.
  const auto blank = wait(push.registerDevice(registration));
  ASSERT_TRUE(blank.err());
  EXPECT_EQ(blank.err()->failure, AppFailure::validation(u"token"_s, u"empty"_s));

  registration.token = u"  tok-1 "_s;
  // This token is lower-cased as well as trimmed: " ABC " goes out as "abc".
  registration.voipToken = u" ABC "_s;
  EXPECT_FALSE(registration.toString().contains(u"tok-1"_s)) << "tokens stay out of text forms";
  ASSERT_TRUE(wait(push.registerDevice(registration)).ok());
  EXPECT_EQ(server().control("GET", u"/control/notifications/push-registrations"_s)["count"], 1);
  const auto puts = server().requests("PUT", u"/api/v1/mobile/devices/current/push-token"_s);
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0]["body"].dump(), R"({"token":"tok-1","voipToken":"abc"})");
  ASSERT_TRUE(wait(push.unregister()).ok());
  EXPECT_EQ(server().control("GET", u"/control/notifications/push-registrations"_s)["count"], 0);
}

}  // namespace
}  // namespace talvio
