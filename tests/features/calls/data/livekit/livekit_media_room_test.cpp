// The room wrapper's rules over a scripted client: which client events become
// which signals, the join/close race, the preview and its hand-over.

#include "features/calls/data/livekit/livekit_media_room.h"
#include "features/calls/scripted_livekit.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using Kind = livekit::RoomEvent::Kind;

// The wrapper creates its client room when it is constructed, so client() can be used before
// connect(). client_ is declared ahead of room_, which is built from it.
class LiveKitMediaRoomTest : public ::testing::Test {
 protected:
  LiveKitMediaRoomTest() : room_(client_) {
    subscription_ = room_.signals().listen([this](const RoomSignal& signal) { signals_.push_back(signal); });
  }

  scripted::Room& client() { return client_.room(); }

  void join() {
    auto joining = room_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"));
    client().finishJoin();
    resultOf(std::move(joining));
    // Drops the signals of the join itself, including those for peers added beforehand, so that
    // tests compare only what follows.
    signals_.clear();
  }

  scripted::Client client_;
  LiveKitMediaRoom room_;
  std::vector<RoomSignal> signals_;
  Subscription subscription_;
};

TEST_F(LiveKitMediaRoomTest, TheRoomIsMadeWithTheCallSettings) {
  // No join is needed here: the settings are handed over when the room is made.
  const auto& options = client_.options_;
  EXPECT_TRUE(options.adaptiveStream && options.dynacast && options.stopLocalTrackOnUnpublish);
  EXPECT_EQ(options.camera.width, 960);
  EXPECT_EQ(options.camera.height, 540);
  EXPECT_EQ(options.camera.maxFramerate, 25);
  EXPECT_TRUE(options.audio.echoCancellation && options.audio.noiseSuppression && options.audio.autoGainControl);
  EXPECT_FALSE(options.audio.highPassFilter);
  EXPECT_EQ(options.videoPublish.codec, QStringLiteral("vp8"));
  EXPECT_EQ(options.videoPublish.maxBitrate, 800'000u);
  EXPECT_TRUE(options.videoPublish.simulcast);
  EXPECT_TRUE(options.audioPublish.dtx && options.audioPublish.red);
  EXPECT_FALSE(options.audioPublish.preConnectBuffer);
}

TEST_F(LiveKitMediaRoomTest, JoiningSendsJoinedAndWhetherAPeerIsThere) {
  client().addPeer(QStringLiteral("peer"), /*camera=*/true);
  auto joining = room_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"));
  client().finishJoin();
  resultOf(std::move(joining));
  // The order is part of the contract: RoomJoined comes first, then the peer, then its video, so a
  // listener knows that the room is joined before it hears who is in it.
  const std::vector<RoomSignal> expected{RoomJoined{}, RoomPeerChanged{true}, RoomPeerVideoChanged{true}};
  EXPECT_EQ(signals_, expected);
  EXPECT_TRUE(room_.isJoined());
  EXPECT_TRUE(room_.remoteView().has_value());
  EXPECT_EQ(room_.remoteView()->key, QStringLiteral("call.remoteVideo.live"));
  EXPECT_FALSE(room_.remoteView()->mirror);
}

TEST_F(LiveKitMediaRoomTest, PeersAndTheirVideoBecomeSignalsOnlyOnChange) {
  join();
  client().peerJoins(QStringLiteral("a"), /*camera=*/false);
  // Each arrival repeats RoomPeerChanged{true}, although a peer was already present. Video is
  // compared with its last state and stays silent while it remains false.
  client().peerJoins(QStringLiteral("b"), /*camera=*/false);
  // Two participants: present twice, no video.
  EXPECT_EQ(signals_, (std::vector<RoomSignal>{RoomPeerChanged{true}, RoomPeerChanged{true}}));
  signals_.clear();

  client().addPeer(QStringLiteral("c"), /*camera=*/true, /*cameraMuted=*/true);
  // The event makes the room look at its participants again. It finds a subscribed but muted
  // camera, so the video state is still false and nothing is sent.
  client().raise(scripted::Room::event(Kind::trackSubscribed));
  EXPECT_TRUE(signals_.empty()) << "a muted camera is no video";
  client().muteRemoteVideo(QStringLiteral("c"), false);
  // The second unmuting finds the video state already true, which is why a single signal is
  // expected.
  client().muteRemoteVideo(QStringLiteral("c"), false);
  EXPECT_EQ(signals_, (std::vector<RoomSignal>{RoomPeerVideoChanged{true}}));
}

TEST_F(LiveKitMediaRoomTest, APeerSharingOnlyItsScreenIsPresentWithoutVideo) {
  // The peer does have a video track, but its source is the screen. Only a camera counts as peer
  // video.
  client().addPeer(QStringLiteral("peer"), /*camera=*/true, false, livekit::TrackSource::screenShare);
  join();
  EXPECT_TRUE(room_.hasPeer());
  EXPECT_FALSE(room_.hasPeerVideo());
  EXPECT_FALSE(room_.remoteView().has_value());
}

TEST_F(LiveKitMediaRoomTest, OnlyTheOwnConnectionQualityIsReportedAndUnknownCountsAsGood) {
  join();
  // Three reports give two signals: the other side's poor quality is dropped, the own one passes,
  // and unknown is then reported as good.
  client().quality(livekit::ConnectionQuality::poor, /*local=*/false);
  client().quality(livekit::ConnectionQuality::poor, /*local=*/true);
  client().quality(livekit::ConnectionQuality::unknown, /*local=*/true);
  EXPECT_EQ(signals_, (std::vector<RoomSignal>{RoomQualityChanged{MediaQuality::poor}, RoomQualityChanged{MediaQuality::good}}));
}

TEST_F(LiveKitMediaRoomTest, ClosingDuringTheJoinLeavesOnceAndFailsTheJoin) {
  auto joining = room_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"));
  // Closing does not wait for the pending join; the client room is released at once.
  resultOf(room_.close());
  EXPECT_EQ(client().releases_, 1);
  // The late success must neither mark the closed room as joined nor release it again. The waiting
  // caller gets an error instead.
  client().finishJoin();
  try {
    resultOf(std::move(joining));
    ADD_FAILURE() << "the join went through";
  } catch (const MediaRoomError& error) {
    EXPECT_STREQ(error.what(), "the room was closed while it joined");
  }
  // Released once, when it closed; leaving a room that joined late is the client's part.
  EXPECT_EQ(client().releases_, 1);
  EXPECT_EQ(client().disconnects_, 0);
  EXPECT_FALSE(room_.isJoined());
  try {
    // Closing is final: the same wrapper cannot join again, so a new call needs a new one.
    resultOf(room_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token")));
    ADD_FAILURE() << "a closed room joined";
  } catch (const MediaRoomError& error) {
    EXPECT_STREQ(error.what(), "the room is closed");
  }
}

TEST_F(LiveKitMediaRoomTest, AJoinErrorOfTheClientPassesThrough) {
  auto joining = room_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"));
  // A text given to finishJoin() makes the scripted join fail.
  client().finishJoin(QStringLiteral("could not establish signal connection"));
  EXPECT_THROW(resultOf(std::move(joining)), MediaRoomError);
}

TEST_F(LiveKitMediaRoomTest, APreviewBeforeTheJoinIsHandedOverWithoutASecondCamera) {
  resultOf(room_.startPreview(CameraFacing::front));
  resultOf(room_.startPreview(CameraFacing::back));
  ASSERT_EQ(client().created_.size(), 1u);
  EXPECT_FALSE(client().created_[0]->backFacing_) << "an existing preview keeps its facing";
  EXPECT_EQ(room_.localView(true)->key, QStringLiteral("call.localVideo.live"));
  join();
  // The running preview track is published as it is. Opening another track would show up as a
  // second entry in created_, and enabling the camera through the client as an entry in
  // cameraCalls_.
  resultOf(room_.setCamera(true, CameraFacing::front));
  EXPECT_EQ(client().created_.size(), 1u);
  EXPECT_EQ(client().camera_, client().created_[0]);
  EXPECT_TRUE(client().cameraCalls_.empty()) << "the preview was published, no camera enabled";
  EXPECT_FALSE(client().camera_->isMuted());
}

TEST_F(LiveKitMediaRoomTest, AFailedHandOverStopsThePreviewCamera) {
  resultOf(room_.startPreview(CameraFacing::front));
  join();
  client().publishError_ = QStringLiteral("publishing failed");
  EXPECT_THROW(resultOf(room_.setCamera(true, CameraFacing::front)), MediaRoomError);
  ASSERT_EQ(client().created_.size(), 1u);
  // The preview ended with the hand-over and the publishing failed, so a track that was not
  // stopped would keep the camera running with nobody using it.
  EXPECT_TRUE(client().created_[0]->isStopped());
  EXPECT_FALSE(room_.localView(false).has_value());
}

TEST_F(LiveKitMediaRoomTest, TurningTheCameraOffBeforeTheJoinMutesThePreview) {
  resultOf(room_.setCamera(true, CameraFacing::back));
  ASSERT_EQ(client().created_.size(), 1u);
  EXPECT_TRUE(client().created_[0]->backFacing_);
  // Before the join, switching on amounts to starting a preview, and switching off mutes that
  // track without stopping it. The local view disappears all the same, and both steps send
  // RoomLocalVideoChanged.
  resultOf(room_.setCamera(false, CameraFacing::back));
  EXPECT_TRUE(client().created_[0]->isMuted());
  EXPECT_FALSE(client().created_[0]->isStopped());
  EXPECT_FALSE(room_.localView(false).has_value());
  EXPECT_EQ(signals_, (std::vector<RoomSignal>{RoomLocalVideoChanged{}, RoomLocalVideoChanged{}}));
}

TEST_F(LiveKitMediaRoomTest, FlippingWithoutACameraDoesNothing) {
  resultOf(room_.setFacing(CameraFacing::back));
  EXPECT_TRUE(signals_.empty());
  resultOf(room_.startPreview(CameraFacing::front));
  // Starting the preview sends a signal of its own, which has to go before the flip is judged.
  signals_.clear();
  resultOf(room_.setFacing(CameraFacing::back));
  EXPECT_TRUE(client().created_[0]->backFacing_);
  EXPECT_EQ(signals_, (std::vector<RoomSignal>{RoomLocalVideoChanged{}}));
}

TEST_F(LiveKitMediaRoomTest, TheMicrophoneWaitsForTheJoinAndItsFailureReachesTheCaller) {
  resultOf(room_.setMicrophone(true));
  // Before the join the request completes without reaching the client.
  EXPECT_TRUE(client().microphoneCalls_.empty());
  join();
  client().microphoneError_ = QStringLiteral("this computer has no microphone");
  // The wrapper passes the failure on instead of swallowing it; the engine relies on this to mute
  // the call and send MicrophoneFailed.
  EXPECT_THROW(resultOf(room_.setMicrophone(true)), MediaRoomError);
}

TEST_F(LiveKitMediaRoomTest, ALeaveThisSideAskedForIsExpectedAndClosingStopsThePreview) {
  resultOf(room_.startPreview(CameraFacing::front));
  join();
  client().raise([] {
    auto left = scripted::Room::event(Kind::disconnected);
    left.clientInitiated = false;
    return left;
  }());
  // The flag in RoomLeft is true for a leave that this side did not ask for and false for the one
  // that close() causes.
  EXPECT_EQ(signals_, (std::vector<RoomSignal>{RoomLeft{true}}));
  signals_.clear();
  // Although the client has already reported the leave, the first close still disconnects,
  // releases the room and stops the preview. The second close changes nothing.
  resultOf(room_.close());
  EXPECT_EQ(client().disconnects_, 1);
  EXPECT_EQ(client().releases_, 1);
  EXPECT_TRUE(client().created_[0]->isStopped());
  EXPECT_EQ(signals_, (std::vector<RoomSignal>{RoomLeft{false}}));
  resultOf(room_.close());
  EXPECT_EQ(client().disconnects_, 1);
}

// Whatever the client does, leaving ends: a leave it never confirms releases
// the room after the limit, and its late answer changes nothing.
TEST(LiveKitMediaRoomLeave, ALeaveTheClientNeverConfirmsStillReleasesTheRoom) {
  scripted::Client client;
  // Held by pointer so that the wrapper can be destroyed before the client's late answer arrives.
  auto room = std::make_unique<LiveKitMediaRoom>(client, std::chrono::milliseconds(20));
  auto joining = room->connect(QStringLiteral("wss://media.example"), QStringLiteral("token"));
  client.room().finishJoin();
  resultOf(std::move(joining));
  // Set after the join, so that the client keeps the confirmation in leave_ instead of giving it.
  client.room().holdLeave_ = true;
  LogCapture log;
  resultOf(room->close());
  EXPECT_EQ(client.room().disconnects_, 1);
  EXPECT_EQ(client.room().releases_, 1);
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.calls.media"), LogLevel::warning, QStringLiteral("could not leave the room cleanly")));
  room.reset();
  ASSERT_TRUE(client.room().leave_);
  // The answer arrives when the wrapper is gone. It must not reach into the destroyed object or
  // release the room again.
  client.room().leave_();
  EXPECT_EQ(client.room().releases_, 1);
}

}  // namespace
}  // namespace talvio
