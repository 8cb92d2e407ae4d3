/*
 * Checks how the theme choice is restored from the secure store, applied and written back. Each
 * test puts an in-memory store behind the store provider of its own container, takes the setting
 * from the theme mode provider's notifier, and reads the mode through that same provider.
 * Restoring is a task to wait for, while selecting returns at once and writes later, so tests pump
 * the event loop until the write shows up.
 */
#include "core/di/provider_container.h"
#include "core/security/secure_store_keys.h"
#include "core/security/secure_store_provider.h"
#include "core/theme/theme_mode_setting.h"
#include "features/settings/data/device_preferences_repository.h"
#include "support/event_loop.h"
#include "support/forwarding_secure_store.h"
#include "support/in_memory_secure_store.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <QCoroTimer>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// A store whose reads wait until released, to race a choice against a restore.
class SlowStore final : public ForwardingSecureStore {
 public:
  using ForwardingSecureStore::ForwardingSecureStore;
  // The key is taken by value, so it lives in the coroutine's frame and is still valid after the
  // sleep.
  QCoro::Task<std::optional<QString>> read(QString key) override {
    // Fetched before the suspension, so that nothing after the sleep has to go through this
    // object.
    auto inner = this->inner();
    // Answers on a later turn of the event loop, after the caller went on.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return co_await inner->read(key);
  }
};

class ThemeModeSettingTest : public ::testing::Test {
 protected:
  // Shared with the container, so a test can seed the store beforehand and inspect its entries and
  // calls afterwards.
  std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();

  std::unique_ptr<ProviderContainer> containerOver(std::shared_ptr<SecureStore> over) {
    std::vector<Override> overrides;
    overrides.push_back(secureStoreProvider.overrideWithValue(std::move(over)));
    return std::make_unique<ProviderContainer>(std::move(overrides));
  }
  // Writes straight to the store and waits for the result. The write is recorded among the store's
  // calls like any other.
  void stored(const QString& text) { resultOf(store->write(QString(SecureStoreKeys::theme), text)); }
};

TEST_F(ThemeModeSettingTest, RestoreAppliesOnlyExactNames) {
  struct Row {
    std::optional<QString> stored;
    ThemeMode expected;
  };
  const Row rows[] = {{QStringLiteral("dark"), ThemeMode::dark},     {QStringLiteral("light"), ThemeMode::light},
                      {QStringLiteral("system"), ThemeMode::system}, {QStringLiteral("Dark"), ThemeMode::system},
                      {QStringLiteral("blue"), ThemeMode::system},   {std::nullopt, ThemeMode::system}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stored.value_or(QStringLiteral("<none>")).toStdString());
    // A fresh store for each row, or the last row, which stores nothing, would find the name left
    // by the row before.
    store = std::make_shared<InMemorySecureStore>();
    if (row.stored) stored(*row.stored);
    // Drops the seeding write, so that the list checked below holds only what restore() did.
    store->clearCalls();
    auto container = containerOver(store);
    auto setting = container->read(themeModeProvider.notifier());
    resultOf(setting->restore());
    EXPECT_EQ(container->read(themeModeProvider), row.expected);
    // Restoring never writes.
    EXPECT_EQ(store->calls(), QStringList{QStringLiteral("read talvio.theme.v1")});
  }
}

TEST_F(ThemeModeSettingTest, SelectAppliesAtOnceAndStores) {
  auto container = containerOver(store);
  auto setting = container->read(themeModeProvider.notifier());
  setting->select(ThemeMode::light);
  // Read before the event loop has run: the new mode must not wait for the store.
  EXPECT_EQ(container->read(themeModeProvider), ThemeMode::light);
  ASSERT_TRUE(processEventsUntil([&] { return store->entries().value(QString(SecureStoreKeys::theme)) == "light"; }));
  // The mode already in effect is still stored.
  store->clearCalls();
  setting->select(ThemeMode::light);
  ASSERT_TRUE(processEventsUntil([&] { return store->calls().contains(QStringLiteral("write talvio.theme.v1")); }));
}

TEST_F(ThemeModeSettingTest, AChoiceDuringTheRestoreWins) {
  stored(QStringLiteral("light"));
  auto slow = std::make_shared<SlowStore>(store);
  auto container = containerOver(slow);
  auto setting = container->read(themeModeProvider.notifier());
  // The slow read answers only on a later turn of the event loop, and none runs before select().
  // The choice is therefore made while the restore is still under way.
  auto restoring = setting->restore();
  setting->select(ThemeMode::dark);
  resultOf(restoring);
  EXPECT_EQ(container->read(themeModeProvider), ThemeMode::dark);
  ASSERT_TRUE(processEventsUntil([&] { return store->entries().value(QString(SecureStoreKeys::theme)) == "dark"; }));
}

TEST_F(ThemeModeSettingTest, FailuresAreLoggedAndChangeNothing) {
  LogCapture log;
  stored(QStringLiteral("dark"));
  // Set after seeding, because this key then fails for writes as well as reads.
  store->failOn(QString(SecureStoreKeys::theme));
  auto container = containerOver(store);
  auto setting = container->read(themeModeProvider.notifier());
  resultOf(setting->restore());
  EXPECT_EQ(container->read(themeModeProvider), ThemeMode::system);
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.preferences"), 900,
                           QStringLiteral("could not read the theme: talvio::SecureStoreException")));
  setting->select(ThemeMode::light);
  // A failed write does not take back the choice; it stays in effect in memory.
  EXPECT_EQ(container->read(themeModeProvider), ThemeMode::light);
  ASSERT_TRUE(processEventsUntil([&] {
    return log.contains(QStringLiteral("talvio.preferences"), 900, QStringLiteral("could not store the theme: "));
  }));
}

TEST_F(ThemeModeSettingTest, ARestoreOutlivingItsSettingAppliesNothing) {
  stored(QStringLiteral("dark"));
  auto slow = std::make_shared<SlowStore>(store);
  auto container = containerOver(slow);
  auto restoring = container->read(themeModeProvider.notifier())->restore();
  // Destroys the container while the restore still waits in the slow store. The task then resumes
  // without its setting and has to finish without throwing.
  container.reset();
  EXPECT_NO_THROW(resultOf(restoring));
}

}  // namespace
}  // namespace talvio
