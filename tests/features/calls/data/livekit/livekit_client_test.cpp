// The real LiveKit client through the call media module, without a server:
// loading, local capture, join failures and a close during a join.

#include "features/calls/data/livekit/call_media_module.h"
#include "features/calls/data/livekit/livekit_media_room.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The module is opened once per process, by whichever test of the suite runs
// first: every one of them gets the test pattern camera, in any order.
const bool kSuiteUsesTestPatternCamera = (CallMediaModule::useTestPatternCamera(true), true);

class LiveKitClientTest : public ::testing::Test {};

TEST_F(LiveKitClientTest, TheModuleOpensOnceAndACameraTrackDeliversFramesOfTheCaptureSize) {
  livekit::Client& client = CallMediaModule::client();
  EXPECT_EQ(&CallMediaModule::client(), &client);
  EXPECT_GE(client.devices().videoInputs, 1) << "the test pattern counts as a camera";
  auto room = client.createRoom(LiveKitMediaRoom::roomOptions());
  QString error;
  auto track = room->createCameraTrack(LiveKitMediaRoom::cameraOptions(CameraFacing::front), &error);
  ASSERT_TRUE(track) << error.toStdString();
  EXPECT_EVENTUALLY(track->frames()->frameCount() >= 3);
  EXPECT_EQ(track->frames()->latest().size(), QSize(960, 540));
  track->setMuted(true);
  EXPECT_TRUE(track->frames()->latest().isNull()) << "a muted camera shows nothing";
  track->stop();
  EXPECT_TRUE(track->isStopped());
  room->release();
}

TEST_F(LiveKitClientTest, AJoinThatFailsSaysWhyWithoutTheAddressOrToken) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  LogCapture log;
  LiveKitMediaRoom room(CallMediaModule::client());
  const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJhIn0.c2lnbmF0dXJl");
  try {
    resultOf(room.connect(QStringLiteral("ws://127.0.0.1:%1").arg(port), token), std::chrono::seconds(30));
    ADD_FAILURE() << "a room joined on a closed port";
  } catch (const MediaRoomError& error) {
    const QString text = QString::fromUtf8(error.what());
    EXPECT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains(QString::number(port))) << text.toStdString();
    EXPECT_FALSE(text.contains(token)) << text.toStdString();
  }
  resultOf(room.close());
  EXPECT_TRUE(log.nowhereContains(QString::number(port)));
  EXPECT_TRUE(log.nowhereContains(token));
}

TEST_F(LiveKitClientTest, ClosingDuringAJoinEndsTheJoinAtOnce) {
  // A server that takes the connection and never answers: the join hangs.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  std::vector<QTcpSocket*> held;
  QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.push_back(silent.nextPendingConnection()); });
  LiveKitMediaRoom room(CallMediaModule::client());
  auto joining = room.connect(QStringLiteral("ws://127.0.0.1:%1").arg(silent.serverPort()), QStringLiteral("token"));
  EXPECT_EVENTUALLY(!held.empty());
  resultOf(room.close());
  try {
    resultOf(std::move(joining));
    ADD_FAILURE() << "the join went on";
  } catch (const MediaRoomError& error) {
    EXPECT_STREQ(error.what(), "the room was closed while it joined");
  }
}

}  // namespace
}  // namespace talvio
