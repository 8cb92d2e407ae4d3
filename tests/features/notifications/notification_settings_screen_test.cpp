// The notification settings page over the dev backend: what it shows and what a change does.

#include "core/di/di.h"
#include "core/widgets/tl_switch_row.h"
#include "core/widgets/tl_text.h"
#include "features/account_backend.h"
#include "features/notifications/application/notification_providers.h"
#include "features/notifications/data/api_notification_settings_repository.h"
#include "features/notifications/presentation/notification_settings_screen.h"
#include "features/policy/application/policy_providers.h"
#include "core/widgets/settings_page.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace Qt::StringLiterals;

// Gives one policy and no later changes. The defaults are filled in before the constructor's body
// runs, so only the hiding of previews differs from them.
class FixedPolicy final : public PolicyRepository {
 public:
  explicit FixedPolicy(bool hide) { policy.hideMessagePreviews = hide; }
  Stream<SecurityPolicy> watchPolicy() override { return Stream<SecurityPolicy>::of({policy}); }
  SecurityPolicy policy = SecurityPolicy::defaults();
};

// Holds one answer for the whole test: a request returns the same value as the status and changes
// nothing, so the page's banner depends only on what the test passed in.
class FixedPermission final : public NotificationPermissions {
 public:
  explicit FixedPermission(NotificationPermission value) : value(value) {}
  QCoro::Task<NotificationPermission> status() override { co_return value; }
  QCoro::Task<NotificationPermission> request() override { co_return value; }
  QCoro::Task<bool> promptDone() override { co_return false; }
  QCoro::Task<> markPromptDone() override { co_return; }
  QCoro::Task<bool> openSettings() override { co_return false; }
  NotificationPermission value;
};

class NotificationSettingsScreenTest : public accounttest::AccountBackendTest {
 protected:
  void SetUp() override {
    AccountBackendTest::SetUp();
    ensureUiKit();
    signIn();
  }

  // Called by each test and not by the set-up, because the store and the backend often have to be
  // prepared before the page first reads them. The overrides must be in the container before the
  // page is built on it.
  void open(bool policyHides, NotificationPermission permission) {
    repository = ApiNotificationSettingsRepository::create(api, secure, nullptr);
    std::vector<Override> overrides;
    overrides.push_back(notificationSettingsRepositoryProvider.overrideWithValue(
        std::shared_ptr<NotificationSettingsRepository>(repository)));
    overrides.push_back(policyRepositoryProvider.overrideWithValue(
        std::shared_ptr<PolicyRepository>(std::make_shared<FixedPolicy>(policyHides))));
    overrides.push_back(notificationPermissionsProvider.overrideWithValue(
        std::shared_ptr<NotificationPermissions>(std::make_shared<FixedPermission>(permission))));
    container = std::make_unique<ProviderContainer>(std::move(overrides));
    screen = std::make_unique<NotificationSettingsScreen>(*container, nullptr);
    screen->resize(480, 800);
    screen->show();
  }

  // The page goes first because it was built on the container, and the repository is disposed of
  // last because the container hands it out. Every step copes with an empty pointer and all three
  // are empty afterwards, so this can run twice in one test or after a set-up that stopped early.
  void TearDown() override {
    screen.reset();
    // The client's monitor goes with the test: no fetch may outlive it.
    if (repository) processEventsUntil([this] { return !repository->refreshing(); });
    if (container) container->dispose();
    if (repository) repository->dispose();
    container.reset();
    repository.reset();
  }

  // Looks the row up by object name on every call and gives null if there is none. Callers should
  // not keep the pointer across a change, as the page may build its rows again.
  TlSwitchRow* row(const char* key) { return screen->findChild<TlSwitchRow*>(QLatin1String(key)); }
  // The switch being there is not enough: it must also have stopped being disabled.
  bool loaded() { return row("notifications.enabled") && !row("notifications.enabled")->accessibleState().disabled; }

  std::shared_ptr<ApiNotificationSettingsRepository> repository;
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<NotificationSettingsScreen> screen;
};

TEST_F(NotificationSettingsScreenTest, TheOrganisationsRuleKeepsPreviewsOffAndDisabled) {
  server().control("POST", u"/control/notifications/org-hides-previews"_s, {{"value", true}});
  // The stored copy allows previews and knows nothing of the organisation's rule, so what the page
  // shows in the end must come from the backend's answer.
  wait(secure->write(
      ApiNotificationSettingsRepository::storeKey,
      uR"({"enabled":true,"sound":true,"showPreview":true,"showSender":true,"orgHidesPreviews":false})"_s));
  // The policy does not hide previews here, which leaves the organisation's rule as the only
  // reason for the disabled switch.
  open(false, NotificationPermission::granted);
  ASSERT_EVENTUALLY(loaded());
  // The page may count as loaded from the stored copy alone. Waiting for the note makes sure the
  // backend's rule has arrived before the checks below, which do not wait.
  EXPECT_EVENTUALLY(screen->findChild<SettingsNote*>(u"notifications.note"_s) &&
                    screen->findChild<SettingsNote*>(u"notifications.note"_s)->text() ==
                        u"These settings apply to this device. Your administrator requires previews to stay hidden."_s);
  // Off although the stored showPreview is true: the rule wins over the user's own choice.
  EXPECT_FALSE(row("notifications.preview")->value());
  EXPECT_TRUE(row("notifications.preview")->accessibleState().disabled);
  EXPECT_EQ(screen->findChild<QWidget*>(u"notifications.systemOff"_s), nullptr);
  auto* example = screen->findChild<QWidget*>(u"notifications.example"_s);
  ASSERT_NE(example, nullptr);
  EXPECT_EQ(example->accessibleName(), u"Example notification with the message text hidden"_s);
}

TEST_F(NotificationSettingsScreenTest, ARefusedSaveShowsTheErrorAndTheSwitchGoesBack) {
  open(true, NotificationPermission::granted);
  ASSERT_EVENTUALLY(loaded());
  ASSERT_TRUE(row("notifications.sound")->value());
  // Scripted after the page has loaded and before the click, so it meets the save. The policy that
  // hides previews has no bearing on the sound switch.
  server().script({.method = u"PATCH"_s,
                   .path = u"/api/v1/mobile/devices/current/notification-settings"_s,
                   .status = 500,
                   .body = nlohmann::json::object()});
  QTest::mouseClick(row("notifications.sound"), Qt::LeftButton);
  ASSERT_EVENTUALLY(screen->error().has_value());
  EXPECT_EQ(*screen->error(), u"The change could not be saved. Try again."_s);
  // The switch must end where it started, which the check before the click showed to be on.
  EXPECT_EVENTUALLY(row("notifications.sound") && row("notifications.sound")->value());
  EXPECT_NE(screen->findChild<TlText*>(u"notifications.error"_s), nullptr);
}

// The page closes while a change is on its way: the answer finds nothing of
// the page's settings left to put back, and the app goes on.
TEST_F(NotificationSettingsScreenTest, AnAnswerAfterThePageClosedTouchesNothing) {
  open(true, NotificationPermission::granted);
  ASSERT_EVENTUALLY(loaded());
  // With "hold" the server takes the request but keeps its answer back until the release below, so
  // the page can be closed in between.
  server().control("POST", u"/control/script"_s,
                   {{"method", "PATCH"}, {"path", "/api/v1/mobile/devices/current/notification-settings"}, {"hold", true}});
  // Clears the record so that the PATCH awaited below can only come from the click.
  server().control("POST", u"/control/requests/clear"_s);
  QTest::mouseClick(row("notifications.sound"), Qt::LeftButton);
  // Closing the page before the request has reached the server would test a different case.
  ASSERT_EVENTUALLY(!server().requests(u"PATCH"_s, u"/api/v1/mobile/devices/current/notification-settings"_s).empty());
  screen.reset();
  server().control("POST", u"/control/scripts/release"_s);
  processEventsUntil([this] { return !repository->refreshing(); });
  // The condition never holds, so this runs the event loop for the full 300 ms and gives the
  // released answer time to arrive with no page there.
  processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  // A new page reads the settings afresh.
  screen = std::make_unique<NotificationSettingsScreen>(*container, nullptr);
  screen->show();
  EXPECT_EVENTUALLY(loaded());
}

// A blocked permission can only be changed in the system's settings, so the banner offers to open
// them; one not asked for yet can be turned on from the page.
TEST_F(NotificationSettingsScreenTest, ThePermissionDecidesTheBanner) {
  open(false, NotificationPermission::blocked);
  EXPECT_EVENTUALLY(screen->findChild<QWidget*>(u"notifications.systemOff.openSettings"_s) != nullptr);
  // Drops the page, the container and the repository but not the sign-in, so the second page
  // starts afresh in the same session.
  TearDown();
  open(false, NotificationPermission::notRequested);
  EXPECT_EVENTUALLY(screen->findChild<QWidget*>(u"notifications.systemOff.turnOn"_s) != nullptr);
}

}  // namespace
}  // namespace talvio
