// A panic inside the client library: the room that waits for its join is
// answered at once, a joined room ends, and nothing calls into the library
// again. Each case runs in a process of its own (the test runs itself again),
// since the library stays failed for the rest of the run.

#include "audio_devices.h"
#include "module_ffi.h"
#include "room_client.h"
#include "support/dev_server.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <algorithm>

namespace talvio::callmedia {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

const char* const kPanicChild = "TALVIO_FFI_PANIC_CHILD";

// The event the library sends when it panics, as its callback hands it over.
void sendPanic(FfiClient& ffi) {
  proto::FfiEvent event;
  event.mutable_panic()->set_message("attempt to subtract with overflow at wss://media.example?access_token=x");
  const std::string bytes = event.SerializeAsString();
  ffi.receive(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(FfiPanicChild, AJoinWaitingIsAnsweredAndTheLibraryIsNotCalledAgain) {
  if (qEnvironmentVariableIsEmpty(kPanicChild)) GTEST_SKIP() << "run by FfiPanicTest in a process of its own";
  FfiClient& ffi = moduleFfi();
  // A server that takes the connection and never answers: the join waits.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  std::vector<QTcpSocket*> held;
  QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.push_back(silent.nextPendingConnection()); });
  SpeakerOutput speaker;
  auto room = std::make_shared<RoomClient>(ffi, speaker, livekit::RoomOptions{}, ModuleSettings{});
  std::vector<livekit::RoomEvent::Kind> events;
  room->setEventHandler([&](const livekit::RoomEvent& event) { events.push_back(event.kind); });
  std::optional<QString> joined;
  room->connect(QStringLiteral("ws://127.0.0.1:%1").arg(silent.serverPort()), QStringLiteral("token"),
                [&](const QString& error) { joined = error; });
  ASSERT_TRUE(processEventsUntil([&] { return !held.empty(); }, 10s));

  sendPanic(ffi);
  ASSERT_TRUE(processEventsUntil([&] { return joined.has_value(); }, 2s)) << "the join still waits";
  EXPECT_EQ(*joined, QStringLiteral("the media client failed"));
  EXPECT_EQ(ffi.failure(), QStringLiteral("the media client failed"));
  EXPECT_THROW(ffi.request(proto::FfiRequest{}), FfiError);

  // A later room fails its join at once.
  auto later = std::make_shared<RoomClient>(ffi, speaker, livekit::RoomOptions{}, ModuleSettings{});
  std::optional<QString> laterJoined;
  later->connect(QStringLiteral("ws://127.0.0.1:1"), QStringLiteral("token"),
                 [&](const QString& error) { laterJoined = error; });
  EXPECT_EQ(laterJoined, std::optional<QString>(QStringLiteral("the media client failed")));
  room->release();
  later->release();
}

TEST(FfiPanicChild, AJoinedRoomEndsAsFailedOnce) {
  if (qEnvironmentVariableIsEmpty(kPanicChild)) GTEST_SKIP() << "run by FfiPanicTest in a process of its own";
  // The client library trusts the stand-in's test authority.
  qputenv("SSL_CERT_FILE", TALVIO_CERT_DIR "/ca.pem");
  DevServer server;
  server.start();
  const auto access = server.control("POST", QStringLiteral("/control/livekit/token"),
                                     {{"room", "panic"}, {"identity", "app"}});
  FfiClient& ffi = moduleFfi();
  SpeakerOutput speaker;
  auto room = std::make_shared<RoomClient>(ffi, speaker, livekit::RoomOptions{}, ModuleSettings{});
  std::vector<livekit::RoomEvent::Kind> events;
  room->setEventHandler([&](const livekit::RoomEvent& event) { events.push_back(event.kind); });
  std::optional<QString> joined;
  room->connect(QString::fromStdString(access.at("url").get<std::string>()),
                QString::fromStdString(access.at("token").get<std::string>()),
                [&](const QString& error) { joined = error; });
  ASSERT_TRUE(processEventsUntil([&] { return joined.has_value(); }, 30s)) << "the join was not answered";
  ASSERT_EQ(*joined, QString()) << joined->toStdString();

  events.clear();
  sendPanic(ffi);
  sendPanic(ffi);
  const auto failures = [&] { return std::count(events.begin(), events.end(), livekit::RoomEvent::Kind::failed); };
  ASSERT_TRUE(processEventsUntil([&] { return failures() > 0; }, 5s)) << "the room went on";
  processEventsUntil([] { return false; }, 200ms);
  EXPECT_EQ(failures(), 1);
  // Leaving asks nothing of the failed library: it ends at once.
  bool left = false;
  room->disconnect([&] { left = true; });
  EXPECT_TRUE(left);
  room->release();
}

TEST(FfiPanicTest, InAProcessOfItsOwn) {
  if (!qEnvironmentVariableIsEmpty(kPanicChild)) GTEST_SKIP() << "the child itself";
  for (const char* child : {"AJoinWaitingIsAnsweredAndTheLibraryIsNotCalledAgain", "AJoinedRoomEndsAsFailedOnce"}) {
    SCOPED_TRACE(child);
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kPanicChild), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=FfiPanicChild.") + QString::fromLatin1(child)});
    QByteArray output;
    const bool ended = processEventsUntil(
        [&] {
          output += process.readAll();
          return process.state() == QProcess::NotRunning;
        },
        90s);
    if (!ended) process.kill();
    process.waitForFinished(5'000);
    output += process.readAll();
    EXPECT_TRUE(ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
                output.contains("[  PASSED  ] 1 test"))
        << output.toStdString();
    EXPECT_FALSE(output.contains("access_token")) << "the panic's message reached the log";
  }
}

}  // namespace
}  // namespace talvio::callmedia
