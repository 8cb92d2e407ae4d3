// A panic inside the client library: the room that waits for its join is
// answered at once, a joined room ends, and nothing calls into the library
// again. It runs in a process of its own (the test runs itself again), since
// the library stays failed for the rest of the run.

#include "audio_devices.h"
#include "module_ffi.h"
#include "room_client.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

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

TEST(FfiPanicTest, InAProcessOfItsOwn) {
  if (!qEnvironmentVariableIsEmpty(kPanicChild)) GTEST_SKIP() << "the child itself";
  QProcess child;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kPanicChild), QStringLiteral("1"));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FfiPanicChild.*")});
  QByteArray output;
  const bool ended = processEventsUntil(
      [&] {
        output += child.readAll();
        return child.state() == QProcess::NotRunning;
      },
      60s);
  if (!ended) child.kill();
  child.waitForFinished(5'000);
  output += child.readAll();
  EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
              output.contains("[  PASSED  ] 1 test"))
      << output.toStdString();
  EXPECT_FALSE(output.contains("access_token")) << "the panic's message reached the log";
}

}  // namespace
}  // namespace talvio::callmedia
