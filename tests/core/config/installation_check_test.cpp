/*
 * Tests the check at start that tells a fresh installation from an existing or updated one by what
 * lies in the support directory: a marker file, or failing that a database. With wiping on, a
 * fresh installation first ends a leftover session, then deletes the stored keys, and writes the
 * marker last, so that a failed deletion is tried again at the next start. The fixture runs
 * InstallGuard over a temporary folder, a store that records its calls and captured logs. The last
 * tests cover the sign-out in its own container and the check as run through a provider container.
 */
#include "core/config/installation_check.h"

#include "core/config/app_config.h"
#include "core/config/config_providers.h"
#include "core/di/provider_container.h"
#include "core/security/secure_store_exception.h"
#include "core/security/secure_store_keys.h"
#include "core/security/secure_store_provider.h"
#include "core/utils/delay.h"
#include "core/utils/wait_for.h"
#include "support/fake_clock.h"
#include "support/in_memory_secure_store.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// The name under which the guard's log lines are looked up.
const QString kInstall = QStringLiteral("talvio.install");

// A file that cannot be opened gives "<missing>", so it is not confused with an empty one.
QString contentOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
  return QString::fromUtf8(file.readAll());
}

// Creates the missing folders first. A failed ASSERT leaves only this helper, and the calling test
// goes on. The file is closed on return, so its content is there for the guard to find.
void writeFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
}

// What a full wipe deletes, in the order of installationWipeKeys; comparing it with deletedKeys()
// therefore checks the order too.
QStringList allKeys() {
  QStringList keys;
  for (const QString key : SecureStoreKeys::installationWipeKeys) keys.append(key);
  return keys;
}

// Guards made in one test share its folder and store, so a second guard sees what the first left,
// as the next start of the program would.
class InstallGuardTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a folder.
  void SetUp() override { ASSERT_TRUE(root_.isValid()); }

  // Not created yet, two levels below the temporary folder.
  QString supportDirectory() const { return root_.filePath(QStringLiteral("data/talvio")); }
  QString marker() const { return supportDirectory() + QStringLiteral("/talvio.install.v1"); }
  QString database() const { return supportDirectory() + QStringLiteral("/talvio.sqlite"); }

  // By default the guard neither wipes nor has a way to end a session; an empty ender means there
  // is none.
  InstallGuard guard(bool wipeOnFresh = false, InstallGuard::LeftoverSessionEnder ender = {}) const {
    return guardAt(supportDirectory(), wipeOnFresh, std::move(ender));
  }
  InstallGuard guardAt(QString directory, bool wipeOnFresh = false,
                       InstallGuard::LeftoverSessionEnder ender = {}) const {
    // A lambda coroutine reads its captures from the closure, not from its own frame. The path is
    // therefore captured by value, and the closure is handed to the guard.
    return InstallGuard(
        store_, [directory]() -> QCoro::Task<QString> { co_return directory; }, std::move(ender), wipeOnFresh);
  }

  // An ender that records when it ran, relative to the store's calls.
  InstallGuard::LeftoverSessionEnder recordingEnder() {
    return [this]() -> QCoro::Task<> {
      enderRanAfterCalls_.append(store_->calls().size());
      co_return;
    };
  }

  QTemporaryDir root_;
  std::shared_ptr<InMemorySecureStore> store_ = std::make_shared<InMemorySecureStore>();
  // One entry for each run of the ender: the number of store calls made by then. Empty means that
  // it did not run.
  QList<qsizetype> enderRanAfterCalls_;
  LogCapture logs_;
};

TEST_F(InstallGuardTest, AFreshInstallationWritesTheMarkerThenLaterStartsFindIt) {
  const auto first = guard();
  EXPECT_EQ(waitForTask(first.run()), InstallCheck::fresh);
  EXPECT_EQ(contentOf(marker()), QStringLiteral("1"));
  // Without wipeOnFresh even a fresh installation leaves the store untouched.
  EXPECT_TRUE(store_->calls().isEmpty());
  EXPECT_TRUE(logs_.matching(kInstall, LogLevel::info).isEmpty());

  // Only the marker's existence counts; a later start writes and logs nothing.
  writeFile(marker(), "anything");
  logs_.clear();
  const auto second = guard();
  EXPECT_EQ(waitForTask(second.run()), InstallCheck::existing);
  EXPECT_EQ(contentOf(marker()), QStringLiteral("anything"));
  EXPECT_TRUE(logs_.records().isEmpty());
  EXPECT_TRUE(store_->calls().isEmpty());
}

TEST_F(InstallGuardTest, ADatabaseWithoutMarkerIsAnUpdate) {
  writeFile(database(), "encrypted pages");
  // Wiping is on and an ender is given, yet neither may be used: the database shows that the
  // user's data belongs to this installation. Its mere existence decides, as the content written
  // above is no real database.
  const auto updated = guard(/*wipeOnFresh=*/true, recordingEnder());
  EXPECT_EQ(waitForTask(updated.run()), InstallCheck::updated);
  EXPECT_EQ(contentOf(marker()), QStringLiteral("1"));
  EXPECT_EQ(contentOf(database()), QStringLiteral("encrypted pages"));
  EXPECT_TRUE(logs_.contains(kInstall, LogLevel::info, QStringLiteral("first launch after an update")));
  EXPECT_TRUE(store_->calls().isEmpty());
  EXPECT_TRUE(enderRanAfterCalls_.isEmpty());
}

TEST_F(InstallGuardTest, AFailedLookupIsUnknownAndWritesNothing) {
  const QString loop = root_.filePath(QStringLiteral("loop"));
  // The link's relative target is its own name, so it points at itself. Examining a path through
  // it fails with an error instead of reporting that nothing is there, which makes the result
  // unknown and not fresh.
  std::filesystem::create_directory_symlink("loop", loop.toStdString());
  struct Case {
    const char* name;
    InstallGuard guard;
    QString errorType;
  };
  const Case cases[] = {
      {"lookup throws",
       InstallGuard(store_,
                    []() -> QCoro::Task<QString> {
                      // The co_return below is never reached, but it makes the lambda a coroutine:
                      // the exception is kept in the task and comes out when the task is awaited,
                      // not when the lambda is called.
                      throw std::runtime_error("no location");
                      co_return QString();
                    }),
       QStringLiteral("std::runtime_error")},
      {"directory cannot be examined", guardAt(loop), QStringLiteral("filesystem_error")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logs_.clear();
    EXPECT_EQ(waitForTask(c.guard.run()), InstallCheck::unknown);
    const auto lines =
        logs_.matching(kInstall, LogLevel::warning, QStringLiteral("could not look for the install marker: "));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].message.contains(c.errorType)) << lines[0].message.toStdString();
    // The log names the kind of error but not the path, which a filesystem_error's own text may
    // include.
    EXPECT_TRUE(logs_.nowhereContains(root_.path()));
  }
  EXPECT_FALSE(QFileInfo::exists(marker()));
  EXPECT_TRUE(store_->calls().isEmpty());
}

TEST_F(InstallGuardTest, AMarkerThatCannotBeWrittenLeavesTheNextStartToDecide) {
  // A regular file where a folder of the path should be.
  writeFile(root_.filePath(QStringLiteral("blocker")), "not a folder");
  const QString directory = root_.filePath(QStringLiteral("blocker/talvio"));
  // A path that runs through a regular file counts as not existing, so the lookup succeeds and
  // finds nothing. As no marker could be written, the second start comes to the same answer as the
  // first.
  for (int start = 0; start < 2; ++start) {
    logs_.clear();
    const auto guard = guardAt(directory);
    EXPECT_EQ(waitForTask(guard.run()), InstallCheck::fresh);
    EXPECT_TRUE(logs_.contains(kInstall, LogLevel::warning,
                               QStringLiteral("could not write the install marker: std::filesystem::")));
  }
}

TEST_F(InstallGuardTest, TheWipeEndsAStoredSessionFirstThenDeletesEveryKeyInOrder) {
  waitForTask(store_->write(SecureStoreKeys::session, QStringLiteral("{\"accessToken\":\"t\"}")));
  waitForTask(store_->write(SecureStoreKeys::theme, QStringLiteral("dark")));
  // Forgets the two writes above, so that the calls counted below are the guard's own.
  store_->clearCalls();

  const auto guard = this->guard(/*wipeOnFresh=*/true, recordingEnder());
  EXPECT_EQ(waitForTask(guard.run()), InstallCheck::fresh);

  EXPECT_EQ(store_->calls().first(), QStringLiteral("containsKey talvio.session.v1"));
  // The ender ran once, when the store had seen exactly one call. That call was the session
  // look-up, so no key had been deleted yet.
  EXPECT_EQ(enderRanAfterCalls_, QList<qsizetype>{1});
  EXPECT_EQ(store_->deletedKeys(), allKeys());
  // The session look-up, then one deletion per key.
  EXPECT_EQ(store_->calls().size(), qsizetype(SecureStoreKeys::installationWipeKeys.size()) + 1);
  EXPECT_TRUE(store_->entries().isEmpty());
  EXPECT_EQ(contentOf(marker()), QStringLiteral("1"));
  EXPECT_TRUE(
      logs_.contains(kInstall, LogLevel::info, QStringLiteral("new installation: deleting what a previous one left")));
  EXPECT_TRUE(logs_.matching(kInstall, LogLevel::warning).isEmpty());
}

TEST_F(InstallGuardTest, WithoutAStoredSessionOrAnEnderNothingIsSignedOut) {
  for (bool withEnder : {true, false}) {
    SCOPED_TRACE(withEnder);
    store_->clearCalls();
    // The round before wrote the marker; if it stayed, this start would be an existing
    // installation and nothing would be wiped.
    QFile::remove(marker());
    const auto guard = withEnder ? this->guard(true, recordingEnder()) : this->guard(true);
    EXPECT_EQ(waitForTask(guard.run()), InstallCheck::fresh);
    EXPECT_TRUE(enderRanAfterCalls_.isEmpty());
    // The session is looked up only if there is an ender to use it. With an ender but no stored
    // session, the look-up happens and the ender still does not run.
    EXPECT_EQ(store_->calls().contains(QStringLiteral("containsKey talvio.session.v1")), withEnder);
    EXPECT_EQ(store_->deletedKeys(), allKeys());
  }
}

TEST_F(InstallGuardTest, AFailedDeletionGoesOnButKeepsTheMarkerUnwrittenForTheNextStart) {
  store_->failOn(SecureStoreKeys::theme);
  const auto first = guard(true);
  EXPECT_EQ(waitForTask(first.run()), InstallCheck::fresh);
  // deletedKeys() includes the deletion that failed, so this shows that the keys after the failing
  // one were tried as well.
  EXPECT_EQ(store_->deletedKeys(), allKeys());
  EXPECT_TRUE(logs_.contains(kInstall, LogLevel::warning,
                             QStringLiteral("could not delete \"talvio.theme.v1\": talvio::SecureStoreException")));
  EXPECT_TRUE(logs_.nowhereContains(QStringLiteral("simulated")));
  // A marker here would make the next start an existing installation, and the key that could not
  // be deleted would stay for good.
  EXPECT_FALSE(QFileInfo::exists(marker()));

  store_->clearFailures();
  store_->clearCalls();
  // The next start: still without a marker, it wipes again from the first key, including those
  // already deleted.
  const auto second = guard(true);
  EXPECT_EQ(waitForTask(second.run()), InstallCheck::fresh);
  EXPECT_EQ(store_->deletedKeys(), allKeys());
  EXPECT_EQ(contentOf(marker()), QStringLiteral("1"));
}

TEST_F(InstallGuardTest, AFailingSessionLookupOrSignOutIsLoggedAndTheWipeGoesOn) {
  struct Case {
    const char* name;
    bool lookupFails;
    bool enderRuns;
    QString logLine;
  };
  const Case cases[] = {
      {"lookup fails", true, false, QStringLiteral("could not look for a session: talvio::SecureStoreException")},
      {"sign-out fails", false, true, QStringLiteral("previous session not ended on the server: std::runtime_error")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logs_.clear();
    store_->clearCalls();
    QFile::remove(marker());
    waitForTask(store_->write(SecureStoreKeys::session, QStringLiteral("{}")));
    // Set after the write above, so that the call that fails is the guard's first, the session
    // look-up. The deletions after it succeed.
    if (c.lookupFails) store_->failNext();
    bool enderRan = false;
    // The flag is set before the throw, which tells an ender that failed from one that was not
    // called.
    const auto guard = this->guard(true, [&enderRan]() -> QCoro::Task<> {
      enderRan = true;
      throw std::runtime_error("backend unreachable");
      co_return;
    });
    EXPECT_EQ(waitForTask(guard.run()), InstallCheck::fresh);
    EXPECT_EQ(enderRan, c.enderRuns);
    EXPECT_TRUE(logs_.contains(kInstall, LogLevel::warning, c.logLine));
    EXPECT_EQ(store_->deletedKeys(), allKeys());
    // Unlike a failed deletion, a failed look-up or sign-out does not hold back the marker: there
    // is one attempt to end the old session, and it is not repeated at the next start.
    EXPECT_EQ(contentOf(marker()), QStringLiteral("1"));
  }
}

TEST_F(InstallGuardTest, TheLeftoverSessionGetsThreeSecondsThenTheWipeGoesOn) {
  FakeTime time;
  waitForTask(store_->write(SecureStoreKeys::session, QStringLiteral("{}")));
  bool signOutEnded = false;
  // The sign-out takes 10 s, well past the limit, and then fails. It reaches signOutEnded through
  // the closure, so the flag and the guard are declared before the task and outlive it.
  const auto guard = this->guard(true, [&signOutEnded]() -> QCoro::Task<> {
    co_await delayFor(10s);
    signOutEnded = true;
    throw std::runtime_error("too late to matter");
  });

  // A QCoro task starts running when it is called, so the guard is already waiting for the
  // sign-out when the fake time moves.
  auto running = guard.run();
  // One millisecond short of the limit: the wipe must still be waiting, with no key deleted.
  time.advance(2999ms);
  EXPECT_FALSE(running.isReady());
  EXPECT_TRUE(store_->deletedKeys().isEmpty());

  // Now at 3000 ms, the limit itself, the guard gives up waiting and finishes the wipe without
  // further time passing.
  time.advance(1ms);
  ASSERT_TRUE(running.isReady());
  EXPECT_EQ(waitForTask(std::move(running)), InstallCheck::fresh);
  EXPECT_EQ(store_->deletedKeys(), allKeys());
  EXPECT_TRUE(
      logs_.contains(kInstall, LogLevel::warning,
                     QStringLiteral("previous session not ended on the server: talvio::LeftoverSessionTimeout")));

  // The abandoned sign-out still runs to its end; its late failure goes nowhere.
  logs_.clear();
  // 3 s and 7 s make the 10 s at which the sign-out resumes, sets its flag and throws.
  time.advance(7s);
  EXPECT_TRUE(signOutEnded);
  EXPECT_TRUE(logs_.records().isEmpty());
}

TEST(InstallCheck, TextForm) {
  EXPECT_EQ(InstallCheck(InstallCheck::existing).toString(), QStringLiteral("InstallCheck.existing"));
  EXPECT_EQ(InstallCheck(InstallCheck::updated).toString(), QStringLiteral("InstallCheck.updated"));
  EXPECT_EQ(InstallCheck(InstallCheck::fresh).toString(), QStringLiteral("InstallCheck.fresh"));
  EXPECT_EQ(InstallCheck(InstallCheck::unknown).toString(), QStringLiteral("InstallCheck.unknown"));
}

// What the sign-out provider saw in its container and how the sign-out went.
struct SignOutRecord {
  // succeed lets the sign-out finish, fail throws at its end, and failToStart throws while the
  // provider is being built, before there is a sign-out to run.
  enum class Mode { succeed, fail, failToStart } mode = Mode::succeed;
  std::optional<AppConfig> configuration;
  std::shared_ptr<SecureStore> store;
  bool disposed = false;
  // Copies disposed at the moment the sign-out resumes after its delay; true would mean that the
  // container had gone while the sign-out still needed it.
  bool disposedBeforeSignOutEnded = false;
  bool signOutEnded = false;
};

// One record for the whole process, because the provider below is a constant whose callbacks
// capture nothing. Each case therefore has to reset it first.
SignOutRecord& signOutRecord() {
  static SignOutRecord record;
  return record;
}

const Provider<LeftoverSessionSignOut> fakeSignOutProvider{QStringLiteral("fakeSignOutProvider"),
                                                           [](Ref& ref) -> LeftoverSessionSignOut {
                                                             auto& record = signOutRecord();
                                                             record.configuration = ref.watch(appConfigProvider);
                                                             record.store = ref.watch(secureStoreProvider);
                                                             ref.onDispose([] { signOutRecord().disposed = true; });
                                                             // Thrown only after both values are recorded and
                                                             // onDispose is registered, so the checks on
                                                             // configuration, store and disposal hold for this
                                                             // mode too.
                                                             if (record.mode == SignOutRecord::Mode::failToStart)
                                                               throw std::invalid_argument("no repository");
                                                             return []() -> QCoro::Task<> {
                                                               // The delay makes the sign-out suspend. Had the
                                                               // container been disposed as soon as the call
                                                               // returned, disposed would already be true on the
                                                               // next line.
                                                               co_await delayFor(1ms);
                                                               auto& record = signOutRecord();
                                                               record.disposedBeforeSignOutEnded = record.disposed;
                                                               record.signOutEnded = true;
                                                               if (record.mode == SignOutRecord::Mode::fail)
                                                                 throw std::runtime_error("HTTP 500");
                                                             };
                                                           }};

TEST(InstallLeftoverSession, SignsOutInASeparateContainerDisposedWhenTheSignOutEnds) {
  const auto configuration = AppConfig::fromEnvironment();
  const std::shared_ptr<SecureStore> store = std::make_shared<InMemorySecureStore>();
  struct Case {
    SignOutRecord::Mode mode;
    const char* expectedError;
  };
  // A null expectedError means that the call must return normally; otherwise the sign-out's own
  // error has to reach the caller unchanged.
  for (const auto& c : {Case{SignOutRecord::Mode::succeed, nullptr}, Case{SignOutRecord::Mode::fail, "HTTP 500"},
                        Case{SignOutRecord::Mode::failToStart, "no repository"}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    signOutRecord() = SignOutRecord{};
    signOutRecord().mode = c.mode;
    try {
      waitForTask(signOutLeftoverSession(configuration, store, fakeSignOutProvider));
      EXPECT_EQ(c.expectedError, nullptr);
    } catch (const std::exception& error) {
      ASSERT_NE(c.expectedError, nullptr) << error.what();
      EXPECT_STREQ(error.what(), c.expectedError);
    }
    const auto& record = signOutRecord();
    EXPECT_EQ(record.configuration, configuration);
    // Compares the pointers: the separate container must work on the very store it was given, not
    // on a copy.
    EXPECT_EQ(record.store, store);
    EXPECT_TRUE(record.disposed);
    EXPECT_FALSE(record.disposedBeforeSignOutEnded);
    EXPECT_EQ(record.signOutEnded, c.mode != SignOutRecord::Mode::failToStart);
  }
  // Also lets go of the store, which the static record would otherwise keep until the process
  // ends.
  signOutRecord() = SignOutRecord{};
}

TEST(InstallCheckAtStart, WritesTheMarkerInTheSupportDirectoryAndLeavesTheStoreAlone) {
  // Test mode holds for the whole process and moves the standard paths away from the user's real
  // data, so the former setting is put back at the end.
  const bool testModeBefore = QStandardPaths::isTestModeEnabled();
  QStandardPaths::setTestModeEnabled(true);
  const QString directory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  const QString marker = directory + QStringLiteral("/talvio.install.v1");
  // Removes what an interrupted run may have left, which would make this start an existing
  // installation.
  QFile::remove(marker);

  auto store = std::make_shared<InMemorySecureStore>();
  waitForTask(store->write(SecureStoreKeys::session, QStringLiteral("{}")));
  store->clearCalls();
  const auto configuration = AppConfig::fromEnvironment();
  ProviderContainer container({secureStoreProvider.overrideWithValue(store)});
  waitForTask(checkInstallation(container, configuration));

  EXPECT_EQ(contentOf(marker), QStringLiteral("1"));
  // A session is stored and there was no marker, yet the store saw no call: this check neither
  // looks for the session nor deletes keys.
  EXPECT_TRUE(store->calls().isEmpty());
  QFile::remove(marker);
  QStandardPaths::setTestModeEnabled(testModeBefore);
}

}  // namespace
}  // namespace talvio
