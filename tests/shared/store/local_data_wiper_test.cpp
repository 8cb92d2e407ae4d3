/*
 * Runs the local data wipe in a provider container with a fake secure store and hooks that record
 * their calls. Tests write a row, wipe, and then ask the container for the database again, which
 * shows what the next user would find. Failures of a key deletion or a hook are switched on
 * beforehand, and captured logs show that they are reported without stopping the wipe. One hook
 * outlives the wipe on purpose, so teardown has to wait for it.
 */
#include "core/db/database_error.h"
#include "core/db/local_data_wipe_hooks.h"
#include "shared/store/local_data_wiper.h"
#include "shared/store/store_fixture.h"
#include "shared/store/talvio_database_provider.h"
#include "core/di/di.h"
#include "core/security/secure_store_provider.h"
#include "support/event_loop.h"
#include "support/log_capture.h"

#include <QCoroTimer>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

class LocalDataWiperTest : public StoreTest {
 protected:
  void SetUp() override {
    hooks_->recentsPrivacy = [this](const Ref&) -> QCoro::Task<> {
      calls_.append(QStringLiteral("recents"));
      co_return;
    };
    hooks_->clearNotifications = [this](const Ref&) -> QCoro::Task<> {
      calls_.append(QStringLiteral("notifications"));
      co_await QCoro::sleepFor(100ms);  // still running when the wipe returns
      slowStepDone_ = true;
    };
    hooks_->clearMediaMemoryCache = [this](const Ref&) { calls_.append(QStringLiteral("memory cache")); };
    hooks_->clearVoiceRecordings = [this](const Ref&) -> QCoro::Task<> {
      calls_.append(QStringLiteral("recordings"));
      // Thrown after the call is recorded, so a failing step still appears in calls_.
      if (failRecordings_) throw std::runtime_error("disk");
      co_return;
    };
    hooks_->invalidatePerUserState = [this](const Ref&) { calls_.append(QStringLiteral("per-user state")); };
    container_ = std::make_unique<ProviderContainer>(std::vector<Override>{
        secureStoreProvider.overrideWithValue(store_), databaseDirectoryProvider.overrideWithValue(directory()),
        localDataWipeHooksProvider.overrideWithValue(hooks_)});
  }
  // The order matters: the container starts the close, the close must end before the base class
  // cleans up, and the notification hook must finish because it writes to a member of this
  // fixture. Tests that never wipe just use up the one-second limit.
  void TearDown() override {
    container_.reset();  // starts closing the database
    resultOf(QueryExecutor::waitForCloses(path()));
    processEventsUntil([this] { return slowStepDone_; }, 1s);
    StoreTest::TearDown();
  }

  // Asks the provider on each call instead of keeping a pointer, so after a wipe the helpers work
  // on the newly opened database.
  std::shared_ptr<TalvioDatabase> database() { return resultOf(container_->read(talvioDatabaseProvider.future())); }
  void writeRow() {
    resultOf(database()->executor().run(
        [](SqlConnection& c) { c.execute(QStringLiteral("INSERT INTO sync_cursors VALUES ('c1', 1, NULL)")); }));
  }
  std::size_t rowCount() {
    return resultOf(database()->executor().run(
        [](SqlConnection& c) { return c.select(QStringLiteral("SELECT * FROM sync_cursors")).size(); }));
  }
  void wipe() { resultOf(container_->read(localDataWiperProvider)->wipe()); }

  std::shared_ptr<LocalDataWipeHooks> hooks_ = std::make_shared<LocalDataWipeHooks>();
  std::unique_ptr<ProviderContainer> container_;
  QStringList calls_;
  bool failRecordings_ = false;
  bool slowStepDone_ = false;
};

TEST_F(LocalDataWiperTest, DeletesTheKeysThenLeavesAnEmptyStoreUnreadableWithTheOldKey) {
  writeRow();
  const QString oldKey = store_->entries().value(SecureStoreKeys::dbKey);
  resultOf(store_->write(SecureStoreKeys::appLock, QStringLiteral("{}")));
  // Forgets the calls made during setup, so that deletedKeys() reflects the wipe alone.
  store_->clearCalls();

  LogCapture log;
  wipe();
  // The database key goes first. The attempts key is deleted too, although this test never stored
  // one.
  EXPECT_EQ(store_->deletedKeys(),
            (QStringList{QStringLiteral("talvio.db_key.v1"), QStringLiteral("talvio.app_lock.v1"),
                         QStringLiteral("talvio.app_lock_attempts.v1")}));
  EXPECT_TRUE(log.matching(QStringLiteral("talvio.local_data"), LogLevel::warning).isEmpty());
  EXPECT_EQ(calls_,
            (QStringList{QStringLiteral("recents"), QStringLiteral("notifications"), QStringLiteral("memory cache"),
                         QStringLiteral("recordings"), QStringLiteral("per-user state")}));
  // The hook sleeps for 100 ms, so the flag would be true if the wipe had awaited it.
  EXPECT_FALSE(slowStepDone_);  // the wipe did not wait for it

  // This read opens the database again, which also creates the new key compared on the next line.
  EXPECT_EQ(rowCount(), 0u);
  EXPECT_NE(store_->entries().value(SecureStoreKeys::dbKey), oldKey);
  auto old = raw(oldKey);
  try {
    // The old key is tested by a query, since SQLite reads the file only when needed and a wrong
    // key need not fail earlier.
    old->select(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    ADD_FAILURE() << "the old key still opens the store";
  } catch (const DatabaseException& error) {
    // SQLite's SQLITE_NOTADB: with this key the content does not look like a database.
    EXPECT_EQ(error.primaryCode(), 26);
  }
}

TEST_F(LocalDataWiperTest, AKeyThatCannotBeDeletedStillLeavesTheNextUserAnEmptyStore) {
  writeRow();
  store_->failOn(SecureStoreKeys::dbKey);
  store_->clearCalls();
  LogCapture log;
  wipe();
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.local_data"), LogLevel::warning,
                           QStringLiteral("could not delete \"talvio.db_key.v1\": SecureStoreException")));
  // Skips the first entry, the deletion that fails, and checks that the other two keys are still
  // deleted after it.
  EXPECT_EQ(store_->deletedKeys().mid(1),
            (QStringList{QStringLiteral("talvio.app_lock.v1"), QStringLiteral("talvio.app_lock_attempts.v1")}));
  EXPECT_TRUE(calls_.contains(QStringLiteral("per-user state")));
  // Lets the reopening use the key entry again. Since its deletion failed, an empty result cannot
  // rest on the key being gone.
  store_->clearFailures();
  EXPECT_EQ(rowCount(), 0u);
}

TEST_F(LocalDataWiperTest, AFailedRecordingsStepIsLoggedAndTheWipeCompletes) {
  failRecordings_ = true;
  LogCapture log;
  wipe();
  // The log entry names the type of the exception, not its text "disk".
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.local_data"), LogLevel::warning,
                           QStringLiteral("could not delete recordings: runtime_error")));
}

}  // namespace
}  // namespace talvio
