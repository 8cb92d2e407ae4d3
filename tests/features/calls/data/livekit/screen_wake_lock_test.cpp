// The screen wake lock against a screen saver that takes its time to answer,
// on a bus connection of the test's own (peer to peer, no bus daemon).

#include "features/calls/data/livekit/screen_wake_lock.h"
#include "support/event_loop.h"
#include "support/eventually.h"
#include "support/log_capture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDBusVirtualObject>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// The screen saver's two calls: Inhibit answers a cookie after `delay` (or an
// error), UnInhibit is recorded.
class SlowScreenSaver : public QDBusVirtualObject {
 public:
  explicit SlowScreenSaver(std::chrono::milliseconds delay) : delay_(delay) {}

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() == QLatin1String("Inhibit")) {
      ++inhibits;
      // Tells Qt not to send an automatic reply, since the timer sends the answer later. The
      // lambda copies message and connection because the references are valid only during this
      // call.
      message.setDelayedReply(true);
      QTimer::singleShot(delay_, [this, message, connection] {
        QDBusConnection answering = connection;
        // refuse and nextCookie are read when the timer fires, not when the question arrives. A
        // refusal uses up no cookie, so the first granted request gets 41 even after one.
        answering.send(refuse ? message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                                         QStringLiteral("no"))
                              : message.createReply(QVariant::fromValue(nextCookie++)));
      });
      return true;
    }
    if (message.member() == QLatin1String("UnInhibit")) {
      // The argument is the cookie being given back, so released shows which inhibitions ended and
      // in which order.
      released.push_back(message.arguments().value(0).toUInt());
      return true;
    }
    return false;
  }

  int inhibits = 0;
  std::vector<unsigned int> released;
  unsigned int nextCookie = 41;
  bool refuse = false;

 private:
  std::chrono::milliseconds delay_;
};

class ScreenWakeLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<QDBusServer>(QStringLiteral("unix:tmpdir=") + folder_.path());
    ASSERT_TRUE(server_->isConnected());
    // The screen saver object has to be registered on the server's end of each new connection, or
    // calls from the lock would find nothing at that path.
    QObject::connect(server_.get(), &QDBusServer::newConnection, [this](const QDBusConnection& connection) {
      QDBusConnection served = connection;
      served.registerVirtualObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver_);
      served_.push_back(served);
    });
    bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToPeer(server_->address(), name_));
    ASSERT_TRUE(bus_->isConnected());
    // The server's end is set up by a signal that needs the event loop. Without this wait a test
    // could ask before the object is registered.
    ASSERT_TRUE(processEventsUntil([this] { return !served_.empty(); }));
  }
  void TearDown() override {
    // Our own handle goes first, as Qt keeps a connection open while a QDBusConnection still
    // refers to it.
    bus_.reset();
    QDBusConnection::disconnectFromPeer(name_);
  }

  QTemporaryDir folder_;
  // Far longer than the 200 ms allowed to setHeld(), so a call that waited for the answer could
  // not pass.
  SlowScreenSaver saver_{1500ms};
  std::unique_ptr<QDBusServer> server_;
  std::vector<QDBusConnection> served_;
  QString name_ = QStringLiteral("wake-lock-test");
  std::unique_ptr<QDBusConnection> bus_;
};

TEST_F(ScreenWakeLockTest, ASlowScreenSaverNeverHoldsUpTheUiThread) {
  DesktopScreenWakeLock lock(*bus_);
  const auto asked = std::chrono::steady_clock::now();
  lock.setHeld(true);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 200ms) << "the call waited for the screen saver";
  EXPECT_FALSE(lock.isInhibiting());
  LongerWaits waits(10s);
  ASSERT_EVENTUALLY(lock.isInhibiting());
  lock.setHeld(false);
  EXPECT_EVENTUALLY_EQ(saver_.released, std::vector<unsigned int>{41});

  // Let go while the answer is on its way: the cookie is given back once it comes.
  lock.setHeld(true);
  lock.setHeld(false);
  lock.setHeld(true);
  lock.setHeld(false);
  EXPECT_EVENTUALLY_EQ(saver_.released, (std::vector<unsigned int>{41, 42}));
  EXPECT_EQ(saver_.inhibits, 2) << "one question at a time";
  EXPECT_FALSE(lock.isInhibiting());
}

TEST_F(ScreenWakeLockTest, ARefusalIsLoggedAndALockThatGoesGivesBackWhatItHeld) {
  LogCapture log;
  saver_.refuse = true;
  {
    DesktopScreenWakeLock lock(*bus_);
    lock.setHeld(true);
    EXPECT_TRUE(processEventsUntil(
        [&] {
          return log.contains(QStringLiteral("talvio.calls.media"), LogLevel::warning,
                              QStringLiteral("could not keep the screen on: org.freedesktop.DBus.Error.AccessDenied"));
        },
        10s));
    EXPECT_FALSE(lock.isInhibiting());
    saver_.refuse = false;
    // After a refusal, letting go and holding again asks anew. The block then ends well before the
    // 1500 ms are over, so the lock is destroyed with its question open.
    lock.setHeld(false);
    lock.setHeld(true);
  }
  // The lock went before its inhibition was answered.
  EXPECT_TRUE(processEventsUntil([&] { return !saver_.released.empty(); }, 10s));
  // The cookie granted to the vanished lock must still be returned, or the screen would stay on
  // with no one left to release it.
  EXPECT_EQ(saver_.released, std::vector<unsigned int>{41});
}

}  // namespace
}  // namespace talvio
