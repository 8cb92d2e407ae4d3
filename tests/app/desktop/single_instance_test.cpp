#include "app/desktop/single_instance.h"

#include "app/desktop/data_folder_lock.h"

#include "app/desktop/window_controller.h"
#include "core/utils/main_window.h"
#include "main.h"
#include "support/eventually.h"
#include "support/test_session.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The child processes of these tests are this test program, run with
// TALVIO_SINGLE_INSTANCE_CHILD naming what they do and
// TALVIO_SINGLE_INSTANCE_KEY the instance they share with the parent.
const char* const kChildMode = "TALVIO_SINGLE_INSTANCE_CHILD";
const char* const kChildKey = "TALVIO_SINGLE_INSTANCE_KEY";
const char* const kChildLock = "TALVIO_SINGLE_INSTANCE_LOCK";

QString uniqueKey() { return QUuid::createUuid().toString(QUuid::Id128).left(24); }

QDBusConnection noBus() { return QDBusConnection(QStringLiteral("talvio-single-instance-no-bus")); }

// A child is this whole program: on a loaded machine it takes a while to
// start, longer than the usual wait for an answer.
constexpr std::chrono::milliseconds kChildStart{30'000};

// Starts this program as a child in `mode`; `withBus` false leaves it without a
// session bus.
std::unique_ptr<QProcess> startChild(const QString& mode, const QString& key, bool withBus,
                                     const QString& lockFile = {}) {
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kChildMode), mode);
  environment.insert(QString::fromLatin1(kChildKey), key);
  environment.insert(QString::fromLatin1(kChildLock), lockFile);
  environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token-of-the-second-start"));
  if (!withBus) environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
  auto child = std::make_unique<QProcess>();
  child->setProcessEnvironment(environment);
  child->setProcessChannelMode(QProcess::MergedChannels);
  child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SingleInstanceChild.*")});
  return child;
}

// A hidden main window behind the controller that the running instance raises.
struct HiddenMainWindow {
  HiddenMainWindow() {
    widget.setObjectName(QString::fromLatin1(mainWindowObjectName));
    widget.resize(400, 500);
  }
  QWidget widget;
  NativeWindowController controller{[] {}, QString()};
};

struct TwoStartsCase {
  const char* name;
  bool firstOnBus;
  bool secondOnBus;
};

// A second start hands its arguments and activation token to the first and
// ends with success; the first raises its window, whichever of the two has a
// session bus.
TEST(SingleInstance, ASecondStartHandsOverAndTheFirstRaisesItsWindow) {
  const LongerWaits waits(kChildStart);
  const std::vector<TwoStartsCase> cases = {
      {"both on the bus", true, true},
      {"the second without a bus", true, false},
      {"the first without a bus", false, true},
      {"no bus at all", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.firstOnBus || c.secondOnBus) && !inPrivateTestSession()) {
      GTEST_SKIP() << "needs the private test session (scripts/with-test-session)";
    }
    const QString key = uniqueKey();
    HiddenMainWindow window;
    ASSERT_FALSE(window.widget.isVisible());
    std::vector<Activation> received;
    SingleInstance first(key, c.firstOnBus ? QDBusConnection::sessionBus() : noBus());
    first.setActivationHandler([&](const Activation& activation) {
      received.push_back(activation);
      raiseMainWindowFor(activation, window.controller);
    });
    ASSERT_EQ(first.start(activationOfThisStart({})), SingleInstance::Role::first);

    auto second = startChild(QStringLiteral("second"), key, c.secondOnBus);
    ASSERT_EVENTUALLY(second->state() == QProcess::NotRunning);
    const QString output = QString::fromLocal8Bit(second->readAll());
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(second->exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();

    ASSERT_EVENTUALLY_EQ(received.size(), 1u);
    const Activation expected{{QStringLiteral("https://example.com/x"), QStringLiteral("--open=/etc/passwd")},
                              QStringLiteral("token-of-the-second-start"),
                              QStringLiteral("XDG_ACTIVATION_TOKEN")};
    EXPECT_EQ(received.front(), expected);
    EXPECT_EVENTUALLY(window.widget.isVisible());
    EXPECT_EQ(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), QStringLiteral("token-of-the-second-start"));
    qunsetenv("XDG_ACTIVATION_TOKEN");
  }
}

// An instance that was killed leaves its socket file behind and, for a moment,
// its name on the bus; neither keeps the next start from being the first.
TEST(SingleInstance, WhatAKilledInstanceLeftDoesNotBlockTheNextStart) {
  const LongerWaits waits(kChildStart);
  for (const bool onBus : {true, false}) {
    SCOPED_TRACE(onBus ? "on the bus" : "without a bus");
    if (onBus && !inPrivateTestSession()) GTEST_SKIP() << "needs the private test session";
    const QString key = uniqueKey();
    SingleInstance next(key, onBus ? QDBusConnection::sessionBus() : noBus());

    auto killed = startChild(QStringLiteral("hold"), key, onBus);
    QByteArray output;
    ASSERT_EVENTUALLY((output += killed->readAll()).contains("HOLDING") || killed->state() == QProcess::NotRunning);
    output += killed->readAll();
    ASSERT_TRUE(output.contains("HOLDING")) << output.toStdString();
    killed->kill();
    ASSERT_TRUE(killed->waitForFinished(10'000));
    ASSERT_TRUE(QFile::exists(next.socketPath())) << "the killed instance left no socket behind";
    if (onBus) {
      EXPECT_EVENTUALLY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(next.busName()).value());
    }

    EXPECT_EQ(next.start(activationOfThisStart({})), SingleInstance::Role::first);
  }
}

// Somebody holds the name but answers nothing. Without the data folder's lock
// to tell, it may be a stuck instance: the start ends rather than run beside
// it. With the lock free, it cannot be one, and the start runs.
TEST(SingleInstance, AMuteNameHolderEndsTheStartUnlessTheFolderIsFree) {
  if (!inPrivateTestSession()) GTEST_SKIP() << "needs the private test session (scripts/with-test-session)";
  QTemporaryDir folder;
  for (const bool withLock : {false, true}) {
    SCOPED_TRACE(withLock ? "with the folder's lock" : "without a lock");
    const QString key = uniqueKey();
    SingleInstance start(key, QDBusConnection::sessionBus(),
                         withLock ? SingleInstance::lockFileOf(folder.path()) : QString());
    auto holder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("talvio-mute-holder"));
    ASSERT_TRUE(holder.registerService(start.busName()));
    EXPECT_EQ(start.start(activationOfThisStart({})),
              withLock ? SingleInstance::Role::first : SingleInstance::Role::notAnswering);
    holder.unregisterService(start.busName());
    QDBusConnection::disconnectFromBus(QStringLiteral("talvio-mute-holder"));
  }
}

// A running instance that is stopped (or too busy to answer) keeps its store:
// a later start through the entry point says so and ends with 1, and never
// gets as far as the start-up that opens the store. One that is quitting
// lets go of the folder when its store is closed, and the start runs then.
TEST(SingleInstance, ARunningInstanceThatDoesNotAnswerIsNeverJoined) {
  const LongerWaits waits(kChildStart);
  for (const bool onBus : {true, false}) {
    SCOPED_TRACE(onBus ? "on the bus" : "without a bus");
    if (onBus && !inPrivateTestSession()) GTEST_SKIP() << "needs the private test session";
    QTemporaryDir folder;
    const QString key = uniqueKey();
    const QString lockFile = SingleInstance::lockFileOf(folder.path());
    auto stuck = startChild(QStringLiteral("hold"), key, onBus, lockFile);
    QByteArray output;
    ASSERT_EVENTUALLY((output += stuck->readAll()).contains("HOLDING") || stuck->state() == QProcess::NotRunning);
    ASSERT_TRUE(output.contains("HOLDING")) << output.toStdString();
    ASSERT_EQ(::kill(pid_t(stuck->processId()), SIGSTOP), 0);

    bool told = false;
    bool bootstrapped = false;
    LaunchTargets targets{[] { return 3; },
                          [&bootstrapped]() -> QCoro::Task<> {
                            bootstrapped = true;
                            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
                            co_return;
                          }};
    targets.singleInstance = [&] {
      return std::make_unique<SingleInstance>(key, onBus ? QDBusConnection::sessionBus() : noBus(), lockFile);
    };
    targets.notAnswering = [&told] { told = true; };
    EXPECT_EQ(main({}, targets), 1);
    EXPECT_TRUE(told);
    EXPECT_FALSE(bootstrapped);

    ::kill(pid_t(stuck->processId()), SIGKILL);
    ::kill(pid_t(stuck->processId()), SIGCONT);
    ASSERT_TRUE(stuck->waitForFinished(10'000));
  }

  QTemporaryDir folder;
  const QString key = uniqueKey();
  const QString lockFile = SingleInstance::lockFileOf(folder.path());
  auto quitting = startChild(QStringLiteral("quitting"), key, false, lockFile);
  QByteArray output;
  ASSERT_EVENTUALLY((output += quitting->readAll()).contains("CLOSING") || quitting->state() == QProcess::NotRunning);
  ASSERT_TRUE(output.contains("CLOSING")) << output.toStdString();
  SingleInstance next(key, noBus(), lockFile);
  EXPECT_EQ(next.start(activationOfThisStart({})), SingleInstance::Role::first);
  ASSERT_TRUE(quitting->waitForFinished(10'000));
}

// The running instance refuses an activation beyond its limits as a whole; a
// start with more arguments than that still hands over, with what fits.
TEST(SingleInstance, AStartWithTooManyArgumentsStillHandsOver) {
  const LongerWaits waits(kChildStart);
  const QString key = uniqueKey();
  SingleInstance first(key, noBus());
  std::vector<Activation> received;
  first.setActivationHandler([&](const Activation& activation) { received.push_back(activation); });
  ASSERT_EQ(first.start(activationOfThisStart({})), SingleInstance::Role::first);
  auto second = startChild(QStringLiteral("many"), key, false);
  ASSERT_EVENTUALLY(second->state() == QProcess::NotRunning);
  const QString output = QString::fromLocal8Bit(second->readAll());
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
  ASSERT_EVENTUALLY_EQ(received.size(), 1u);
  ASSERT_EQ(received.front().arguments.size(), 64);
  EXPECT_EQ(received.front().arguments.front(), QStringLiteral("file-0"));
  EXPECT_EQ(received.front().arguments.back(), QStringLiteral("file-63"));
}

// Whatever reaches the socket is checked before it counts as an activation.
TEST(SingleInstance, RefusesMalformedActivations) {
  const QString key = uniqueKey();
  SingleInstance first(key, noBus());
  int delivered = 0;
  first.setActivationHandler([&](const Activation&) { ++delivered; });
  ASSERT_EQ(first.start(activationOfThisStart({})), SingleInstance::Role::first);

  QStringList tooMany;
  for (int i = 0; i < 65; ++i) tooMany << QStringLiteral("\"a\"");
  struct Case {
    const char* name;
    QByteArray line;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"well formed", R"({"arguments":["x"],"token":"abc","tokenKind":"DESKTOP_STARTUP_ID"})", true},
      {"no token", R"({"arguments":[],"token":"","tokenKind":""})", true},
      {"not JSON", "hello", false},
      {"an argument that is no string", R"({"arguments":[1],"token":"","tokenKind":""})", false},
      {"a token with a space", R"({"arguments":[],"token":"a b","tokenKind":"XDG_ACTIVATION_TOKEN"})", false},
      {"an unknown token kind", R"({"arguments":[],"token":"abc","tokenKind":"LD_PRELOAD"})", false},
      {"a token without its kind", R"({"arguments":[],"token":"abc","tokenKind":""})", false},
      {"too many arguments",
       "{\"arguments\":[" + tooMany.join(QLatin1Char(',')).toUtf8() + "],\"token\":\"\",\"tokenKind\":\"\"}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = delivered;
    QLocalSocket socket;
    socket.connectToServer(first.socketPath());
    ASSERT_EVENTUALLY(socket.state() == QLocalSocket::ConnectedState);
    socket.write(c.line + '\n');
    QByteArray answer;
    EXPECT_EVENTUALLY(socket.state() == QLocalSocket::UnconnectedState || (answer += socket.readAll()).contains('\n'));
    answer += socket.readAll();
    EXPECT_EQ(answer == "ok\n", c.accepted) << answer.toStdString();
    EXPECT_EVENTUALLY_EQ(delivered, before + (c.accepted ? 1 : 0));
  }
}

// What the child processes above run.
TEST(SingleInstanceChild, Run) {
  const QString mode = qEnvironmentVariable(kChildMode);
  if (mode.isEmpty()) GTEST_SKIP() << "runs only as a child of the tests above";
  const QString key = qEnvironmentVariable(kChildKey);
  if (mode == QLatin1String("second")) {
    // A real start through the entry point, with arguments a desktop or a
    // user could pass: it must end at once with success and start nothing.
    bool bootstrapped = false;
    LaunchTargets targets{[] { return 3; },
                          [&bootstrapped]() -> QCoro::Task<> {
                            bootstrapped = true;
                            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
                            co_return;
                          }};
    targets.singleInstance = [key] { return std::make_unique<SingleInstance>(key, QDBusConnection::sessionBus()); };
    EXPECT_EQ(main({QStringLiteral("https://example.com/x"), QStringLiteral("--open=/etc/passwd")}, targets), 0);
    EXPECT_FALSE(bootstrapped);
  } else if (mode == QLatin1String("many")) {
    QStringList arguments;
    for (int i = 0; i < 70; ++i) arguments << QStringLiteral("file-%1").arg(i);
    arguments.insert(3, QString(5000, u'x'));
    SingleInstance second(key, QDBusConnection::sessionBus());
    EXPECT_EQ(second.start(Activation{arguments, {}, {}}), SingleInstance::Role::handedOver);
  } else if (mode == QLatin1String("hold")) {
    SingleInstance held(key, QDBusConnection::sessionBus(), qEnvironmentVariable(kChildLock));
    ASSERT_EQ(held.start(activationOfThisStart({})), SingleInstance::Role::first);
    std::fputs("HOLDING\n", stdout);
    std::fflush(stdout);
    // Until the parent kills it.
    QTimer::singleShot(60'000, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  } else if (mode == QLatin1String("quitting")) {
    // What a quitting program does: its instance is gone, and it holds the
    // folder for a moment longer while its store closes.
    std::unique_ptr<DataFolderLock> folder;
    {
      SingleInstance held(key, QDBusConnection::sessionBus(), qEnvironmentVariable(kChildLock));
      ASSERT_EQ(held.start(activationOfThisStart({})), SingleInstance::Role::first);
      folder = held.takeLock();
    }
    std::fputs("CLOSING\n", stdout);
    std::fflush(stdout);
    QThread::msleep(1000);
  }
}

}  // namespace
}  // namespace talvio
