// Calls between two signed-in clients over the dev backend: Alex (the demo
// user) with the real LiveKit engine and its test-pattern camera, Anna with
// her media played by the scripted peer on LiveKit's Node SDK. Both run the
// real signalling, controllers and histories.

#include "core/config/config_providers.h"
#include "shared/store/talvio_database_provider.h"
#include "shared/realtime/realtime_providers.h"
#include "shared/realtime/realtime_connection_manager.h"
#include "core/security/secure_store_provider.h"
#include "core/sync/sync_providers.h"
#include "core/utils/reactive/stream_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/keyring.h"
#include "features/calls/application/call_media_providers.h"
#include "features/calls/application/call_providers.h"
#include "features/calls/data/livekit/call_media_module.h"
#include "features/calls/data/livekit/livekit_media_engine.h"
#include "features/chats/application/chat_providers.h"
#include "features/people/application/people_providers.h"
#include "support/dev_server.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/task_result.h"
#include "support/test_paths.h"

#include <QProcess>
#include <csignal>
#include <sys/types.h>
#include "support/event_loop.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// Anna's media: the scripted peer joins the room with the address and token
// her client was handed, and its reports become the engine's events.
class PeerMediaEngine final : public MediaEngine {
 public:
  ~PeerMediaEngine() override { stop(); }
  Stream<MediaEvent> events() const override { return events_.stream(); }
  AudioRoutes audioRoutes() const override { return {AudioRoute::speaker}; }
  QCoro::Task<> connect(QString url, QString token, bool, bool) override {
    stop();
    process_ = std::make_unique<QProcess>();
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SSL_CERT_FILE"), QStringLiteral(TALVIO_CERT_DIR "/ca.pem"));
    environment.remove(QStringLiteral("PULSE_SERVER"));
    process_->setProcessEnvironment(environment);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, [this] { read(); });
    process_->start(QStringLiteral("node"),
                    {QStringLiteral(TALVIO_SOURCE_DIR "/testing/devserver/peer/peer.js"), QStringLiteral("--url"), url,
                     QStringLiteral("--token"), token, QStringLiteral("--tone"), QStringLiteral("660")});
    ++joins;
    co_return;
  }
  QCoro::Task<> disconnect() override {
    stop();
    co_return;
  }
  QCoro::Task<> startPreview(CameraFacing) override { co_return; }
  QCoro::Task<> setMicrophoneEnabled(bool) override { co_return; }
  QCoro::Task<> setCameraEnabled(bool) override { co_return; }
  QCoro::Task<> setCameraFacing(CameraFacing) override { co_return; }
  QCoro::Task<> setAudioRoute(AudioRoute) override { co_return; }
  std::optional<CallVideoView> localView(bool) const override { return std::nullopt; }
  std::optional<CallVideoView> remoteView() const override { return std::nullopt; }
  void dispose() override { stop(); }

  // Reports of `event` so far for which `matches` holds.
  int count(const std::string& event, const std::function<bool(const nlohmann::json&)>& matches = {}) const {
    int found = 0;
    for (const auto& report : reports_) {
      if (report.value("event", "") == event && (!matches || matches(report))) ++found;
    }
    return found;
  }
  bool running() const { return process_ && process_->state() != QProcess::NotRunning; }
  // Stops the peer dead, as a network that goes quiet does, or lets it go on.
  void freeze(bool frozen) {
    if (running()) ::kill(static_cast<pid_t>(process_->processId()), frozen ? SIGSTOP : SIGCONT);
  }
  int joins = 0;

 private:
  void read() {
    while (process_ && process_->canReadLine()) {
      const auto report = nlohmann::json::parse(process_->readLine().trimmed().toStdString(), nullptr, false);
      if (report.is_discarded()) continue;
      reports_.push_back(report);
      if (report.value("event", "") == "connected") events_.add(MediaConnected{});
    }
  }
  void stop() {
    if (!process_) return;
    QObject::disconnect(process_.get(), nullptr, nullptr, nullptr);
    process_->closeWriteChannel();
    if (!process_->waitForFinished(5000)) process_->kill();
    process_->waitForFinished(5000);
    process_.reset();
  }

  std::unique_ptr<QProcess> process_;
  std::vector<nlohmann::json> reports_;
  StreamController<MediaEvent> events_;
};

// One signed-in client: its own keyring entry, store and container.
struct Client {
  Client(DevServer& server, const QString& name, std::vector<Override> overrides) {
    AppConfig config = AppConfig::fromEnvironment();
    config.apiBaseUrl = server.baseUrl();
    overrides.push_back(
        secureStoreProvider.overrideWithValue(std::shared_ptr<SecureStore>(authtest::keyringForThisTest(name))));
    overrides.push_back(appConfigProvider.overrideWithValue(config));
    overrides.push_back(databaseDirectoryProvider.overrideWithValue(databaseDir.path()));
    container = std::make_unique<ProviderContainer>(std::move(overrides));
    // As the app does: the realtime connection and sync run while signed in.
    syncing = container->listen(backgroundSyncProvider, [](const std::monostate&) {}, true);
    watching = container->listen(
        callControllerProvider,
        [this](const std::optional<Call>& call) {
          if (call) phases.push_back(call->phase);
        },
        true);
    history = container->listen(callHistoryProvider, [](const AsyncValue<QList<CallHistoryEntry>>&) {}, true);
  }
  ~Client() {
    history.close();
    watching.close();
    syncing.close();
    container->dispose();
  }
  void signIn(const QString& phone) {
    auto signingIn = container->read(authRepositoryProvider)->signIn(phone, QStringLiteral("talvio-demo"));
    const auto outcome = resultOf(std::move(signingIn), 15s);
    ASSERT_TRUE(outcome.ok()) << outcome.toString().toStdString();
    // The realtime connection, as the signed-in app runs it.
    auto starting = container->read(realtimeConnectionManagerProvider)->start();
    resultOf(std::move(starting), 15s);
  }
  CallController& controller() { return *container->read(callControllerProvider.notifier()); }
  std::optional<Call> call() { return container->read(callControllerProvider); }
  template <typename Phase>
  bool in() {
    const auto now = call();
    return now && now->phase.template is<Phase>();
  }
  bool endedWith(CallEndReason reason) {
    const auto now = call();
    return now && now->phase == CallPhase(CallEnded{reason});
  }
  QList<CallHistoryEntry> entries() {
    const auto value = container->read(callHistoryProvider);
    return value.valueOrNull() ? *value.valueOrNull() : QList<CallHistoryEntry>{};
  }
  bool hasEntry(CallDirection direction, CallResult result) {
    for (const auto& entry : entries()) {
      if (entry.direction == direction && entry.result == result) return true;
    }
    return false;
  }

  // Every phase this side's call went through, in order.
  std::vector<CallPhase> phases;
  bool went(const CallPhase& phase) const { return std::find(phases.begin(), phases.end(), phase) != phases.end(); }

  QTemporaryDir databaseDir;
  std::unique_ptr<ProviderContainer> container;
  ProviderSubscription syncing;
  ProviderSubscription watching;
  ProviderSubscription history;
};

class CallsBetweenTwoClientsTest : public DevServerTest {
 protected:
  static void SetUpTestSuite() {
    DevServerTest::SetUpTestSuite();
    CallMediaModule::useTestPatternCamera(true);
  }

  void SetUp() override {
    DevServerTest::SetUp();
    SKIP_WITHOUT_KEYRING();
    waits_.emplace(30s);
    alex = std::make_unique<Client>(server(), QStringLiteral("alex"),
                                    std::vector<Override>{callTimingsProvider.overrideWithValue(timings)});
    anna = std::make_unique<Client>(
        server(), QStringLiteral("anna"),
        std::vector<Override>{
            callTimingsProvider.overrideWithValue(timings),
            mediaEngineProvider.overrideWith([this](Ref&) -> std::shared_ptr<MediaEngine> { return annaMedia; })});
    alex->signIn(QStringLiteral("012 345 678"));
    anna->signIn(QStringLiteral("012 555 679"));
    ASSERT_TRUE(processEventsUntil([&] { return server().sockets().size() == 2; }, 20s)) << server().sockets().dump();
  }
  void TearDown() override {
    if (alex) resultOf(alex->controller().hangUpAndWait(), 10s);
    anna.reset();
    alex.reset();
  }

  static CallPeer annaPeer() { return {QStringLiteral("user-anna"), QStringLiteral("Anna Keller"), QStringLiteral("chat-anna")}; }
  static CallPeer alexPeer() { return {QStringLiteral("user-demo"), QStringLiteral("Alex Morgan"), QStringLiteral("chat-anna")}; }

  // Alex calls Anna and her client rings.
  void ring(CallMedia media) {
    auto starting = alex->controller().startCall(annaPeer(), media);
    ASSERT_TRUE(resultOf(std::move(starting), 20s));
    ASSERT_TRUE(alex->in<CallOutgoingRinging>()) << alex->call()->toString().toStdString();
    ASSERT_EVENTUALLY(anna->in<CallIncomingRinging>());
    EXPECT_EQ(anna->call()->peer.id, QStringLiteral("user-demo"));
    EXPECT_EQ(anna->call()->peer.chatId, QStringLiteral("chat-anna"));
    EXPECT_EQ(anna->call()->id, alex->call()->id);
  }

  CallTimings timings;
  std::shared_ptr<PeerMediaEngine> annaMedia = std::make_shared<PeerMediaEngine>();
  std::optional<LongerWaits> waits_;
  std::unique_ptr<Client> alex;
  std::unique_ptr<Client> anna;
};

TEST_F(CallsBetweenTwoClientsTest, AVideoCallRingsConnectsCarriesPicturesAndHangsUpWithHistoryOnBothSides) {
  ring(CallMedia::video);
  resultOf(anna->controller().accept(), 20s);
  ASSERT_EVENTUALLY(anna->in<CallConnected>());
  ASSERT_EVENTUALLY(alex->in<CallConnected>());
  // Alex's test pattern reaches Anna's side, and her picture reaches Alex.
  EXPECT_EVENTUALLY(annaMedia->count("video", [](const auto& r) { return r.value("frames", 0) > 5; }) > 0);
  auto video = alex->container->read(callVideoProvider);
  EXPECT_EVENTUALLY(video->remoteView().has_value() && video->remoteView()->frames->frameCount() > 5);
  EXPECT_EVENTUALLY(alex->call()->flags.remoteCamera);

  // The chats and people services built again (a new store, say) leave the call alone.
  for (const auto& client : {alex.get(), anna.get()}) {
    client->container->invalidate(chatRepositoryProvider);
    client->container->invalidate(peopleRepositoryProvider);
    client->container->read(chatRepositoryProvider);
  }
  EXPECT_TRUE(alex->in<CallConnected>());
  EXPECT_TRUE(anna->in<CallConnected>());
  EXPECT_TRUE(annaMedia->running());

  // A third person cannot reach Alex while he talks: the backend says busy.
  std::string refusal;
  try {
    server().control("POST", QStringLiteral("/control/calls/start"),
                     {{"callerId", "user-bruno"}, {"chatId", "chat-bruno"}, {"kind", "VOICE"}});
  } catch (const std::runtime_error& error) {
    refusal = error.what();
  }
  EXPECT_NE(refusal.find("PEER_BUSY"), std::string::npos) << refusal;
  EXPECT_TRUE(alex->in<CallConnected>());

  alex->controller().hangUp();
  EXPECT_TRUE(alex->endedWith(CallEndReason::hungUp));
  ASSERT_EVENTUALLY(!anna->call());
  EXPECT_FALSE(annaMedia->running());
  EXPECT_EVENTUALLY(!alex->call());
  EXPECT_EVENTUALLY(alex->hasEntry(CallDirection::outgoing, CallResult::answered));
  EXPECT_EVENTUALLY(anna->hasEntry(CallDirection::incoming, CallResult::answered));
  EXPECT_EQ(alex->entries().front().name, QStringLiteral("Anna Keller"));
  EXPECT_EQ(anna->entries().front().name, QStringLiteral("Alex Morgan"));
}

TEST_F(CallsBetweenTwoClientsTest, APictureThatStopsIsSeenWithinSecondsAndComesBack) {
  ring(CallMedia::video);
  resultOf(anna->controller().accept(), 20s);
  ASSERT_EVENTUALLY(alex->in<CallConnected>());
  auto video = alex->container->read(callVideoProvider);
  ASSERT_EVENTUALLY(video->remoteView().has_value() && video->remoteView()->frames->frameCount() > 5);
  EXPECT_FALSE(video->remoteStalled());

  // Anna's side goes quiet: long before the room would notice (its ping limit
  // is 15 seconds), the picture counts as stalled; the call is still on.
  annaMedia->freeze(true);
  const auto frozenAt = std::chrono::steady_clock::now();
  const bool seen = processEventsUntil([&] { return video->remoteStalled(); }, 10s);
  const auto after = std::chrono::steady_clock::now() - frozenAt;
  annaMedia->freeze(false);
  ASSERT_TRUE(seen);
  EXPECT_LT(after, 10s);
  EXPECT_TRUE(alex->in<CallConnected>());
  EXPECT_TRUE(alex->call()->flags.remoteCamera) << "a stopped picture is no camera turned off";
  // It comes back on its own.
  ASSERT_EVENTUALLY(!video->remoteStalled());
  EXPECT_TRUE(alex->in<CallConnected>());
}

TEST_F(CallsBetweenTwoClientsTest, ADeclinedCallShowsTheCallerWhyAndBothHistoriesSaySo) {
  ring(CallMedia::voice);
  anna->controller().decline();
  EXPECT_FALSE(anna->call());
  ASSERT_EVENTUALLY(alex->endedWith(CallEndReason::declined));
  EXPECT_EVENTUALLY(!alex->call());
  EXPECT_EVENTUALLY(alex->hasEntry(CallDirection::outgoing, CallResult::declined));
  EXPECT_EVENTUALLY(anna->hasEntry(CallDirection::incoming, CallResult::declined));
}

TEST_F(CallsBetweenTwoClientsTest, ACallerWhoGivesUpLeavesAMissedCallAndNoAnswerTimesOut) {
  ring(CallMedia::voice);
  alex->controller().hangUp();
  EXPECT_FALSE(alex->call());
  ASSERT_EVENTUALLY(!anna->call());
  EXPECT_EVENTUALLY(anna->hasEntry(CallDirection::incoming, CallResult::missed));
  EXPECT_EVENTUALLY(alex->hasEntry(CallDirection::outgoing, CallResult::missed));
  EXPECT_EVENTUALLY(anna->container->read(missedCallCountProvider).valueOrNull() &&
                    *anna->container->read(missedCallCountProvider).valueOrNull() == 1);

  // Nobody answers: Alex's ring limit (shortened here) ends it as no answer.
  alex.reset();
  anna.reset();
  timings.ringTimeout = 3s;
  alex = std::make_unique<Client>(server(), QStringLiteral("alex"),
                                  std::vector<Override>{callTimingsProvider.overrideWithValue(timings)});
  anna = std::make_unique<Client>(
      server(), QStringLiteral("anna"),
      std::vector<Override>{mediaEngineProvider.overrideWith([this](Ref&) -> std::shared_ptr<MediaEngine> {
        return annaMedia;
      })});
  alex->signIn(QStringLiteral("012 345 678"));
  anna->signIn(QStringLiteral("012 555 679"));
  ASSERT_TRUE(processEventsUntil([&] { return server().sockets().size() == 2; }, 20s)) << server().sockets().dump();
  ring(CallMedia::voice);
  ASSERT_EVENTUALLY(alex->endedWith(CallEndReason::noAnswer));
  EXPECT_EVENTUALLY(!anna->call());
  EXPECT_EVENTUALLY(anna->hasEntry(CallDirection::incoming, CallResult::missed));
}

TEST_F(CallsBetweenTwoClientsTest, ABusyPeerEndsTheCallAsBusyWithABusyEntry) {
  server().script({.method = QStringLiteral("POST"),
                   .path = QStringLiteral("/api/v1/mobile/chats/chat-anna/calls"),
                   .status = 409,
                   .body = nlohmann::json{{"statusCode", 409}, {"code", "PEER_BUSY"}, {"message", "This person is in another call"}}});
  auto starting = alex->controller().startCall(annaPeer(), CallMedia::voice);
  ASSERT_TRUE(resultOf(std::move(starting), 20s));
  EXPECT_TRUE(alex->endedWith(CallEndReason::busy));
  EXPECT_EVENTUALLY(alex->entries().size() == 1 && alex->entries().front().id.startsWith(QStringLiteral("busy-")));
  EXPECT_FALSE(anna->call());
}

TEST_F(CallsBetweenTwoClientsTest, CallEventsForAnotherChatOrPersonAreDroppedAndLogged) {
  LogCapture log;
  auto callObject = [](const char* id, const char* chat, const char* callee, const char* status) {
    return nlohmann::json{{"call",
                           {{"id", id},
                            {"chatId", chat},
                            {"callerId", "user-demo"},
                            {"calleeId", callee},
                            {"kind", "VOICE"},
                            {"status", status},
                            {"createdAt", "2026-05-01T10:00:00"}}}};
  };
  const QString dropped = QStringLiteral("a call event for another chat or person was dropped");
  // A ringing call whose chat is a group, not the direct chat with the caller.
  server().emit(QStringLiteral("call.incoming"), callObject("call-group", "chat-design", "user-anna", "RINGING"),
                QStringLiteral("user-anna"));
  ASSERT_EVENTUALLY(log.contains(QStringLiteral("talvio.calls.api"), 900, dropped));
  EXPECT_FALSE(anna->call());

  // A real call, then an object for it that names another callee: Anna keeps ringing.
  ring(CallMedia::voice);
  const std::string id = anna->call()->id->toStdString();
  server().emit(QStringLiteral("call.ended"), callObject(id.c_str(), "chat-anna", "user-bruno", "ENDED"),
                QStringLiteral("user-anna"));
  EXPECT_EVENTUALLY(log.matching(QStringLiteral("talvio.calls.api"), 900, dropped).size() >= 2);
  EXPECT_TRUE(anna->in<CallIncomingRinging>());
}

TEST_F(CallsBetweenTwoClientsTest, TwoPeopleWhoCallEachOtherAtOnceEndUpInOneCall) {
  // Either may reach the backend first; both orders are tried.
  for (const bool alexFirst : {true, false}) {
    alex->phases.clear();
    anna->phases.clear();
    std::optional<QCoro::Task<bool>> fromAlex;
    std::optional<QCoro::Task<bool>> fromAnna;
    if (alexFirst) fromAlex.emplace(alex->controller().startCall(annaPeer(), CallMedia::voice));
    fromAnna.emplace(anna->controller().startCall(alexPeer(), CallMedia::voice));
    if (!alexFirst) fromAlex.emplace(alex->controller().startCall(annaPeer(), CallMedia::voice));
    EXPECT_TRUE(resultOf(std::move(*fromAlex), 20s));
    EXPECT_TRUE(resultOf(std::move(*fromAnna), 20s));
    ASSERT_EVENTUALLY(alex->in<CallConnected>() && anna->in<CallConnected>())
        << (alex->call() ? alex->call()->toString().toStdString() : "Alex: no call") << " / "
        << (anna->call() ? anna->call()->toString().toStdString() : "Anna: no call");
    EXPECT_EQ(alex->call()->id, anna->call()->id);
    // Nobody was told anything untrue on the way.
    for (const auto& side : {alex.get(), anna.get()}) {
      for (const CallPhase& phase : side->phases) EXPECT_FALSE(phase.is<CallEnded>()) << phase.toString().toStdString();
    }
    // The backend holds one live call, the one both are in.
    int live = 0;
    for (const auto& call : server().control("GET", QStringLiteral("/control/calls"))) {
      if (call.value("status", "") != "ENDED") ++live;
    }
    EXPECT_EQ(live, 1);

    alex->controller().hangUp();
    ASSERT_EVENTUALLY(!anna->call());
    ASSERT_EVENTUALLY(!alex->call());
    ASSERT_EVENTUALLY(!annaMedia->running());
  }
}

TEST_F(CallsBetweenTwoClientsTest, ADroppedMediaConnectionReconnectsAndTheCallGoesOn) {
  ring(CallMedia::voice);
  resultOf(anna->controller().accept(), 20s);
  ASSERT_EVENTUALLY(alex->in<CallConnected>());
  alex->phases.clear();
  server().control("POST", QStringLiteral("/control/livekit/drop"), {{"identity", "user-demo"}});
  // The drop is noticed and the call comes back: reconnecting, then connected again.
  ASSERT_EVENTUALLY(alex->went(CallReconnecting{}));
  ASSERT_EVENTUALLY(alex->in<CallConnected>());
  const auto reconnecting = std::find(alex->phases.begin(), alex->phases.end(), CallPhase(CallReconnecting{}));
  EXPECT_NE(std::find(reconnecting, alex->phases.end(), CallPhase(CallConnected{})), alex->phases.end());
  EXPECT_EVENTUALLY(anna->in<CallConnected>());
  alex->controller().hangUp();
  EXPECT_EVENTUALLY(!anna->call());
}

// A lost link that the room cannot resume ends in a full rejoin, which
// announces the peer's tracks again while the room still reconnects.
TEST_F(CallsBetweenTwoClientsTest, ARoomRejoinedAfterALostLinkBringsThePeersPictureBack) {
  ring(CallMedia::video);
  resultOf(anna->controller().accept(), 20s);
  ASSERT_EVENTUALLY(alex->in<CallConnected>());
  auto video = alex->container->read(callVideoProvider);
  ASSERT_EVENTUALLY(video->remoteView().has_value() && video->remoteView()->frames->frameCount() > 5);

  // The media server turns every connection away, so the resume fails and the
  // room has to join afresh once it lets connections in again.
  server().control("POST", QStringLiteral("/control/livekit/settings"), {{"refuse", 503}});
  server().control("POST", QStringLiteral("/control/livekit/drop"), {{"identity", "user-demo"}});
  const auto refusedFreshJoin = [&] {
    const auto media = server().control("GET", QStringLiteral("/control/livekit"));
    for (const auto& attempt : media.at("connections")) {
      if (attempt.value("identity", "") == "user-demo" && !attempt.value("accepted", true) &&
          !attempt.value("reconnect", true)) {
        return true;
      }
    }
    return false;
  };
  ASSERT_EVENTUALLY(refusedFreshJoin());
  server().control("POST", QStringLiteral("/control/livekit/settings"), {{"refuse", false}});

  ASSERT_EVENTUALLY(alex->in<CallConnected>());
  // New frames arrive, on the track the room held or on one it received again.
  // The count as it stands now: the track may already be the one received again.
  const auto before = video->remoteView();
  const std::uint64_t countBefore = before ? before->frames->frameCount() : 0;
  const auto framesFlow = [&] {
    const auto now = video->remoteView();
    if (!now) return false;
    const std::uint64_t from = before && before->frames == now->frames ? countBefore : 0;
    return now->frames->frameCount() > from + 5;
  };
  EXPECT_EVENTUALLY(framesFlow());
  EXPECT_EVENTUALLY(!video->remoteStalled());
  EXPECT_TRUE(alex->call()->flags.remoteCamera);
}

}  // namespace
}  // namespace talvio
