// The call controller over a scripted signalling side and media engine, with
// time on the fake clock.

#include "core/utils/reactive/stream_await.h"
#include "core/utils/reactive/stream_controller.h"
#include "features/calls/application/call_controller.h"
#include "features/calls/application/call_media_providers.h"
#include "features/calls/application/call_providers.h"
#include "support/eventually.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <gtest/gtest.h>

#include <deque>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// A request held until the test releases it.
template <typename T>
struct Held {
  StreamController<bool> release;
  std::optional<T> answer;
};

// Logs a request as its verb and id, such as "cancel c1", and answers from public fields that a
// test may change between calls. Nothing is signalled by itself: an accepted or cancelled call
// exists once the test emits it.
class ScriptedSignaling final : public CallSignalingRepository {
 public:
  Stream<CallSignal> signals() const override { return signals_.stream(); }
  QCoro::Task<Result<QString>> start(QString peerId, CallMedia) override {
    requests.push_back(QStringLiteral("start ") + peerId);
    // The request is logged before this wait, so a test can see it while the server still owes its
    // answer. The value sent through the gate is ignored, and startAnswer is read after the
    // release, so it can still be changed while the request is held.
    if (holdStart) {
      auto waiting = firstOf(startGate.stream());
      co_await std::move(waiting);
    }
    co_return Result<QString>(startAnswer);  // a copy: co_return of a member moves it out
  }
  QCoro::Task<Result<CallMediaAccess>> accept(QString callId) override {
    requests.push_back(QStringLiteral("accept ") + callId);
    co_return Result<CallMediaAccess>(acceptAnswer);
  }
  QCoro::Task<Result<void>> decline(QString callId) override {
    requests.push_back(QStringLiteral("decline ") + callId);
    co_return Ok();
  }
  QCoro::Task<Result<void>> cancel(QString callId) override {
    requests.push_back(QStringLiteral("cancel ") + callId);
    co_return Ok();
  }
  QCoro::Task<Result<void>> end(QString callId) override {
    requests.push_back(QStringLiteral("end ") + callId);
    co_return Ok();
  }
  // Tests read the phase on the line after an emit, so they rely on the signal having reached the
  // controller by the time this returns.
  void emit(const CallSignal& signal) { signals_.add(signal); }

  Result<QString> startAnswer = Ok(QStringLiteral("c1"));
  // The token "callee" differs from the "t" that tests send with an accepted outgoing call, so the
  // logged connect command shows which side of a call was joined.
  Result<CallMediaAccess> acceptAnswer = Ok(CallMediaAccess{QStringLiteral("wss://media"), QStringLiteral("callee")});
  bool holdStart = false;
  StreamController<bool> startGate;
  std::vector<QString> requests;

 private:
  StreamController<CallSignal> signals_;
};

// Logs commands as text and succeeds without doing anything. A finished connect is not yet a
// connected call: the test has to emit MediaConnected to move it on.
class ScriptedEngine final : public MediaEngine {
 public:
  Stream<MediaEvent> events() const override { return events_.stream(); }
  AudioRoutes audioRoutes() const override { return {AudioRoute::speaker}; }
  QCoro::Task<> connect(QString url, QString token, bool microphone, bool camera) override {
    commands.push_back(QStringLiteral("connect %1 %2 mic=%3 cam=%4").arg(url, token).arg(microphone).arg(camera));
    if (failJoin) throw MediaJoinError("refused");
    co_return;
  }
  QCoro::Task<> disconnect() override {
    commands.push_back(QStringLiteral("disconnect"));
    co_return;
  }
  QCoro::Task<> startPreview(CameraFacing) override {
    commands.push_back(QStringLiteral("preview"));
    co_return;
  }
  QCoro::Task<> setMicrophoneEnabled(bool on) override {
    commands.push_back(QStringLiteral("mic %1").arg(on));
    co_return;
  }
  QCoro::Task<> setCameraEnabled(bool on) override {
    commands.push_back(QStringLiteral("camera %1").arg(on));
    co_return;
  }
  QCoro::Task<> setCameraFacing(CameraFacing) override { co_return; }
  QCoro::Task<> setAudioRoute(AudioRoute) override { co_return; }
  std::optional<CallVideoView> localView(bool) const override { return std::nullopt; }
  std::optional<CallVideoView> remoteView() const override { return std::nullopt; }
  void dispose() override {}
  void emit(const MediaEvent& event) { events_.add(event); }
  // Compares whole commands, so "disconnect" and the connect lines with other flags or tokens are
  // counted apart.
  int count(const QString& command) const { return static_cast<int>(std::count(commands.begin(), commands.end(), command)); }

  bool failJoin = false;
  std::vector<QString> commands;

 private:
  StreamController<MediaEvent> events_;
};

// Keeps the present state of a permission apart from the answer to a request for it. Asking does
// not change the state, so a microphone left askable leads to the question again on the next call.
class ScriptedPermissions final : public CallPermissions {
 public:
  QCoro::Task<CallPermission> microphone() override {
    if (throwOnMicrophone) throw std::runtime_error("no access service");
    co_return mic;
  }
  QCoro::Task<CallPermission> requestMicrophone() override {
    // Counted before the wait and before the throw, so a held or failing request shows up in the
    // number as well.
    ++micRequests;
    if (holdMicRequest) {
      auto waiting = firstOf(micGate.stream());
      co_await std::move(waiting);
    }
    if (throwOnMicRequest) throw std::runtime_error("no access service");
    co_return micRequest;
  }
  QCoro::Task<CallPermission> camera() override { co_return cam; }
  QCoro::Task<CallPermission> requestCamera() override { co_return camRequest; }
  QCoro::Task<bool> openMicrophoneSettings() override { co_return true; }
  QCoro::Task<bool> openCameraSettings() override { co_return true; }

  CallPermission mic = CallPermission::granted;
  CallPermission micRequest = CallPermission::granted;
  CallPermission cam = CallPermission::granted;
  CallPermission camRequest = CallPermission::granted;
  bool throwOnMicrophone = false;
  bool throwOnMicRequest = false;
  bool holdMicRequest = false;
  StreamController<bool> micGate;
  int micRequests = 0;
};

// A computer whose call media may be missing.
class SwitchableMediaDevices : public CallMediaDevices {
 public:
  // Missing call media is reported by an exception, not by a MediaDevices with both values false.
  QCoro::Task<MediaDevices> current() override {
    if (unavailable) throw MediaUnavailable("the media client library is not installed");
    co_return MediaDevices{true, true};
  }
  bool unavailable = false;
};

// Runs the real controller on scripted services and a fake clock. Signals and media events are
// pushed in by a test, time is advanced by hand, and the result is read from the call state and
// the two command logs. Work that goes through a coroutine may finish later, which is why many
// checks of the logs wait with the EVENTUALLY macros.
class CallControllerTest : public ::testing::Test {
 protected:
  // The services are members declared before the container, so they exist when the overrides are
  // made and outlive it. The engine and signalling factories hand out the same object after a
  // rebuild, so its log carries on.
  CallControllerTest()
      : container({callSignalingRepositoryProvider.overrideWith([this](Ref&) -> std::shared_ptr<CallSignalingRepository> {
                     return signaling;
                   }),
                   mediaEngineProvider.overrideWith([this](Ref&) -> std::shared_ptr<MediaEngine> { return engine; }),
                   callPermissionsProvider.overrideWithValue(permissions),
                   callMediaDevicesProvider.overrideWith(
                       [this](Ref&) -> std::shared_ptr<CallMediaDevices> { return devices; })}) {
    // Held in a member so that the controller stays watched for the whole test, also while no test
    // code is reading it.
    watching = container.listen(callControllerProvider, [](const std::optional<Call>&) {}, true);
  }

  // Read from the container at each use, since invalidating a provider may rebuild the controller;
  // do not keep the reference across that.
  CallController& controller() { return *container.read(callControllerProvider.notifier()); }
  std::optional<Call> call() { return container.read(callControllerProvider); }
  // Without a call this gives an ended, failed phase, so a phase check does not touch an empty
  // optional. A test that needs to know whether a call exists has to ask call().
  CallPhase phase() { return call() ? call()->phase : CallPhase(CallEnded{CallEndReason::failed}); }
  bool hasRequest(const QString& request) const {
    return std::find(signaling->requests.begin(), signaling->requests.end(), request) != signaling->requests.end();
  }
  // True from startCall means that the attempt was taken up, not that the peer is being rung: the
  // tests for refused and failed starts pass through here as well. The ASSERT leaves this helper
  // only, so a caller goes on after it fails.
  void placeCall(CallMedia media = CallMedia::voice) {
    auto starting = controller().startCall(CallPeer{QStringLiteral("user-anna"), QStringLiteral("Anna"),
                                                    QStringLiteral("chat-anna")},
                                           media);
    ASSERT_TRUE(resultOf(std::move(starting)));
  }
  void ringHere(const QString& id = QStringLiteral("in1"), CallMedia media = CallMedia::voice) {
    signaling->emit(IncomingCallSignal{id, CallPeer{QStringLiteral("user-anna"), QStringLiteral("Anna"),
                                                    QStringLiteral("chat-anna")},
                                       media});
  }
  void connectOutgoing() {
    placeCall();
    // The log grows over the whole test and several tests connect more than once, so the new join
    // is recognised by the count rising by one, not by the command being present.
    const int joins = engine->count(QStringLiteral("connect wss://media t mic=1 cam=0"));
    signaling->emit(CallAcceptedSignal{QStringLiteral("c1"), {QStringLiteral("wss://media"), QStringLiteral("t")},
                                       CallMedia::voice});
    // MediaConnected must not be emitted before the join was asked for, so this waits for the
    // command first.
    ASSERT_EVENTUALLY(engine->count(QStringLiteral("connect wss://media t mic=1 cam=0")) == joins + 1);
    engine->emit(MediaConnected{});
    ASSERT_TRUE(phase().is<CallConnected>());
  }

  FakeTime time;
  std::shared_ptr<ScriptedSignaling> signaling = std::make_shared<ScriptedSignaling>();
  std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
  std::shared_ptr<ScriptedPermissions> permissions = std::make_shared<ScriptedPermissions>();
  std::shared_ptr<SwitchableMediaDevices> devices = std::make_shared<SwitchableMediaDevices>();
  ProviderContainer container;
  ProviderSubscription watching;
};

TEST_F(CallControllerTest, AnOutgoingCallRingsConnectsCountsAndHangsUpWithAnEndScreen) {
  placeCall();
  ASSERT_TRUE(call());
  EXPECT_TRUE(phase().is<CallOutgoingRinging>());
  EXPECT_EQ(call()->id, QStringLiteral("c1"));
  EXPECT_TRUE(hasRequest(QStringLiteral("start user-anna")));
  // A second call while one exists is refused and changes nothing.
  auto second = controller().startCall(CallPeer{QStringLiteral("user-bruno"), QStringLiteral("Bruno"), {}},
                                       CallMedia::voice);
  EXPECT_FALSE(resultOf(std::move(second)));
  EXPECT_EQ(call()->peer.id, QStringLiteral("user-anna"));

  signaling->emit(CallAcceptedSignal{QStringLiteral("c1"), {QStringLiteral("wss://media"), QStringLiteral("t")},
                                     CallMedia::voice});
  EXPECT_TRUE(phase().is<CallConnecting>());
  ASSERT_EVENTUALLY(engine->count(QStringLiteral("connect wss://media t mic=1 cam=0")) == 1);
  engine->emit(MediaConnected{});
  ASSERT_TRUE(phase().is<CallConnected>());
  ASSERT_TRUE(call()->connectedAt);
  // The fake clock moves 65 seconds while connected, and the elapsed time follows it. After the
  // hang-up the same 65 seconds must still be there for the end screen.
  time.advance(65s);
  EXPECT_EQ(call()->elapsed, 65s);

  controller().hangUp();
  EXPECT_TRUE(hasRequest(QStringLiteral("end c1")));
  EXPECT_EQ(phase(), CallPhase(CallEnded{CallEndReason::hungUp}));
  EXPECT_EQ(call()->elapsed, 65s);
  EXPECT_GE(engine->count(QStringLiteral("disconnect")), 1);
  // The end screen clears itself after 3 seconds; other tests advance by the same time to get back
  // to no call.
  time.advance(3s);
  EXPECT_FALSE(call());
}

TEST_F(CallControllerTest, RingTimeOutsEndTheCallOnEitherSide) {
  placeCall();
  // 35 seconds is the ring limit on both sides. The caller has an id by now, so the call is
  // withdrawn at the server and ends with a reason to show.
  time.advance(35s);
  EXPECT_EQ(phase(), CallPhase(CallEnded{CallEndReason::noAnswer}));
  EXPECT_TRUE(hasRequest(QStringLiteral("cancel c1")));
  time.advance(3s);
  ASSERT_FALSE(call());

  ringHere();
  ASSERT_TRUE(phase().is<CallIncomingRinging>());
  // The outgoing call above has already logged its start and cancel, so the missed call is judged
  // by the number not changing.
  const auto requestsBefore = signaling->requests.size();
  time.advance(35s);
  // Missed here: cleared at once, nothing sent.
  EXPECT_FALSE(call());
  EXPECT_EQ(signaling->requests.size(), requestsBefore);
}

TEST_F(CallControllerTest, ARefusedStartEndsWithItsReason) {
  const std::vector<std::pair<AppFailure, CallEndReason>> cases{
      {AppFailure::validation(QStringLiteral("call"), QStringLiteral("peer_busy")), CallEndReason::busy},
      {AppFailure::validation(QStringLiteral("call"), QStringLiteral("already_in_call")), CallEndReason::inCallElsewhere},
      {AppFailure::validation(QStringLiteral("call"), QStringLiteral("calls_unavailable")),
       CallEndReason::callsUnavailable},
      {AppFailure::forbidden(), CallEndReason::peerUnavailable},
      {AppFailure::network(), CallEndReason::failed},
  };
  // A validation failure is told apart by its reason text, forbidden means that the peer cannot be
  // called, and a network failure falls to the general reason. Dismissing clears the end screen
  // without the 3 seconds, so the next row starts with no call.
  for (const auto& [failure, reason] : cases) {
    signaling->startAnswer = Err{failure};
    placeCall();
    EXPECT_EQ(phase(), CallPhase(CallEnded{reason})) << failure.toString().toStdString();
    controller().dismiss();
    ASSERT_FALSE(call());
  }
}

TEST_F(CallControllerTest, SignalsBeforeTheIdAreQueuedAndAHangUpBeforeItWithdrawsTheNewCall) {
  signaling->holdStart = true;
  auto starting = controller().startCall(CallPeer{QStringLiteral("user-anna"), QStringLiteral("Anna"), {}},
                                         CallMedia::voice);
  ASSERT_EVENTUALLY(phase().is<CallOutgoingRinging>());
  signaling->emit(CallAcceptedSignal{QStringLiteral("other"), {QStringLiteral("wss://x"), QStringLiteral("x")},
                                     CallMedia::voice});
  signaling->emit(CallAcceptedSignal{QStringLiteral("c1"), {QStringLiteral("wss://media"), QStringLiteral("t")},
                                     CallMedia::voice});
  signaling->startGate.add(true);
  EXPECT_TRUE(resultOf(std::move(starting)));
  EXPECT_TRUE(phase().is<CallConnecting>());
  EXPECT_EVENTUALLY(engine->count(QStringLiteral("connect wss://media t mic=1 cam=0")) == 1);
  EXPECT_EQ(engine->count(QStringLiteral("connect wss://x x mic=1 cam=0")), 0);
  controller().hangUp();
  time.advance(3s);

  auto again = controller().startCall(CallPeer{QStringLiteral("user-anna"), QStringLiteral("Anna"), {}},
                                      CallMedia::voice);
  ASSERT_EVENTUALLY(phase().is<CallOutgoingRinging>());
  controller().hangUp();
  // Cancelled before the server answered: cleared at once, no request yet.
  EXPECT_FALSE(call());
  // The earlier call used the same id but was hung up after it was accepted, which logs an end. A
  // cancel in the log can therefore come from the new call alone.
  EXPECT_FALSE(hasRequest(QStringLiteral("cancel c1")));
  // The server learns of the hang-up late: its answer brings the id of a call that no longer
  // exists here, and that id is what the cancel needs.
  signaling->startGate.add(true);
  resultOf(std::move(again));
  EXPECT_EVENTUALLY(hasRequest(QStringLiteral("cancel c1"))) << QStringList(signaling->requests.begin(), signaling->requests.end()).join(", ").toStdString();
}

TEST_F(CallControllerTest, IncomingCallsRingOnceAndASecondOneIsDeclined) {
  ringHere(QStringLiteral("in1"));
  // The same id again is a repeat of the ringing call, not a second caller. Treating it as one
  // would decline the very call that rings, hence the check for an empty log.
  ringHere(QStringLiteral("in1"));
  ASSERT_TRUE(phase().is<CallIncomingRinging>());
  EXPECT_TRUE(signaling->requests.empty());
  ringHere(QStringLiteral("in2"));
  EXPECT_EVENTUALLY(hasRequest(QStringLiteral("decline in2")));
  EXPECT_EQ(call()->id, QStringLiteral("in1"));

  // The caller gives up: missed, cleared at once.
  signaling->emit(CallCancelledSignal{QStringLiteral("in1")});
  EXPECT_FALSE(call());

  // An incoming call replaces an end screen at once.
  connectOutgoing();
  controller().hangUp();
  ASSERT_TRUE(phase().is<CallEnded>());
  // No time has passed since the hang-up, so the end screen's 3 seconds are still running when the
  // new call takes its place.
  ringHere(QStringLiteral("in3"));
  EXPECT_TRUE(phase().is<CallIncomingRinging>());
  EXPECT_EQ(call()->id, QStringLiteral("in3"));
}

TEST_F(CallControllerTest, AcceptingFollowsThePermissions) {
  // Microphone refused: declined at the server, the microphone page stays.
  permissions->mic = CallPermission::blocked;
  ringHere(QStringLiteral("in1"));
  resultOf(controller().accept());
  // A call cannot go on without the microphone, whereas a refused camera below just turns the
  // camera off. The page outlasts the declined call until it is dismissed.
  EXPECT_TRUE(phase().isPreparing(CallPreparation::microphoneDenied));
  EXPECT_EVENTUALLY(hasRequest(QStringLiteral("decline in1")));
  controller().dismiss();

  // Camera refused for a video call: answered with the camera off.
  permissions->mic = CallPermission::granted;
  permissions->cam = CallPermission::blocked;
  ringHere(QStringLiteral("in2"), CallMedia::video);
  resultOf(controller().accept());
  EXPECT_TRUE(hasRequest(QStringLiteral("accept in2")));
  EXPECT_TRUE(phase().is<CallConnecting>());
  EXPECT_FALSE(call()->flags.localCamera);
  EXPECT_EVENTUALLY(engine->count(QStringLiteral("connect wss://media callee mic=1 cam=0")) == 1);

  // Declining a call that rings here clears at once.
  controller().hangUp();
  time.advance(3s);
  ringHere(QStringLiteral("in3"));
  controller().decline();
  EXPECT_FALSE(call());
  EXPECT_EVENTUALLY(hasRequest(QStringLiteral("decline in3")));
}

TEST_F(CallControllerTest, ErrorsWhilePreparingOrAcceptingEndTheCallAsFailed) {
  permissions->throwOnMicrophone = true;
  placeCall();
  EXPECT_EQ(phase(), CallPhase(CallEnded{CallEndReason::failed}));
  EXPECT_FALSE(hasRequest(QStringLiteral("start user-anna")));
  controller().dismiss();

  // The exception comes before the accept request, so the server still has a ringing call and is
  // sent a decline. The failed join further down comes after a successful accept, so there the
  // matching request is an end.
  ringHere(QStringLiteral("in1"));
  resultOf(controller().accept());
  EXPECT_EQ(phase(), CallPhase(CallEnded{CallEndReason::failed}));
  EXPECT_EVENTUALLY(hasRequest(QStringLiteral("decline in1")));
  EXPECT_FALSE(hasRequest(QStringLiteral("accept in1")));

  // A join that fails ends the call at the server.
  permissions->throwOnMicrophone = false;
  engine->failJoin = true;
  ringHere(QStringLiteral("in2"));
  resultOf(controller().accept());
  EXPECT_EVENTUALLY(hasRequest(QStringLiteral("end in2")));
  EXPECT_EQ(phase(), CallPhase(CallEnded{CallEndReason::failed}));
}

TEST_F(CallControllerTest, ARebuildEndsALiveCallAtTheServerInsteadOfDroppingIt) {
  connectOutgoing();
  LogCapture logs;
  // The controller depends on this provider, so invalidating it tears down the controller in
  // mid-call. The request has to go out during that teardown, and the log capture must already be
  // in place.
  container.invalidate(callSignalingRepositoryProvider);
  EXPECT_FALSE(call());
  EXPECT_EVENTUALLY(hasRequest(QStringLiteral("end c1")));
  EXPECT_GE(engine->count(QStringLiteral("disconnect")), 1);
  EXPECT_TRUE(logs.contains(QStringLiteral("talvio.calls"), 900, QStringLiteral("a call was ended because the call services were rebuilt")));
}

TEST_F(CallControllerTest, MediaEventsMoveTheCallAndTheReconnectLimitEndsIt) {
  connectOutgoing();
  time.advance(10s);
  engine->emit(MediaReconnecting{});
  ASSERT_TRUE(phase().is<CallReconnecting>());
  // Time spent reconnecting counts as call time: 10 seconds connected and 20 seconds reconnecting
  // make the 30 checked below.
  time.advance(20s);
  engine->emit(MediaReconnected{});
  ASSERT_TRUE(phase().is<CallConnected>());
  EXPECT_EQ(call()->elapsed, 30s);

  // The peer's camera turns a voice call into a video call.
  engine->emit(RemoteCameraChanged{true});
  EXPECT_EQ(call()->media, CallMedia::video);
  EXPECT_TRUE(call()->flags.remoteCamera);
  EXPECT_TRUE(call()->flags.controlsVisible);
  time.advance(4s);
  EXPECT_FALSE(call()->flags.controlsVisible);

  engine->emit(MicrophoneFailed{});
  // The failure has muted the call, so this toggle unmutes it. Had the failure left the flag
  // alone, the toggle would set it and the next check would fail.
  controller().toggleMute();
  EXPECT_FALSE(call()->flags.muted);

  engine->emit(MediaReconnecting{});
  time.advance(20s);
  // A second notice does not restart the limit.
  engine->emit(MediaReconnecting{});
  // 20 and 10 seconds reach the limit of 30 counted from the first notice. Counted from the second
  // one, just 10 would have passed and the call would still be reconnecting.
  time.advance(10s);
  EXPECT_EQ(phase(), CallPhase(CallEnded{CallEndReason::connectionLost}));
  EXPECT_TRUE(hasRequest(QStringLiteral("end c1")));
}

TEST_F(CallControllerTest, CallsThatCrossAreResolvedToOneThatBothSidesKeep) {
  // The backend took both calls: each side keeps the smaller id. Here the
  // peer's is smaller, so this side answers it and withdraws its own.
  signaling->startAnswer = Ok(QStringLiteral("c2"));
  placeCall();
  // "c1" sorts before "c2", so the controller drops its own call and accepts the peer's without
  // being asked. The call turns from outgoing to incoming, and the join uses the token from the
  // accept answer.
  ringHere(QStringLiteral("c1"));
  EXPECT_EVENTUALLY(hasRequest(QStringLiteral("accept c1")));
  EXPECT_TRUE(hasRequest(QStringLiteral("cancel c2")));
  EXPECT_FALSE(hasRequest(QStringLiteral("decline c1")));
  ASSERT_TRUE(phase().is<CallConnecting>());
  EXPECT_EQ(call()->id, QStringLiteral("c1"));
  EXPECT_EQ(call()->direction, CallDirection::incoming);
  EXPECT_EVENTUALLY(engine->count(QStringLiteral("connect wss://media callee mic=1 cam=0")) == 1);
  controller().hangUp();
  time.advance(3s);
  ASSERT_FALSE(call());

  // This side's id is the smaller: it keeps ringing the peer, who answers it;
  // the peer's own call is neither declined nor shown, and goes when withdrawn.
  signaling->requests.clear();
  signaling->startAnswer = Ok(QStringLiteral("c3"));
  placeCall();
  ringHere(QStringLiteral("c4"));
  EXPECT_TRUE(phase().is<CallOutgoingRinging>());
  EXPECT_EQ(call()->id, QStringLiteral("c3"));
  // Withdrawing the losing call must not touch the one kept, although both are with the same peer;
  // the signal is matched by id.
  signaling->emit(CallCancelledSignal{QStringLiteral("c4")});
  EXPECT_TRUE(phase().is<CallOutgoingRinging>());
  signaling->emit(CallAcceptedSignal{QStringLiteral("c3"), {QStringLiteral("wss://media"), QStringLiteral("t")},
                                     CallMedia::voice});
  EXPECT_TRUE(phase().is<CallConnecting>());
  // Compares the whole log, so a decline or cancel sent for either call would show up here.
  EXPECT_EQ(signaling->requests, std::vector<QString>{QStringLiteral("start user-anna")});
  controller().hangUp();
  time.advance(3s);

  // The backend took the peer's call first and refuses this one: the peer's
  // call rings here meanwhile and is answered, with no untrue end screen.
  signaling->requests.clear();
  signaling->holdStart = true;
  signaling->startAnswer = Err{AppFailure::validation(QStringLiteral("call"), QStringLiteral("already_in_call"))};
  auto starting = controller().startCall(CallPeer{QStringLiteral("user-anna"), QStringLiteral("Anna"), {}},
                                         CallMedia::video);
  ASSERT_EVENTUALLY(phase().is<CallOutgoingRinging>());
  // The own start is still held, so there is no id to compare with. The peer's call is kept aside
  // while the outgoing one goes on ringing, and the refusal released below decides for it.
  ringHere(QStringLiteral("in9"), CallMedia::video);
  EXPECT_TRUE(phase().is<CallOutgoingRinging>());
  signaling->startGate.add(true);
  resultOf(std::move(starting));
  EXPECT_EVENTUALLY(hasRequest(QStringLiteral("accept in9")));
  EXPECT_TRUE(phase().is<CallConnecting>());
  EXPECT_EQ(call()->media, CallMedia::video);
  EXPECT_FALSE(hasRequest(QStringLiteral("decline in9")));
}

TEST_F(CallControllerTest, MediaThatDoesNotConnectOrDropsEndsTheCallAtTheServer) {
  // Accepted, but the media never connects: failed after 30 seconds.
  placeCall();
  signaling->emit(CallAcceptedSignal{QStringLiteral("c1"), {QStringLiteral("wss://media"), QStringLiteral("t")},
                                     CallMedia::voice});
  ASSERT_TRUE(phase().is<CallConnecting>());
  // The limit for connecting is 30 seconds from the accept, so 29 must leave the phase as it is
  // and one more second must end it.
  time.advance(29s);
  EXPECT_TRUE(phase().is<CallConnecting>());
  time.advance(1s);
  EXPECT_EQ(phase(), CallPhase(CallEnded{CallEndReason::failed}));
  EXPECT_EVENTUALLY(hasRequest(QStringLiteral("end c1")));
  // A late connection changes nothing.
  engine->emit(MediaConnected{});
  // The attempt is over and its end was sent to the server, so a late event must not bring the
  // call back to life.
  EXPECT_EQ(phase(), CallPhase(CallEnded{CallEndReason::failed}));
  controller().dismiss();

  // Connected, then the room is left without this side asking: connection lost.
  signaling->requests.clear();
  // This call has the id "c1" again. The log was emptied first, as the end sent for the previous
  // call would otherwise satisfy the check below.
  connectOutgoing();
  engine->emit(MediaDisconnected{});
  EXPECT_EQ(phase(), CallPhase(CallEnded{CallEndReason::connectionLost}));
  EXPECT_EVENTUALLY(hasRequest(QStringLiteral("end c1")));
  time.advance(3s);
  EXPECT_FALSE(call());
  // While it still rings, a disconnected room is no call lost.
  placeCall();
  engine->emit(MediaDisconnected{});
  EXPECT_TRUE(phase().is<CallOutgoingRinging>());
}

TEST_F(CallControllerTest, AMediaClientThatFailsOrIsMissingEndsTheCallWithoutRingingAnyone) {
  connectOutgoing();
  // A failing media client ends the call as failed, unlike a room that is left, which counts as a
  // lost connection.
  engine->emit(MediaFailed{});
  EXPECT_EQ(phase(), CallPhase(CallEnded{CallEndReason::failed}));
  EXPECT_EVENTUALLY(hasRequest(QStringLiteral("end c1")));
  controller().dismiss();

  // Without a media library nobody is rung, and the caller reads why.
  signaling->requests.clear();
  // The devices are checked before the start request, so the empty log shows that the peer was not
  // rung.
  devices->unavailable = true;
  placeCall();
  EXPECT_EQ(phase(), CallPhase(CallEnded{CallEndReason::callsUnavailable}));
  EXPECT_TRUE(signaling->requests.empty());
}

TEST_F(CallControllerTest, AnAcceptRefusedBecauseTheCallChangedClearsItSilently) {
  // A conflict means that the call is no longer this side's to answer, so sending an end could hit
  // a call that goes on elsewhere. A forbidden answer, tried next, does leave an end screen with
  // its reason.
  signaling->acceptAnswer = Err{AppFailure::conflict()};
  ringHere(QStringLiteral("in1"));
  resultOf(controller().accept());
  EXPECT_FALSE(call()) << "no end screen for a call taken elsewhere";
  EXPECT_FALSE(hasRequest(QStringLiteral("end in1")));

  signaling->acceptAnswer = Err{AppFailure::forbidden()};
  ringHere(QStringLiteral("in2"));
  resultOf(controller().accept());
  EXPECT_EQ(phase(), CallPhase(CallEnded{CallEndReason::peerUnavailable}));
}

TEST_F(CallControllerTest, TheCameraFollowsItsControlsItsFailuresAndTheSwitchToVideo) {
  // A voice call becomes a video call with the camera on.
  connectOutgoing();
  ASSERT_EQ(call()->media, CallMedia::voice);
  // True means that the switch was made; it is false when the call is already video or the camera
  // is refused. The flags change with the switch, while the engine's camera command may follow a
  // little later.
  EXPECT_TRUE(resultOf(controller().switchToVideo()));
  EXPECT_EQ(call()->media, CallMedia::video);
  EXPECT_TRUE(call()->flags.localCamera);
  EXPECT_TRUE(call()->flags.controlsVisible);
  EXPECT_EVENTUALLY(engine->count(QStringLiteral("camera 1")) == 1);
  // Once video, there is no switching again, and the camera toggles.
  EXPECT_FALSE(resultOf(controller().switchToVideo()));
  controller().toggleCamera();
  EXPECT_FALSE(call()->flags.localCamera);
  EXPECT_EVENTUALLY(engine->count(QStringLiteral("camera 0")) == 1);
  controller().toggleCamera();
  EXPECT_TRUE(call()->flags.localCamera);
  // A camera that fails is off, and the call goes on.
  engine->emit(CameraFailed{});
  EXPECT_FALSE(call()->flags.localCamera);
  EXPECT_TRUE(phase().is<CallConnected>());
  controller().hangUp();
  time.advance(3s);

  // Refused, or no camera at all: the call stays a voice call.
  permissions->cam = CallPermission::askable;
  // Being askable makes the controller ask, and the scripted answer is a refusal, so the switch
  // fails after the question and not before it.
  permissions->camRequest = CallPermission::blocked;
  connectOutgoing();
  EXPECT_FALSE(resultOf(controller().switchToVideo()));
  EXPECT_EQ(call()->media, CallMedia::voice);
  controller().hangUp();
  time.advance(3s);

  // Switched while it still rings: the preview starts, not the published camera.
  permissions->cam = CallPermission::granted;
  // The toggles above have already logged "camera 1" more than once, so the check compares with
  // the count from before this call.
  const int published = engine->count(QStringLiteral("camera 1"));
  placeCall();
  EXPECT_TRUE(resultOf(controller().switchToVideo()));
  EXPECT_EVENTUALLY(engine->count(QStringLiteral("preview")) == 1);
  EXPECT_EQ(engine->count(QStringLiteral("camera 1")), published);
}

TEST_F(CallControllerTest, CallAgainAndVoiceOnlyDialAfreshUnderANewAttempt) {
  // A busy peer, called again: the same peer and media, and the old end
  // screen's timer cannot clear the new call.
  signaling->startAnswer = Err{AppFailure::validation(QStringLiteral("call"), QStringLiteral("peer_busy"))};
  placeCall(CallMedia::video);
  ASSERT_EQ(phase(), CallPhase(CallEnded{CallEndReason::busy}));
  // A new dial gets a higher attempt number, which sets it apart from the work and timers of the
  // call before it.
  const int before = controller().attempt();
  time.advance(2s);
  signaling->startAnswer = Ok(QStringLiteral("c2"));
  EXPECT_TRUE(resultOf(controller().callAgain()));
  EXPECT_GT(controller().attempt(), before);
  EXPECT_TRUE(phase().is<CallOutgoingRinging>());
  EXPECT_EQ(call()->media, CallMedia::video);
  EXPECT_EQ(call()->peer.id, QStringLiteral("user-anna"));
  // 2 seconds passed before the new call and 2 more pass now, so the old end screen's 3 seconds
  // run out in between. A timer not tied to its attempt would clear the ringing call here.
  time.advance(2s);
  EXPECT_TRUE(phase().is<CallOutgoingRinging>());
  EXPECT_FALSE(resultOf(controller().callAgain())) << "only an ended call is called again";
  controller().hangUp();

  // The camera refused for a video call: the voice-only choice dials a voice call.
  signaling->requests.clear();
  permissions->cam = CallPermission::blocked;
  placeCall(CallMedia::video);
  ASSERT_TRUE(phase().isPreparing(CallPreparation::cameraDenied));
  // The camera is settled before dialling, so the peer is not rung while the choice is open.
  EXPECT_TRUE(signaling->requests.empty());
  resultOf(controller().callWithVoiceOnly());
  EXPECT_TRUE(phase().is<CallOutgoingRinging>());
  EXPECT_EQ(call()->media, CallMedia::voice);
  EXPECT_FALSE(call()->flags.localCamera);
  EXPECT_TRUE(hasRequest(QStringLiteral("start user-anna")));
  controller().hangUp();

  // A video call answered with voice only is a voice call without the camera.
  permissions->cam = CallPermission::granted;
  ringHere(QStringLiteral("in5"), CallMedia::video);
  // The camera is granted again, so the voice call below comes from the argument and not from a
  // missing permission.
  resultOf(controller().accept(/*voiceOnly=*/true));
  EXPECT_TRUE(phase().is<CallConnecting>());
  EXPECT_EQ(call()->media, CallMedia::voice);
  EXPECT_FALSE(call()->flags.localCamera);
  EXPECT_EVENTUALLY(engine->count(QStringLiteral("connect wss://media callee mic=1 cam=0")) == 1);
}

TEST_F(CallControllerTest, AllowingTheMicrophoneAsksOnceAndGoesOnWithTheAnswer) {
  permissions->mic = CallPermission::askable;
  placeCall();
  ASSERT_TRUE(phase().isPreparing(CallPreparation::askMicrophone));
  EXPECT_TRUE(signaling->requests.empty());

  // A service that throws fails the call, and the next call may ask again.
  permissions->throwOnMicRequest = true;
  // The exception must also release the guard against a second question; if it stayed set, the
  // next press would ask nothing and the call would hang on this page.
  resultOf(controller().allowMicrophone());
  EXPECT_EQ(phase(), CallPhase(CallEnded{CallEndReason::failed}));
  controller().dismiss();
  placeCall();
  ASSERT_TRUE(phase().isPreparing(CallPreparation::askMicrophone));

  // One question at a time: a second press while it waits asks nothing.
  permissions->throwOnMicRequest = false;
  permissions->holdMicRequest = true;
  // The request that threw was counted too, so the number starts again from zero here.
  permissions->micRequests = 0;
  auto asking = controller().allowMicrophone();
  // Returns while the first question is still open. If this press waited on the gate as well, the
  // test would stop here, since the gate is opened further down.
  resultOf(controller().allowMicrophone());
  EXPECT_EQ(permissions->micRequests, 1);
  permissions->micGate.add(true);
  resultOf(std::move(asking));
  EXPECT_TRUE(phase().is<CallOutgoingRinging>());
  EXPECT_TRUE(hasRequest(QStringLiteral("start user-anna")));
  controller().hangUp();

  // Refused: the page says so, and nothing is dialled.
  signaling->requests.clear();
  // With the hold left on, the request below would wait for a gate that nobody opens again.
  permissions->holdMicRequest = false;
  permissions->micRequest = CallPermission::blocked;
  placeCall();
  resultOf(controller().allowMicrophone());
  EXPECT_TRUE(phase().isPreparing(CallPreparation::microphoneDenied));
  EXPECT_TRUE(signaling->requests.empty());
}

}  // namespace
}  // namespace talvio
