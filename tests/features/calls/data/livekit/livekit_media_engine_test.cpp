// The media engine's reading of room signals, its wanted states and the
// failures it swallows, over a scripted client.

#include "features/calls/data/livekit/livekit_media_engine.h"
#include "features/calls/scripted_livekit.h"
#include "support/eventually.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using Kind = livekit::RoomEvent::Kind;
using namespace std::chrono_literals;

// Keeps the requests in order rather than the last state, so a repeated or missing setHeld call
// shows up in a comparison.
class RecordingWakeLock : public ScreenWakeLock {
 public:
  void setHeld(bool held) override { changes.push_back(held); }
  std::vector<bool> changes;
};

// Runs a real engine and real room wrappers over a scripted client. The factory is called when a
// call starts, so client_.rooms_ stays empty until engine_.connect() has run, and tests set up
// peers and errors on room() after that.
class LiveKitMediaEngineTest : public ::testing::Test {
 protected:
  LiveKitMediaEngineTest()
      : engine_(std::make_shared<LiveKitAudioDevices>(std::make_shared<CallDevicesChannel>(), true),
                /*desktop=*/true, [this] { return std::make_shared<LiveKitMediaRoom>(client_); }, wakeLock_) {
    subscription_ = engine_.events().listen([this](const MediaEvent& event) { events_.push_back(event); });
  }

  scripted::Room& room() { return client_.room(); }

  // Starts a call and lets the room answer the join.
  void connect(bool microphone = true, bool camera = false) {
    // The task is taken first and left pending, because the room answers the join only when
    // finishJoin() runs. Waiting for the result before that would wait for an answer that nothing
    // has sent.
    auto connecting = engine_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"), microphone, camera);
    room().finishJoin();
    resultOf(std::move(connecting));
  }
  void raise(Kind kind) { room().raise(scripted::Room::event(kind)); }
  // Events other than the route changes of the engine's start.
  std::vector<MediaEvent> callEvents() const {
    std::vector<MediaEvent> kept;
    for (const auto& event : events_) {
      if (!event.is<AudioRoutesChanged>()) kept.push_back(event);
    }
    return kept;
  }

  // The order of the fields matters: the engine's factory refers to client_ and its constructor
  // takes wakeLock_, so both come before engine_. subscription_ comes last and is therefore
  // destroyed first, before the events_ its listener writes to.
  scripted::Client client_;
  std::shared_ptr<RecordingWakeLock> wakeLock_ = std::make_shared<RecordingWakeLock>();
  LiveKitMediaEngine engine_;
  std::vector<MediaEvent> events_;
  Subscription subscription_;
};

TEST(LiveKitMediaEngineRoutes, TheDesktopOffersTheLoudspeakerAlone) {
  scripted::Client client;
  LiveKitMediaEngine engine(std::make_shared<LiveKitAudioDevices>(std::make_shared<CallDevicesChannel>(), true), true,
                            [&client] { return std::make_shared<LiveKitMediaRoom>(client); },
                            std::make_shared<RecordingWakeLock>());
  // The wait allows for routes that are filled in after the constructor returns.
  EXPECT_EVENTUALLY(engine.audioRoutes() == AudioRoutes{AudioRoute::speaker});
  // Asking for a route that is not offered completes without an error and leaves the list as it
  // was.
  resultOf(engine.setAudioRoute(AudioRoute::phone));
  EXPECT_EQ(engine.audioRoutes(), AudioRoutes{AudioRoute::speaker});
}

TEST_F(LiveKitMediaEngineTest, APeerAlreadyThereIsAnnouncedOnceWithItsCamera) {
  ASSERT_TRUE(client_.rooms_.empty()) << "no room before the call";
  auto connecting = engine_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"), true, false);
  // Added while the join is pending, so the engine learns of this peer from what the room reports
  // on joining. MediaConnected has to come before the camera news.
  room().addPeer(QStringLiteral("peer"), /*camera=*/true);
  room().finishJoin();
  resultOf(std::move(connecting));
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{MediaConnected{}, RemoteCameraChanged{true}}));
  EXPECT_EQ(room().url_, QStringLiteral("wss://media.example"));
  EXPECT_TRUE(engine_.remoteView().has_value());
}

// Two causes share one state. The first reconnecting signal opens it, and the lost peer and the
// second signal add no event. The reconnected signal clears the connection's part while the peer
// is still missing, so MediaReconnected comes only with the peer's return.
TEST_F(LiveKitMediaEngineTest, ALostConnectionAndALostPeerAreOneReconnectingUntilBothAreBack) {
  auto connecting = engine_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"), true, false);
  room().addPeer(QStringLiteral("peer"), false);
  room().finishJoin();
  resultOf(std::move(connecting));
  events_.clear();

  raise(Kind::reconnecting);
  room().peerLeaves(QStringLiteral("peer"));
  raise(Kind::reconnecting);
  raise(Kind::reconnected);
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{MediaReconnecting{}})) << "the peer is still away";
  room().peerJoins(QStringLiteral("peer"), false);
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{MediaReconnecting{}, MediaReconnected{}}));
}

TEST_F(LiveKitMediaEngineTest, APictureThatStopsIsStalledAndOneThatWentWithThePeerWasNotTurnedOff) {
  // Time moves by advance() alone, so the limits of two and five seconds can be tested right at
  // their edges.
  FakeTime time;
  auto connecting = engine_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"), true, false);
  room().addPeer(QStringLiteral("peer"), /*camera=*/true);
  room().finishJoin();
  resultOf(std::move(connecting));
  int notices = 0;
  engine_.addVideoListener([&notices] { ++notices; });
  QImage frame(64, 36, QImage::Format_RGB32);
  frame.fill(Qt::darkGreen);

  // No frame yet is no stall: the picture is still coming.
  time.advance(3s);
  EXPECT_FALSE(engine_.remoteStalled());
  // Frames that keep coming; then none for two seconds.
  room().remoteFrames()->push(frame);
  // Each frame restarts the two seconds. After both steps 3800 ms have passed since the first
  // frame but 1900 ms since the last, which is no stall; the 100 ms further down complete the 2000
  // ms.
  time.advance(1900ms);
  room().remoteFrames()->push(frame);
  time.advance(1900ms);
  EXPECT_FALSE(engine_.remoteStalled());
  // Counting starts afresh so that the stall and its end can be seen to give one notice each.
  notices = 0;
  time.advance(100ms);
  EXPECT_TRUE(engine_.remoteStalled());
  EXPECT_EQ(notices, 1);
  room().remoteFrames()->push(frame);
  EXPECT_FALSE(engine_.remoteStalled());
  EXPECT_EQ(notices, 2);

  // The peer is lost: its picture goes with it, which is no camera turned off.
  events_.clear();
  room().peerLeaves(QStringLiteral("peer"));
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{MediaReconnecting{}}));
  EXPECT_FALSE(engine_.remoteView().has_value());
  // There is no view left at this point, yet the remote picture counts as stalled rather than off,
  // because the peer may bring it back.
  time.advance(2s);
  EXPECT_TRUE(engine_.remoteStalled());
  // Back, and the camera follows a moment later: nothing to tell but the reconnection.
  room().peerJoins(QStringLiteral("peer"), false);
  // One second is inside the five that a returning peer's camera is given. The ten seconds after
  // the frame show that the deadline was dropped once the camera arrived; otherwise
  // RemoteCameraChanged{false} would turn up in the list.
  time.advance(1s);
  room().peerCameraArrives(QStringLiteral("peer"));
  room().remoteFrames()->push(frame);
  EXPECT_FALSE(engine_.remoteStalled());
  time.advance(10s);
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{MediaReconnecting{}, MediaReconnected{}}));

  // Lost again, and back without a camera that ever returns: after five
  // seconds the camera counts as turned off.
  events_.clear();
  raise(Kind::reconnecting);
  room().peerLeaves(QStringLiteral("peer"));
  room().peerJoins(QStringLiteral("peer"), false);
  raise(Kind::reconnected);
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{MediaReconnecting{}, MediaReconnected{}}));
  // No time passed between the peer's return and the reconnected signal, so the limit runs from
  // here: at 4900 ms the picture is still awaited, at 5000 ms the camera is reported off and the
  // stall ends with it.
  time.advance(4900ms);
  EXPECT_TRUE(engine_.remoteStalled());
  time.advance(100ms);
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{MediaReconnecting{}, MediaReconnected{}, RemoteCameraChanged{false}}));
  EXPECT_FALSE(engine_.remoteStalled());
  // Once the camera counts as off, the engine must have let go of the frame source too.
  EXPECT_EQ(room().remoteFrames()->listenerCount(), 0u);
}

// MediaConnected waits for a peer that is there when the join completes or comes later. Until it
// has been sent, neither a departed peer nor a reconnecting room is told to the call.
TEST_F(LiveKitMediaEngineTest, APeerLeavingBeforeTheAnnouncementIsNoReconnecting) {
  auto connecting = engine_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"), true, false);
  room().peerJoins(QStringLiteral("peer"), false);
  room().peerLeaves(QStringLiteral("peer"));
  room().finishJoin();
  resultOf(std::move(connecting));
  raise(Kind::reconnecting);
  raise(Kind::reconnected);
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{}));
  // Once announced, the same departure is a reconnecting.
  room().peerJoins(QStringLiteral("peer"), false);
  room().peerLeaves(QStringLiteral("peer"));
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{MediaConnected{}, MediaReconnecting{}}));
}

TEST_F(LiveKitMediaEngineTest, AMicrophoneThatFailsOnTheDesktopMutesTheCallOnce) {
  LogCapture log;
  auto connecting = engine_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"), true, false);
  // The error can be set only once connect() has made the room, and must be set before
  // finishJoin(), since the microphone is published as part of the join.
  room().microphoneError_ = QStringLiteral("this computer has no microphone");
  room().addPeer(QStringLiteral("peer"), false);
  room().finishJoin();
  resultOf(std::move(connecting));
  // The peer is announced as the room reports the join, before the tracks are published.
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{MediaConnected{}, MicrophoneFailed{}}));
  EXPECT_FALSE(engine_.microphoneWanted());
  // The first entry is the publishing that failed; the second is the engine switching the
  // microphone off after giving up on it.
  EXPECT_EQ(room().microphoneCalls_, (std::vector<bool>{true, false}));
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.calls.media"), LogLevel::warning,
                           QStringLiteral("could not publish the microphone: talvio::MediaRoomError")));
}

TEST_F(LiveKitMediaEngineTest, AMicrophoneWantedOffIsJoinedOffAndItsFailureOnlyLogged) {
  resultOf(engine_.setMicrophoneEnabled(false));
  auto connecting = engine_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"), false, false);
  // Switching off is also a request to the room and can fail as well. As the microphone was not
  // wanted, the failure raises no MicrophoneFailed and the join still succeeds. With no peer there
  // is no MediaConnected either.
  room().microphoneError_ = QStringLiteral("no");
  room().finishJoin();
  resultOf(std::move(connecting));
  EXPECT_EQ(room().microphoneCalls_, (std::vector<bool>{false}));
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{}));
}

TEST_F(LiveKitMediaEngineTest, DisconnectingDuringTheJoinMakesTheRestOfTheJoinNothing) {
  auto connecting = engine_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"), true, true);
  // client_.rooms_ still owns the room after the engine has dropped it, so the reference stays
  // valid through the late answer below.
  auto& joining = room();
  joining.addPeer(QStringLiteral("peer"), true);
  resultOf(engine_.disconnect());
  // The answer arrives after the disconnect. Microphone and camera were both wanted, but neither
  // may be touched now, the waiting peer is not announced, and the room is not released a second
  // time.
  joining.finishJoin();
  EXPECT_THROW(resultOf(std::move(connecting)), MediaJoinError);
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{}));
  EXPECT_TRUE(joining.microphoneCalls_.empty());
  EXPECT_TRUE(joining.cameraCalls_.empty());
  EXPECT_EQ(joining.releases_, 1);
  EXPECT_EQ(engine_.currentRoom(), nullptr);
}

TEST_F(LiveKitMediaEngineTest, ACameraThatCannotBePublishedIsOffAgainAndTheCallIsTold) {
  LogCapture log;
  auto connecting = engine_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"), true, true);
  room().cameraError_ = QStringLiteral("publishing failed");
  room().finishJoin();
  resultOf(std::move(connecting));
  // No peer was added, so MediaConnected is missing and the camera's failure is the only event.
  // The join itself succeeds: a call goes on without its camera.
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{CameraFailed{}}));
  EXPECT_FALSE(engine_.cameraWanted());
  EXPECT_FALSE(engine_.localView(true).has_value());
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.calls.media"), LogLevel::warning,
                           QStringLiteral("could not publish the camera: ")));
  // Turning it on later fails the same way.
  events_.clear();
  // The task completes normally although publishing fails. Callers learn of the failure from the
  // CameraFailed event, not from an exception.
  resultOf(engine_.setCameraEnabled(true));
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{CameraFailed{}}));
  EXPECT_FALSE(engine_.cameraWanted());
}

TEST_F(LiveKitMediaEngineTest, DevicesThatStopAfterTheStartAreOffAgainAndTheCallIsTold) {
  auto connecting = engine_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"), true, true);
  room().addPeer(QStringLiteral("peer"), false);
  room().finishJoin();
  resultOf(std::move(connecting));
  ASSERT_TRUE(engine_.localView(true).has_value());
  events_.clear();
  // The camera is unplugged, then the microphone goes quiet, twice.
  raise(Kind::cameraFailed);
  raise(Kind::microphoneFailed);
  raise(Kind::microphoneFailed);
  raise(Kind::cameraFailed);
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{CameraFailed{}, MicrophoneFailed{}}));
  EXPECT_FALSE(engine_.cameraWanted());
  EXPECT_FALSE(engine_.microphoneWanted());
  EXPECT_FALSE(engine_.localView(true).has_value());
  // The events are there as soon as the signals are raised, whereas the request to switch the
  // device off may reach the room later, hence the wait.
  EXPECT_EVENTUALLY_EQ(room().cameraCalls_.back(), false);
  EXPECT_EVENTUALLY_EQ(room().microphoneCalls_.back(), false);
  // The next call starts with working devices again.
  resultOf(engine_.disconnect());
  events_.clear();
  auto again = engine_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"), true, false);
  room().addPeer(QStringLiteral("peer"), false);
  room().finishJoin();
  resultOf(std::move(again));
  // The microphone is wanted again in the new call, so its failure is told again. A mark left over
  // from the first call would swallow it.
  raise(Kind::microphoneFailed);
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{MediaConnected{}, MicrophoneFailed{}}));
}

TEST_F(LiveKitMediaEngineTest, AClientLibraryThatFailsFailsTheCallOnce) {
  auto connecting = engine_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"), true, false);
  room().addPeer(QStringLiteral("peer"), false);
  room().finishJoin();
  resultOf(std::move(connecting));
  events_.clear();
  // A failure of the client is final for the call, so the second signal must not produce another
  // MediaFailed.
  raise(Kind::failed);
  raise(Kind::failed);
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{MediaFailed{}}));
}

TEST_F(LiveKitMediaEngineTest, ViewsFollowTheWantedCameraAndTheJoin) {
  auto connecting = engine_.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"), true, true);
  room().addPeer(QStringLiteral("peer"), true);
  // The peer and its camera are already in the room, but the view depends on the completed join as
  // well.
  EXPECT_FALSE(engine_.remoteView().has_value()) << "not joined yet";
  room().finishJoin();
  resultOf(std::move(connecting));
  ASSERT_TRUE(engine_.localView(true).has_value());
  EXPECT_TRUE(engine_.localView(true)->mirror);
  resultOf(engine_.setCameraEnabled(false));
  EXPECT_FALSE(engine_.localView(true).has_value());
}

TEST_F(LiveKitMediaEngineTest, TheScreenStaysOnDuringAVideoCallAndNotAfter) {
  int told = 0;
  engine_.addVideoListener([&told] { ++told; });
  connect(true, true);
  // One entry means that the lock is requested once, even though several things change while a
  // video call starts.
  EXPECT_EQ(wakeLock_->changes, (std::vector<bool>{true}));
  EXPECT_TRUE(engine_.screenAwake());
  resultOf(engine_.disconnect());
  EXPECT_EQ(wakeLock_->changes, (std::vector<bool>{true, false}));
  // How many notices a call gives is left open; listeners have to hear of it at least once.
  EXPECT_GT(told, 0);
}

TEST_F(LiveKitMediaEngineTest, ALeaveThisSideDidNotAskForIsReported) {
  connect();
  auto left = scripted::Room::event(Kind::disconnected);
  // With this flag cleared, the room wrapper passes the leave on as one this side did not ask for,
  // and the engine turns it into MediaDisconnected.
  left.clientInitiated = false;
  room().raise(left);
  EXPECT_EQ(callEvents(), (std::vector<MediaEvent>{MediaDisconnected{}}));
}

TEST(LiveKitMediaEngineLeave, DisconnectEndsAndFreesTheRoomWhenTheClientNeverConfirms) {
  scripted::Client client;
  LiveKitMediaEngine engine(std::make_shared<LiveKitAudioDevices>(std::make_shared<CallDevicesChannel>(), true), true,
                            [&client] { return std::make_shared<LiveKitMediaRoom>(client, std::chrono::milliseconds(20)); },
                            std::make_shared<RecordingWakeLock>());
  auto connecting = engine.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"), true, false);
  client.room().finishJoin();
  resultOf(std::move(connecting));
  client.room().holdLeave_ = true;
  // A weak reference does not keep the room alive. After rooms_ is cleared the client no longer
  // owns it, so expired() shows that the engine holds no reference either.
  const std::weak_ptr<livekit::Room> first = client.rooms_.back();
  resultOf(engine.disconnect());
  EXPECT_EQ(client.room().releases_, 1);
  // The engine keeps nothing of that room: the next call gets a fresh one.
  client.rooms_.clear();
  EXPECT_TRUE(first.expired());
  auto again = engine.connect(QStringLiteral("wss://media.example"), QStringLiteral("token"), true, false);
  // The list was emptied above, so one entry means that the second call asked the factory for a
  // new room.
  ASSERT_EQ(client.rooms_.size(), 1u);
  client.room().finishJoin();
  resultOf(std::move(again));
}

TEST(LiveKitMediaEngineAddress, OnlySecureRoomAddressesAreDialled) {
  struct Case {
    const char* given;
    const char* dialled;  // null: refused
  };
  // An https address becomes wss with the same host, a path is kept and surrounding spaces are
  // dropped. Plain http and ws are refused rather than upgraded, as are other schemes, a bare host
  // and an empty text.
  const Case cases[] = {
      {"wss://media.example/rtc", "wss://media.example/rtc"},
      {"https://media.example", "wss://media.example"},
      {"  wss://media.example  ", "wss://media.example"},
      {"http://media.example", nullptr},
      {"ws://media.example", nullptr},
      {"ftp://media.example", nullptr},
      {"media.example", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    if (c.dialled) {
      EXPECT_EQ(LiveKitMediaEngine::roomAddress(QString::fromLatin1(c.given)), QString::fromLatin1(c.dialled)) << c.given;
    } else {
      EXPECT_THROW(LiveKitMediaEngine::roomAddress(QString::fromLatin1(c.given)), MediaJoinError) << c.given;
    }
  }
}

TEST_F(LiveKitMediaEngineTest, ABadRoomAddressFailsTheJoinWithoutMakingARoom) {
  LogCapture log;
  try {
    // The connect call is inside the try, so the error is caught whether it is thrown at once or
    // delivered by the task.
    resultOf(engine_.connect(QStringLiteral("http://media.example"), QStringLiteral("secret-token"), true, false));
    ADD_FAILURE() << "an insecure address was dialled";
  } catch (const MediaJoinError& error) {
    EXPECT_STREQ(error.what(), "the call's media address is not a secure one");
  }
  // The address has to be checked before the factory is called, or a room would be left behind for
  // a join that cannot happen.
  EXPECT_TRUE(client_.rooms_.empty());
  // Neither the host nor the token may reach the log, even in a message about the refusal.
  EXPECT_TRUE(log.nowhereContains(QStringLiteral("media.example")));
  EXPECT_TRUE(log.nowhereContains(QStringLiteral("secret-token")));
}

}  // namespace
}  // namespace talvio
