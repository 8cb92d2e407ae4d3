// The page that asks to let the app notify: its forms and how it leaves.

#include "core/di/di.h"
#include "core/utils/wait_for.h"
#include "core/widgets/tl_button.h"
#include "core/security/secure_store_provider.h"
#include "features/notifications/application/notification_providers.h"
#include "features/notifications/data/push_registration.h"
#include "features/notifications/presentation/notification_settings_screen.h"
#include "support/eventually.h"
#include "support/in_memory_secure_store.h"
#include "support/ui_kit.h"

#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace Qt::StringLiterals;

// The system's answers; the prompt's record is the real one in a store.
class AnsweringPermissions final : public NotificationPermissions {
 public:
  // Only the record of the prompt touches the store; the status and the answer to a request are
  // plain fields that a test can set.
  AnsweringPermissions(std::shared_ptr<SecureStore> store, NotificationPermission status)
      : record(std::move(store)), current(status) {}
  QCoro::Task<NotificationPermission> status() override { co_return current; }
  QCoro::Task<NotificationPermission> request() override {
    ++requests;
    // The status follows the answer, as the system's would, so a later status() agrees with what
    // request() returned.
    current = answer;
    co_return answer;
  }
  QCoro::Task<bool> promptDone() override { return record.promptDone(); }
  QCoro::Task<> markPromptDone() override {
    // Counts calls and not finished writes, so a second call shows even if it would store the same
    // value.
    ++marks;
    return record.markPromptDone();
  }
  QCoro::Task<bool> openSettings() override { co_return false; }

  PlatformNotificationPermissions record;
  NotificationPermission current;
  NotificationPermission answer = NotificationPermission::denied;
  int requests = 0;
  int marks = 0;
};

TEST(NotificationPermissionScreen, ARefusalShowsTryAgainAndNotNowRecordsThePromptOnce) {
  ensureUiKit();
  auto store = std::make_shared<InMemorySecureStore>();
  auto permissions = std::make_shared<AnsweringPermissions>(store, NotificationPermission::denied);
  std::vector<Override> overrides;
  // The provider holds the base type, so the pointer is converted explicitly while the test keeps
  // the derived one for its counters.
  overrides.push_back(
      notificationPermissionsProvider.overrideWithValue(std::shared_ptr<NotificationPermissions>(permissions)));
  auto container = std::make_unique<ProviderContainer>(std::move(overrides));
  {
    // The inner block destroys the screen before the container it refers to is disposed, and
    // before the marks are counted.
    NotificationPermissionScreen screen(*container, nullptr);
    screen.resize(480, 800);
    screen.show();
    // Denied before any refusal on this page still asks.
    ASSERT_EVENTUALLY(screen.findChild<QWidget*>(u"notificationPermission.state.ask"_s) != nullptr);
    auto* allow = screen.findChild<TlButton*>(u"notificationPermission.allow"_s);
    ASSERT_NE(allow, nullptr);
    // The request answers denied again, but now the refusal happened on this page, which switches
    // it from the ask form to the denied form.
    QTest::mouseClick(allow, Qt::LeftButton);
    ASSERT_EVENTUALLY(screen.findChild<QWidget*>(u"notificationPermission.state.denied"_s) != nullptr);
    EXPECT_EQ(permissions->requests, 1);
    EXPECT_NE(screen.findChild<TlButton*>(u"notificationPermission.tryAgain"_s), nullptr);

    auto* notNow = screen.findChild<TlButton*>(u"notificationPermission.notNow"_s);
    ASSERT_NE(notNow, nullptr);
    QTest::mouseClick(notNow, Qt::LeftButton);
    // The second click follows at once, when the first one's record may not be written yet.
    QTest::mouseClick(notNow, Qt::LeftButton);
    // Reads the stored record, not the counter, so the write has finished before the screen goes.
    EXPECT_EVENTUALLY(waitForTask(permissions->record.promptDone()));
  }
  EXPECT_EQ(permissions->marks, 1) << "leaving twice records once, also when the page goes";
  // "asked" stays false although a request was made, because request() here answers by itself and
  // never passes through the record.
  EXPECT_EQ(waitForTask(store->read(PlatformNotificationPermissions::storeKey)),
            std::optional<QString>(uR"({"asked":false,"promptDone":true})"_s));
  // Reads the outcome through the real controller, which needs the container, so this comes before
  // dispose().
  EXPECT_FALSE(waitForTask(container->read(notificationPermissionControllerProvider.notifier())->shouldPrompt()));
  container->dispose();
}

}  // namespace
}  // namespace talvio
