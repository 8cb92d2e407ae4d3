#include "core/di/provider_container.h"
#include "core/diagnostics/developer_log.h"
#include "core/security/plugin_secure_store.h"
#include "core/security/secure_store_exception.h"
#include "core/security/secure_store_keys.h"
#include "core/security/secure_store_provider.h"
#include "core/utils/wait_for.h"
#include "support/event_loop.h"
#include "support/log_capture.h"
#include "support/test_session.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// Set by scripts/with-test-session, whose keyring lives in a temporary folder.
// Without it the tests stay away from whatever keyring the machine has.
bool privateSecretServiceRunning() {
  if (!inPrivateTestSession()) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.interface() &&
         bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

class SecureStoreKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!privateSecretServiceRunning()) {
      GTEST_SKIP() << "no private Secret Service: run the suite under scripts/with-test-session";
    }
  }

  // A service name per process and test, so every test starts with an empty
  // keyring and an untested store.
  static QString serviceOfThisTest(const QString& suffix = {}) {
    return QStringLiteral("talvio-test-%1-%2%3")
        .arg(QCoreApplication::applicationPid())
        .arg(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()), suffix);
  }
};

TEST_F(SecureStoreKeyring, AnAbsentKeyReadsAsNothingAndDeletingItTwiceSucceeds) {
  PluginSecureStore store(serviceOfThisTest());
  const QString key = QStringLiteral("talvio.never_written.v1");

  // Both wait on the one usability probe that the first "not found" starts.
  auto first = store.read(key);
  auto second = store.containsKey(key);
  EXPECT_EQ(waitForTask(std::move(first)), std::nullopt);
  EXPECT_FALSE(waitForTask(std::move(second)));

  EXPECT_NO_THROW(waitForTask(store.remove(key)));
  EXPECT_NO_THROW(waitForTask(store.remove(key)));
  EXPECT_EQ(waitForTask(store.read(key)), std::nullopt);
  // The probe leaves nothing behind.
  EXPECT_EQ(waitForTask(store.read(SecureStoreKeys::selfCheck)), std::nullopt);
}

// The first read of a run (the stored theme, which the first window waits
// for) started the check; it must not go on after everyone who came later.
TEST_F(SecureStoreKeyring, OperationsThatWaitedForTheCheckGoOnInTheOrderTheyCame) {
  PluginSecureStore store(serviceOfThisTest());
  std::vector<int> answered;
  const auto readInTurn = [&store, &answered](int turn) -> QCoro::Task<> {
    co_await store.read(QStringLiteral("talvio.turn_%1.v1").arg(turn));
    answered.push_back(turn);
  };
  std::vector<QCoro::Task<>> reads;
  for (int turn = 0; turn < 5; ++turn) reads.push_back(readInTurn(turn));
  for (auto& read : reads) waitForTask(std::move(read));
  EXPECT_EQ(answered, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(SecureStoreKeyring, OperationsGoThroughTheClientOpenedAheadOfThem) {
  // As at a start: the client is still opening on its own thread when the
  // first operations come, and they go on through it once it is open.
  PluginSecureStore store(serviceOfThisTest());
  const QString key = SecureStoreKeys::theme;
  PluginSecureStore::startOpeningKeyring();
  auto writing = store.write(key, QStringLiteral("dark"));
  waitForTask(std::move(writing));
  EXPECT_EQ(waitForTask(store.read(key)), QStringLiteral("dark"));
  waitForTask(store.remove(key));
  EXPECT_EQ(waitForTask(store.read(key)), std::nullopt);
}

TEST_F(SecureStoreKeyring, WritesAreReadBackOverwrittenAndRemoved) {
  LogCapture logs;
  PluginSecureStore store(serviceOfThisTest());
  PluginSecureStore sameService(serviceOfThisTest());
  PluginSecureStore otherService(serviceOfThisTest(QStringLiteral("-other")));
  const QString key = SecureStoreKeys::session;

  const QStringList values{
      QStringLiteral("s3cret-plain-value"),
      QStringLiteral(R"({"userId":"u-1","accessToken":"tok\"en","expiresAt":"2024-01-01T00:00:00Z"})"),
      QStringLiteral("ünïcødé ✓ 値"),
      QString(4096, QLatin1Char('x')),
  };
  for (const auto& value : values) {
    SCOPED_TRACE(value.left(40).toStdString());
    waitForTask(store.write(key, value));
    EXPECT_EQ(waitForTask(store.read(key)), value);
    EXPECT_EQ(waitForTask(sameService.read(key)), value);
    EXPECT_TRUE(waitForTask(store.containsKey(key)));
  }
  EXPECT_EQ(waitForTask(otherService.read(key)), std::nullopt);

  waitForTask(store.remove(key));
  EXPECT_EQ(waitForTask(store.read(key)), std::nullopt);
  EXPECT_FALSE(waitForTask(sameService.containsKey(key)));
  for (const auto& value : values) EXPECT_TRUE(logs.nowhereContains(value.left(12)));
}

// The keyring's round trips must not each wait for a turn of the caller's
// thread: at a start that thread is busy painting the first window.
TEST_F(SecureStoreKeyring, AReadIsAnsweredWhileTheCallersThreadIsBusy) {
  PluginSecureStore store(serviceOfThisTest());
  const QString key = SecureStoreKeys::theme;
  waitForTask(store.write(key, QStringLiteral("dark")));
  for (const bool checked : {true, false}) {
    SCOPED_TRACE(checked ? "keyring checked already" : "first call of a new store");
    PluginSecureStore reader(checked ? serviceOfThisTest() : serviceOfThisTest(QStringLiteral("-new")));
    std::optional<std::optional<QString>> answer;
    auto reading = [](PluginSecureStore& store, QString key,
                      std::optional<std::optional<QString>>& answer) -> QCoro::Task<> {
      answer = co_await store.read(key);
    }(reader, key, answer);
    // Busy, as a thread building a screen is: no event is handled meanwhile.
    std::this_thread::sleep_for(3s);
    for (int turn = 0; turn < 3 && !answer; ++turn) QCoreApplication::processEvents();
    ASSERT_TRUE(answer.has_value()) << "the read still waited for the caller's thread";
    EXPECT_EQ(*answer, checked ? std::optional(QStringLiteral("dark")) : std::nullopt);
    waitForTask(std::move(reading));
  }
}

// Reads `key` and, once that failed, reads it again at once into `again`.
QCoro::Task<> readThenReadAgain(SecureStore& store, QString key,
                                std::optional<QCoro::Task<std::optional<QString>>>& again) {
  try {
    auto reading = store.read(key);
    (void)co_await std::move(reading);
  } catch (const SecureStoreException&) {
  }
  again.emplace(store.read(key));
}

// An unusable keyring in a child process: its bus or keyring cannot be swapped
// within a process once the keyring library has connected.
TEST(SecureStoreUnusableChild, EveryOperationFailsNamingTheOperationAndKeyButNotTheValue) {
  if (qEnvironmentVariableIsEmpty("TALVIO_SECURE_STORE_CHILD")) {
    GTEST_SKIP() << "runs only as a child process of the SecureStoreUnusable tests";
  }
  PluginSecureStore store(QStringLiteral("talvio-test-unusable"));
  const QString key = SecureStoreKeys::session;
  const QString secret = QStringLiteral("s3cret-session-value");

  const auto expectFailure = [&]<typename T>(const QString& operation, QCoro::Task<T> task) {
    SCOPED_TRACE(operation.toStdString());
    try {
      if constexpr (std::is_void_v<T>) {
        waitForTask(std::move(task));
      } else {
        (void)waitForTask(std::move(task));
      }
      ADD_FAILURE() << "the operation succeeded";
    } catch (const SecureStoreException& error) {
      EXPECT_EQ(error.operation(), operation);
      EXPECT_EQ(error.key(), key);
      EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d+: \S)")).match(error.detail()).hasMatch())
          << error.detail().toStdString();
      EXPECT_TRUE(error.toString().startsWith(QStringLiteral("SecureStoreException: ") + operation +
                                              QStringLiteral(" \"") + key + QStringLiteral("\" failed: ")))
          << error.toString().toStdString();
      EXPECT_FALSE(error.toString().contains(secret));
      EXPECT_EQ(QString::fromUtf8(error.what()), error.toString());
    } catch (...) {
      ADD_FAILURE() << "unexpected " << errorTypeName(std::current_exception()).toStdString();
    }
  };

  // Reads first: a keyring without a usable collection answers them with "not found".
  expectFailure(QStringLiteral("read"), store.read(key));
  expectFailure(QStringLiteral("containsKey"), store.containsKey(key));
  expectFailure(QStringLiteral("delete"), store.remove(key));
  expectFailure(QStringLiteral("write"), store.write(key, secret));
  // A failed probe is not remembered as a pass.
  expectFailure(QStringLiteral("read"), store.read(key));

  // Reads that wait on one check all get its failure, also when one of them
  // starts the next check as soon as it hears of it.
  std::optional<QCoro::Task<std::optional<QString>>> again;
  auto checking = store.read(key);
  auto retrying = readThenReadAgain(store, key, again);
  auto waiting = store.read(key);
  auto alsoWaiting = store.read(key);
  expectFailure(QStringLiteral("read"), std::move(checking));
  waitForTask(std::move(retrying));
  expectFailure(QStringLiteral("read"), std::move(waiting));
  expectFailure(QStringLiteral("read"), std::move(alsoWaiting));
  ASSERT_TRUE(again.has_value());
  expectFailure(QStringLiteral("read"), std::move(*again));
}

// Runs the child tests matching `filter` under `program` and `arguments`, with
// `environment`; the child knows it is one by TALVIO_SECURE_STORE_CHILD (`mode`).
void expectChildPasses(const QString& program, QStringList arguments, QProcessEnvironment environment,
                       const QString& filter = QStringLiteral("SecureStoreUnusableChild.*"),
                       const QString& mode = QStringLiteral("1")) {
  environment.insert(QStringLiteral("TALVIO_SECURE_STORE_CHILD"), mode);
  // No display, so no unlock prompt can appear and wait for a user.
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  // Keeps a keyring daemon started in the child from joining the daemon of this session.
  environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
  arguments << QStringLiteral("--gtest_filter=") + filter;

  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(program, arguments);
  ASSERT_TRUE(child.waitForStarted(10'000)) << program.toStdString();
  const bool finished = child.waitForFinished(60'000);
  if (!finished) child.kill();
  const QString output = QString::fromLocal8Bit(child.readAll());
  ASSERT_TRUE(finished) << output.toStdString();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
}

// A keyring on a bus of its own in a child process: a private bus of the test
// session's configuration runs the child test named by `filter` in `mode`.
void expectChildOnItsOwnBusPasses(const QString& filter, const QString& mode) {
  QStringList command = onAPrivateBus({QCoreApplication::applicationFilePath()});
  if (command.isEmpty()) GTEST_SKIP() << "dbus-run-session is not installed";
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  // A runtime folder of its own too: a keyring daemon that finds the control
  // socket of this session's daemon there hands over to it and leaves the
  // child's bus without a Secret Service.
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  const QString program = command.takeFirst();
  expectChildPasses(program, command, environment, filter, mode);
}

TEST(SecureStoreUnusable, WithoutASessionBusEveryOperationFails) {
  if (!qEnvironmentVariableIsEmpty("TALVIO_SECURE_STORE_CHILD")) GTEST_SKIP() << "already a child";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("no-bus")));
  expectChildPasses(QCoreApplication::applicationFilePath(), {}, environment);
}

// The keyring daemon starts on demand on a fresh bus but has no unlocked
// collection: reads answer "not found" and deletes succeed, while writes fail.
TEST(SecureStoreUnusable, AKeyringWithoutAnUnlockedCollectionFailsInsteadOfReportingNothing) {
  if (!qEnvironmentVariableIsEmpty("TALVIO_SECURE_STORE_CHILD")) GTEST_SKIP() << "already a child";
  expectChildOnItsOwnBusPasses(QStringLiteral("SecureStoreUnusableChild.*"), QStringLiteral("1"));
}

// What the store went through, in order.
class StateLog {
 public:
  explicit StateLog(const SecureStore& store)
      : subscription_(store.state().changes().listen([this](SecureStoreState state) { seen.push_back(state); })) {}
  std::vector<SecureStoreState> seen;

 private:
  Subscription subscription_;
};

// Expects `task` to fail with a SecureStoreException whose detail contains `detail`.
template <typename T>
void expectStoreFailure(QCoro::Task<T> task, const QString& detail) {
  try {
    (void)waitForTask(std::move(task), 30s);
    ADD_FAILURE() << "the operation succeeded";
  } catch (const SecureStoreException& error) {
    EXPECT_TRUE(error.detail().contains(detail)) << error.toString().toStdString();
  }
}

bool waitForSecretService(QDBusConnection bus) {
  return processEventsUntil(
      [&] { return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); });
}

// The login keyring exists but is locked, and no display can show its unlock
// prompt: the store says it waits for the user, then fails instead of hanging.
TEST(SecureStoreLockedChild, ALockedKeyringIsOpenedThroughItsPromptAndFailsWhenThatCannotShow) {
  if (qEnvironmentVariable("TALVIO_SECURE_STORE_CHILD") != QLatin1String("locked")) {
    GTEST_SKIP() << "runs only as a child process of SecureStoreLocked";
  }
  const QString daemonProgram = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
  if (daemonProgram.isEmpty()) GTEST_SKIP() << "gnome-keyring is not installed";
  QProcess daemon;
  daemon.start(daemonProgram, {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
  daemon.write("talvio-test\n");
  daemon.closeWriteChannel();
  ASSERT_TRUE(daemon.waitForFinished(10'000));
  QDBusConnection bus = QDBusConnection::sessionBus();
  ASSERT_TRUE(waitForSecretService(bus));
  QDBusMessage lock = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
      QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
  lock << QVariant::fromValue(
      QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
  const QDBusMessage locked = bus.call(lock);
  ASSERT_NE(locked.type(), QDBusMessage::ErrorMessage) << locked.errorMessage().toStdString();

  PluginSecureStore store(QStringLiteral("talvio-test-locked"));
  StateLog states(store);
  expectStoreFailure(store.read(SecureStoreKeys::session), QString());
  EXPECT_EQ(states.seen, (std::vector{SecureStoreState::waitingForUser, SecureStoreState::unusable}));
  // Nothing was written to prove the keyring usable.
  EXPECT_EQ(store.state().value(), SecureStoreState::unusable);
}

TEST(SecureStoreLocked, ALockedKeyringWithoutAPromptFailsInsteadOfHanging) {
  if (!qEnvironmentVariableIsEmpty("TALVIO_SECURE_STORE_CHILD")) GTEST_SKIP() << "already a child";
  expectChildOnItsOwnBusPasses(QStringLiteral("SecureStoreLockedChild.*"), QStringLiteral("locked"));
}

// A Secret Service that takes every call and answers none; with `openKeyring`
// it does say that the default keyring is open, and stays silent after that.
class SilentSecretService final : public QDBusVirtualObject {
 public:
  explicit SilentSecretService(bool openKeyring) : openKeyring_(openKeyring) {}

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (openKeyring_ && message.member() == QLatin1String("ReadAlias")) {
      connection.send(message.createReply(
          QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login")))));
    } else if (openKeyring_ && message.member() == QLatin1String("Get")) {
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(false))));
    }
    return true;
  }

 private:
  bool openKeyring_;
};

TEST(SecureStoreSilentChild, AKeyringThatNeverAnswersFailsWithinTheAnswerLimit) {
  if (qEnvironmentVariable("TALVIO_SECURE_STORE_CHILD") != QLatin1String("silent")) {
    GTEST_SKIP() << "runs only as a child process of SecureStoreSilent";
  }
  PluginSecureStore::setAnswerLimit(1s);
  for (const bool openKeyring : {false, true}) {
    SCOPED_TRACE(openKeyring ? "silent after saying the keyring is open" : "silent from the start");
    const QString name = QStringLiteral("silent-keyring-%1").arg(openKeyring);
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    SilentSecretService service(openKeyring);
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/"), &service, QDBusConnection::SubPath));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.secrets")));

    PluginSecureStore store(QStringLiteral("talvio-test-silent-%1").arg(openKeyring));
    StateLog states(store);
    expectStoreFailure(store.read(SecureStoreKeys::session), QStringLiteral("did not answer within 1 s"));
    expectStoreFailure(store.write(SecureStoreKeys::session, QStringLiteral("s3cret")),
                       QStringLiteral("did not answer within 1 s"));
    EXPECT_EQ(states.seen, std::vector{SecureStoreState::unusable});

    bus.unregisterService(QStringLiteral("org.freedesktop.secrets"));
    bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(name);
  }
}

TEST(SecureStoreSilent, AKeyringThatNeverAnswersFailsInsteadOfHanging) {
  if (!qEnvironmentVariableIsEmpty("TALVIO_SECURE_STORE_CHILD")) GTEST_SKIP() << "already a child";
  expectChildOnItsOwnBusPasses(QStringLiteral("SecureStoreSilentChild.*"), QStringLiteral("silent"));
}

// A Secret Service whose login keyring is locked, and whose unlock prompt the
// user dismisses every time it opens.
class DismissedPromptService final : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString member = message.member();
    const QString prompt = QStringLiteral("/org/freedesktop/secrets/prompt/u%1").arg(prompts + 1);
    if (member == QLatin1String("ReadAlias")) {
      connection.send(message.createReply(
          QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login")))));
    } else if (member == QLatin1String("Get")) {
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(true))));
    } else if (member == QLatin1String("Unlock")) {
      connection.send(message.createReply(
          QVariantList{QVariant::fromValue(QList<QDBusObjectPath>{}), QVariant::fromValue(QDBusObjectPath(prompt))}));
    } else if (member == QLatin1String("Prompt")) {
      ++prompts;
      connection.send(message.createReply());
      // The user presses Cancel.
      QDBusMessage completed = QDBusMessage::createSignal(message.path(), QStringLiteral("org.freedesktop.Secret.Prompt"),
                                                          QStringLiteral("Completed"));
      completed << true << QVariant::fromValue(QDBusVariant(QString()));
      connection.send(completed);
    }
    return true;
  }
  int prompts = 0;
};

TEST(SecureStoreDismissedChild, ADismissedPromptIsTheUsersAnswerUntilTheyAskAgain) {
  if (qEnvironmentVariable("TALVIO_SECURE_STORE_CHILD") != QLatin1String("dismissed")) {
    GTEST_SKIP() << "runs only as a child process of SecureStoreDismissed";
  }
  const QString name = QStringLiteral("dismissing-keyring");
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
  DismissedPromptService service;
  ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/"), &service, QDBusConnection::SubPath));
  ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.secrets")));

  PluginSecureStore store(QStringLiteral("talvio-test-dismissed"));
  StateLog states(store);
  // Start-up reads one key after another (installation check, theme, session):
  // after the one Cancel, none of them opens the prompt again.
  expectStoreFailure(store.read(SecureStoreKeys::session), QStringLiteral("dismissed"));
  expectStoreFailure(store.containsKey(SecureStoreKeys::session), QStringLiteral("dismissed"));
  expectStoreFailure(store.read(SecureStoreKeys::theme), QStringLiteral("dismissed"));
  expectStoreFailure(store.write(SecureStoreKeys::deviceId, QStringLiteral("d1")), QStringLiteral("dismissed"));
  EXPECT_EQ(service.prompts, 1);
  EXPECT_EQ(states.seen, (std::vector{SecureStoreState::waitingForUser, SecureStoreState::unusable}));

  // "Try again" is the user's own request: the prompt opens once more.
  store.askAgain();
  expectStoreFailure(store.read(SecureStoreKeys::session), QStringLiteral("dismissed"));
  EXPECT_EQ(service.prompts, 2);

  bus.unregisterService(QStringLiteral("org.freedesktop.secrets"));
  bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
  QDBusConnection::disconnectFromBus(name);
}

TEST(SecureStoreDismissed, OneCancelOfTheKeyringPromptIsTheAnswer) {
  if (!qEnvironmentVariableIsEmpty("TALVIO_SECURE_STORE_CHILD")) GTEST_SKIP() << "already a child";
  expectChildOnItsOwnBusPasses(QStringLiteral("SecureStoreDismissedChild.*"), QStringLiteral("dismissed"));
}

TEST(SecureStoreException, TextFormNamesOperationKeyAndPlatformDetail) {
  const SecureStoreException error(QStringLiteral("write"), QStringLiteral("talvio.session.v1"),
                                   QStringLiteral("4: Cannot create an item in a locked collection"));
  EXPECT_EQ(error.toString(), QStringLiteral("SecureStoreException: write \"talvio.session.v1\" failed: 4: Cannot "
                                             "create an item in a locked collection"));
  EXPECT_STREQ(error.what(), error.toString().toUtf8().constData());
}

TEST(SecureStoreKeys, GroupsFollowTheKeyListOrder) {
  namespace keys = SecureStoreKeys;
  const auto& all = keys::installationWipeKeys;
  EXPECT_EQ(std::set<QString>(all.begin(), all.end()).size(), all.size());
  for (const QString key : all) {
    EXPECT_TRUE(key == QLatin1String("talvio.self_check") ||
                QRegularExpression(QStringLiteral(R"(^talvio\.[a-z_]+\.v1$)")).match(key).hasMatch())
        << key.toStdString();
  }
  // Each group is a subsequence of the full list, in its order.
  const auto isOrderedSubset = [&](const auto& group) {
    auto position = all.begin();
    for (const auto& key : group) {
      position = std::find(position, all.end(), key);
      if (position == all.end()) return false;
    }
    return true;
  };
  EXPECT_TRUE(isOrderedSubset(keys::sessionClearKeys));
  EXPECT_TRUE(isOrderedSubset(keys::signOutWipeKeys));
  EXPECT_EQ(keys::sessionClearKeys.front(), keys::session);
  EXPECT_EQ(keys::sessionClearKeys.back(), keys::desktopNotificationsMutedUntil);
  EXPECT_EQ(all.front(), keys::dbKey);
  EXPECT_EQ(all.back(), keys::selfCheck);
}

TEST(SecureStoreProvider, KeepsOnePlatformStoreForTheRun) {
  ProviderContainer container;
  const auto store = container.read(secureStoreProvider);
  auto plugin = std::dynamic_pointer_cast<PluginSecureStore>(store);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->service(), QStringLiteral("talvio"));
  EXPECT_EQ(container.read(secureStoreProvider), store);
}

}  // namespace
}  // namespace talvio
