// The device location against a GeoClue of the test's own, on a peer
// connection served by the UI thread: every answer GeoClue can give, and the
// bus calls made off the UI thread (the fake could not answer a call that
// blocked it).

#include "features/media/application/device_location.h"
#include "support/event_loop.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServer>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// Both paths lie below the path registered with SubPath in SetUp, so calls on the client and on
// the location reach the same fake object.
const QString kFakeClient = QStringLiteral("/org/freedesktop/GeoClue2/Client/1");
const QString kFakeLocation = QStringLiteral("/org/freedesktop/GeoClue2/Location/1");

// GeoClue's manager, one client and its location, answering as scripted.
class FakeGeoClue final : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  // Returning true tells Qt that the message was dealt with, and each such path has sent a reply
  // first. Returning false makes Qt answer with an error, which is what an unknown member gets.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    QDBusConnection bus = connection;
    const QString member = message.member();
    const QVariantList args = message.arguments();
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
      // Property calls carry the interface name first and the property name second. A Set adds the
      // new value as a third argument, wrapped in a D-Bus variant that has to be unwrapped.
      const QString name = args.value(1).toString();
      if (member == QLatin1String("Set")) {
        // Of the properties written, just this one is kept, for the test to compare. Other writes
        // are acknowledged and dropped.
        if (name == QLatin1String("DesktopId")) desktopId = args.value(2).value<QDBusVariant>().variant().toString();
        bus.send(message.createReply());
        return true;
      }
      QVariant value;
      if (name == QLatin1String("AvailableAccuracyLevel")) value = level;
      if (name == QLatin1String("Location")) {
        // The path "/" stands for "no location yet". The real path appears after Start has been
        // accepted, and with `fixes` off it never does, which is how a search without a result is
        // played.
        value = QVariant::fromValue(QDBusObjectPath(started && fixes ? kFakeLocation : QStringLiteral("/")));
      }
      if (name == QLatin1String("Latitude")) value = latitude;
      if (name == QLatin1String("Longitude")) value = longitude;
      if (name == QLatin1String("Accuracy")) value = accuracy;
      // The D-Bus Get reply is a variant, so the value is wrapped in QDBusVariant instead of being
      // sent bare.
      bus.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
      return true;
    }
    if (member == QLatin1String("GetClient")) {
      bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(kFakeClient))));
    } else if (member == QLatin1String("Start")) {
      // A refusal leaves `started` as it was, so a refused Start does not make a location appear.
      if (!refusal.isEmpty()) {
        bus.send(message.createErrorReply(refusalName, refusal));
        return true;
      }
      // Stop does not reset this. A second request in the same test finds the location path there
      // from the beginning.
      started = true;
      bus.send(message.createReply());
    } else if (member == QLatin1String("Stop")) {
      ++stopped;
      bus.send(message.createReply());
    } else if (member == QLatin1String("DeleteClient")) {
      ++deleted;
      bus.send(message.createReply());
    } else {
      return false;
    }
    return true;
  }

  uint level = 8;
  QString refusalName = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
  QString refusal;
  bool fixes = true;
  double latitude = -33.8688;
  double longitude = 151.2093;
  double accuracy = 12.5;
  bool started = false;
  int stopped = 0;
  int deleted = 0;
  QString desktopId;
};

// Joins the fake and the code under test over a private socket in a temporary folder, so no system
// bus or real location service is needed. Both ends live in this process, and the fake answers
// while the UI thread runs its event loop.
class GeoClueLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<QDBusServer>(QStringLiteral("unix:tmpdir=") + folder_.path());
    ASSERT_TRUE(server_->isConnected());
    QObject::connect(server_.get(), &QDBusServer::newConnection, [this](const QDBusConnection& connection) {
      // The signal hands over a const reference and registering an object is not a const call, so
      // a copy is used. Copies of a QDBusConnection refer to the same connection.
      QDBusConnection served = connection;
      served.registerVirtualObject(QStringLiteral("/org/freedesktop/GeoClue2"), &geoclue, QDBusConnection::SubPath);
      // Holds a reference to the served connection and also tells SetUp that the peer has arrived.
      served_.push_back(served);
    });
    bus_ = QDBusConnection::connectToPeer(server_->address(), name_);
    ASSERT_TRUE(bus_.isConnected());
    // The client side can be connected before the server side has been announced. Waiting here
    // makes sure the fake is registered before a test sends its first call.
    ASSERT_TRUE(processEventsUntil([this] { return !served_.empty(); }));
  }
  // The connection name is the same in each test, so it is released here before the next SetUp
  // connects under it.
  void TearDown() override { QDBusConnection::disconnectFromPeer(name_); }

  // Each call makes a fresh location source, while the fake and its counters carry over within a
  // test. `limit` is the time the source gives itself to find a position.
  LocationFix ask(std::chrono::milliseconds limit = 10s) {
    GeoClueDeviceLocation::Options options;
    options.bus = [bus = bus_] { return bus; };
    options.limit = limit;
    options.poll = 20ms;
    GeoClueDeviceLocation location(options);
    const auto asked = std::chrono::steady_clock::now();
    auto answer = location.current();
    // The request must return before it has its answer. The fake runs on this same thread, so a
    // blocking bus call made here could not be answered.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms) << "the UI thread waited for the bus";
    // The 20 s allowed here exceed the default limit of 10 s, so the source's own time limit ends
    // the request first and its answer is what the test sees.
    return waitForTask(std::move(answer), 20s);
  }

  FakeGeoClue geoclue;
  QTemporaryDir folder_;
  std::unique_ptr<QDBusServer> server_;
  std::vector<QDBusConnection> served_;
  QString name_ = QStringLiteral("geoclue-location-test");
  QDBusConnection bus_{QString()};
};

TEST_F(GeoClueLocationTest, AFixIsReadAndTheClientLetGo) {
  EXPECT_EQ(ask(), LocationFix(LocationFound{-33.8688, 151.2093, 12.5}));
  EXPECT_EQ(geoclue.desktopId, "talvio");
  EXPECT_EQ(geoclue.stopped, 1);
  EXPECT_EQ(geoclue.deleted, 1);
  geoclue.accuracy = 0;
  // An accuracy of 0 is dropped, yet the coordinates are still reported.
  EXPECT_EQ(ask(), LocationFix(LocationFound{-33.8688, 151.2093, std::nullopt})) << "no accuracy of 0 m";
  // Latitude ends at 90 degrees, so 91 turns the whole answer into "unavailable" even though the
  // longitude is valid.
  geoclue.latitude = 91;
  EXPECT_EQ(ask(), LocationFix(LocationUnavailable{})) << "a place off the globe is no fix";
}

// Four rows refuse with the same AccessDenied name and expect four different answers, so the
// wording of the error text decides. Changing how that text is matched affects these rows first.
TEST_F(GeoClueLocationTest, EveryRefusalMapsToItsAnswer) {
  struct Case {
    const char* name;
    uint level;
    QString errorName;
    QString refusal;
    LocationFix expected;
    QString warning;
  };
  const QString denied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
  for (const Case& c : {
           // The refusal text is empty, so the fake would accept Start. The answer has to come
           // from the accuracy level of 0.
           Case{"location switched off", 0, denied, QString(), LocationServicesOff{}, QString()},
           Case{"off for this user", 8, denied, QStringLiteral("Geolocation disabled for UID 1000"),
                LocationServicesOff{}, QString()},
           Case{"refused by the system's configuration", 8, denied,
                QStringLiteral("'talvio' disallowed by configuration for UID 1000"), LocationDeniedForever{}, QString()},
           Case{"refused by the user's agent", 8, denied,
                QStringLiteral("Agent rejected 'talvio' for user '1000'. Please ensure that 'talvio' has installed "
                               "a valid talvio.desktop file."),
                LocationDenied{}, QString()},
           Case{"nobody to ask", 8, denied, QStringLiteral("'talvio' disallowed, no agent for UID 1000"),
                LocationUnavailable{}, QStringLiteral("location failed: no agent")},
           Case{"another failure", 8, QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("broken"),
                LocationUnavailable{}, QStringLiteral("location failed: org.freedesktop.DBus.Error.Failed")},
       }) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    geoclue.level = c.level;
    geoclue.refusalName = c.errorName;
    geoclue.refusal = c.refusal;
    EXPECT_EQ(ask(), c.expected);
    // An empty warning means that the row makes no claim about the log, not that the log must be
    // empty.
    if (!c.warning.isEmpty()) {
      EXPECT_TRUE(log.contains(QStringLiteral("talvio.location"), 900, c.warning));
    }
  }
}

TEST_F(GeoClueLocationTest, NoFixInTimeIsNoFix) {
  LogCapture log;
  geoclue.fixes = false;
  // The fake accepts Start but keeps answering "/" for the location. One second leaves room for
  // many polls at 20 ms and keeps the test short.
  EXPECT_EQ(ask(1s), LocationFix(LocationUnavailable{}));
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.location"), 900, QStringLiteral("no position in time")));
  EXPECT_EQ(geoclue.stopped, 1) << "the client is stopped when the time is up";
}

TEST(GeoClueSettingsTest, OnlyAPageThatExistsIsOffered) {
  // Without a settings command there is nothing to launch, so asking and opening must both say no.
  GeoClueDeviceLocation::Options none;
  GeoClueDeviceLocation without(none);
  EXPECT_FALSE(without.canOpen(LocationSettings::location));
  EXPECT_FALSE(without.open(LocationSettings::location));
  GeoClueDeviceLocation::Options page;
  // This program exists and exits at once, so opening can succeed without showing a window.
  page.settingsCommand = {QStringLiteral("/bin/true"), QStringLiteral("location")};
  GeoClueDeviceLocation with(page);
  EXPECT_TRUE(with.canOpen(LocationSettings::location));
  EXPECT_TRUE(with.open(LocationSettings::location));
  // No page here can allow an app the system's configuration refuses.
  EXPECT_FALSE(with.canOpen(LocationSettings::app));
  EXPECT_FALSE(with.open(LocationSettings::app));
}

}  // namespace TALVIO_FILE_LOCAL
}  // namespace talvio
