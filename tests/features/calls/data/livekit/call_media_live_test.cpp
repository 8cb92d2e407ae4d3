// A call between the app's media engine and a scripted peer on LiveKit's own
// Node SDK, through the dev backend's LiveKit stand-in: real sound and
// pictures over loopback, both ends on the same client library.

#include "features/calls/data/livekit/call_media_module.h"
#include "features/calls/data/livekit/livekit_media_engine.h"
#include "support/dev_server.h"
#include "support/event_loop.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/task_result.h"
#include "support/test_paths.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <optional>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// The strongest frequency between 100 and 2000 Hz, in steps of 10 Hz.
double dominantFrequency(const std::vector<std::int16_t>& samples, int sampleRate) {
  double best = 0;
  double bestPower = 0;
  for (double frequency = 100; frequency <= 2000; frequency += 10) {
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / sampleRate);
    double previous = 0;
    double beforePrevious = 0;
    for (const std::int16_t sample : samples) {
      const double current = sample + coefficient * previous - beforePrevious;
      beforePrevious = previous;
      previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    if (power > bestPower) {
      bestPower = power;
      best = frequency;
    }
  }
  return best;
}

// The scripted peer (testing/devserver/peer/peer.js): its reports, one JSON
// object a line, and commands on its input.
class ScriptedPeer {
 public:
  ScriptedPeer(const QString& url, const QString& token, QStringList extra = {}) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SSL_CERT_FILE"), QStringLiteral(TALVIO_CERT_DIR "/ca.pem"));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { read(); });
    process_.start(QStringLiteral("node"), QStringList{QStringLiteral(TALVIO_SOURCE_DIR "/testing/devserver/peer/peer.js"),
                                                      QStringLiteral("--url"), url, QStringLiteral("--token"), token} +
                                               extra);
  }
  ~ScriptedPeer() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
  }

  void command(const nlohmann::json& command) {
    process_.write(QByteArray::fromStdString(command.dump()) + '\n');
  }
  // Reports of `event` so far, optionally only those for which `matches` holds.
  int count(const std::string& event, const std::function<bool(const nlohmann::json&)>& matches = {}) const {
    int found = 0;
    for (const auto& report : reports_) {
      if (report.value("event", "") == event && (!matches || matches(report))) ++found;
    }
    return found;
  }
  std::optional<nlohmann::json> last(const std::string& event) const {
    for (auto it = reports_.rbegin(); it != reports_.rend(); ++it) {
      if (it->value("event", "") == event) return *it;
    }
    return std::nullopt;
  }

 private:
  void read() {
    while (process_.canReadLine()) {
      const QByteArray line = process_.readLine().trimmed();
      const auto report = nlohmann::json::parse(line.toStdString(), nullptr, false);
      if (!report.is_discarded()) reports_.push_back(report);
    }
  }

  QProcess process_;
  std::vector<nlohmann::json> reports_;
};

// Resident memory of this process, in MiB.
double residentMib() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  }
  return 0;
}

// The session's sound server (scripts/with-test-session) gives the default
// microphone a steady tone; 0 without one.
int sessionToneHz() {
  if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) return 0;
  return qEnvironmentVariableIntValue("TALVIO_TEST_TONE_HZ");
}

class CallMediaLiveTest : public DevServerTest {
 protected:
  static void SetUpTestSuite() {
    DevServerTest::SetUpTestSuite();
    CallMediaModule::useTestPatternCamera(true);
  }

  // A token and the room's address for one participant.
  std::pair<QString, QString> access(const QString& identity) {
    const auto answer = server().control("POST", QStringLiteral("/control/livekit/token"),
                                         {{"room", room_.toStdString()}, {"identity", identity.toStdString()}});
    return {QString::fromStdString(answer.at("url").get<std::string>()),
            QString::fromStdString(answer.at("token").get<std::string>())};
  }

  // Whether the stand-in has `identity` in the room now.
  bool inRoom(const QString& identity) {
    const auto state = server().control("GET", QStringLiteral("/control/livekit"));
    for (const auto& room : state.value("rooms", nlohmann::json::array())) {
      if (room.value("name", "") != room_.toStdString()) continue;
      for (const auto& participant : room.value("participants", nlohmann::json::array())) {
        if (participant.value("identity", "") == identity.toStdString()) return true;
      }
    }
    return false;
  }

  void SetUp() override {
    DevServerTest::SetUp();
    subscription_ = engine_.events().listen([this](const MediaEvent& event) { events_.push_back(event); });
    handlesBefore_ = CallMediaModule::client().figures().heldHandles;
  }
  void TearDown() override {
    resultOf(engine_.disconnect(), 20s);
    engine_.dispose();
    // Everything the call took from the library goes back, the microphone's
    // source last, once its queue has run out.
    EXPECT_EVENTUALLY_EQ(CallMediaModule::client().figures().heldHandles, handlesBefore_);
  }

  int seen(const MediaEvent& wanted) const { return static_cast<int>(std::count(events_.begin(), events_.end(), wanted)); }

  QString room_ = QStringLiteral("live-") + QString::number(QDateTime::currentMSecsSinceEpoch());
  LiveKitMediaEngine engine_{std::make_shared<LiveKitAudioDevices>(std::make_shared<CallDevicesChannel>(), true), true};
  std::vector<MediaEvent> events_;
  Subscription subscription_;
  std::int64_t handlesBefore_ = 0;
  // A real room over WebRTC: on a loaded machine a join or the first media
  // take longer than a screen's answer.
  LongerWaits roomWaits_{20s};
};

TEST_F(CallMediaLiveTest, ToneAndPicturesFlowBothWays) {
  const int microphoneHz = sessionToneHz();
  const auto [url, token] = access(QStringLiteral("app"));
  const auto [peerUrl, peerToken] = access(QStringLiteral("peer"));
  // The peer's tone differs from the session's, which the app's microphone sends.
  ScriptedPeer peer(peerUrl, peerToken, {QStringLiteral("--tone"), QStringLiteral("660")});
  LogCapture log;
  // The address as a backend may hand it: https, dialled as wss.
  QString https = url;
  https.replace(QStringLiteral("wss://"), QStringLiteral("https://"));
  resultOf(engine_.connect(https, token, true, true), 30s);
  ASSERT_EVENTUALLY(seen(MediaConnected{}) == 1);
  EXPECT_EVENTUALLY(seen(RemoteCameraChanged{true}) == 1);

  // The peer's pattern arrives here, at the capture size.
  ASSERT_EVENTUALLY(engine_.remoteView().has_value());
  const auto remote = engine_.remoteView()->frames;
  EXPECT_EVENTUALLY(remote->frameCount() >= 10);
  EXPECT_EVENTUALLY_EQ(remote->latest().size(), QSize(512, 288)) << "the scripted peer's picture";
  // Its tone too.
  livekit::Client& client = CallMediaModule::client();
  EXPECT_EVENTUALLY(client.receivedAudio().samples > 48'000u);
  EXPECT_EVENTUALLY_EQ(dominantFrequency(client.receivedAudio().recent, 48'000), 660.0);

  // The app's camera reaches the peer.
  EXPECT_EVENTUALLY(peer.count("video", [](const auto& r) { return r.value("frames", 0) > 5; }) > 0);
  ASSERT_TRUE(engine_.localView(true).has_value());
  EXPECT_GT(engine_.localView(true)->frames->frameCount(), 0u);
  if (microphoneHz > 0) {
    EXPECT_EVENTUALLY(peer.count("audio", [microphoneHz](const auto& r) {
      return std::abs(r.value("frequency", 0.0) - microphoneHz) < 15;
    }) > 0);
  } else if (client.devices().audioInputs == 0) {
    EXPECT_EQ(seen(MicrophoneFailed{}), 1) << "no microphone here: the call goes on muted";
  }
  EXPECT_TRUE(log.nowhereContains(token));
  EXPECT_TRUE(log.nowhereContains(url.section(QLatin1Char(':'), -1)));
}

TEST_F(CallMediaLiveTest, MuteAndCameraReachTheOtherSideAsSignals) {
  const auto [url, token] = access(QStringLiteral("app"));
  const auto [peerUrl, peerToken] = access(QStringLiteral("peer"));
  ScriptedPeer peer(peerUrl, peerToken);
  resultOf(engine_.connect(url, token, true, true), 30s);
  ASSERT_EVENTUALLY(seen(MediaConnected{}) == 1);
  // The camera's track must have reached the peer before it is muted: a track
  // that arrives muted raises no mute on the other side.
  ASSERT_EVENTUALLY(peer.count("track_subscribed", [](const auto& r) { return r.value("kind", "") == "video"; }) >= 1);

  resultOf(engine_.setCameraEnabled(false));
  EXPECT_EVENTUALLY(peer.count("track_muted") >= 1);
  EXPECT_FALSE(engine_.localView(false).has_value());
  resultOf(engine_.setCameraEnabled(true));
  EXPECT_EVENTUALLY(peer.count("track_unmuted") >= 1);

  // The peer's camera mute is the remote camera going away and coming back.
  ASSERT_EVENTUALLY(seen(RemoteCameraChanged{true}) == 1);
  peer.command({{"cmd", "camera_mute"}, {"on", true}});
  EXPECT_EVENTUALLY(seen(RemoteCameraChanged{false}) == 1);
  EXPECT_FALSE(engine_.remoteView().has_value());
  peer.command({{"cmd", "camera_mute"}, {"on", false}});
  EXPECT_EVENTUALLY(seen(RemoteCameraChanged{true}) == 2);
  // The peer hanging up is the peer lost.
  peer.command({{"cmd", "leave"}});
  EXPECT_EVENTUALLY(seen(MediaReconnecting{}) == 1);
}

TEST_F(CallMediaLiveTest, OnlyThePeersCameraAndMicrophoneAreReceived) {
  const auto [url, token] = access(QStringLiteral("app"));
  const auto [peerUrl, peerToken] = access(QStringLiteral("peer"));
  ScriptedPeer peer(peerUrl, peerToken);
  resultOf(engine_.connect(url, token, true, false), 30s);
  ASSERT_EVENTUALLY(seen(MediaConnected{}) == 1);
  ASSERT_EVENTUALLY(engine_.remoteView().has_value());
  livekit::Client& client = CallMediaModule::client();
  EXPECT_EVENTUALLY_EQ(client.figures().remoteTracks, 2);
  // A second camera, a screen share and a second microphone come later.
  peer.command({{"cmd", "publish_extra"}});
  {
    LongerWaits waits(20s);
    ASSERT_EVENTUALLY(peer.count("published_extra") == 1);
  }
  processEventsUntil([] { return false; }, 2s);
  EXPECT_EQ(client.figures().remoteTracks, 2) << "one camera and one microphone of the peer";
  // The peer's camera still comes.
  const auto frames = engine_.remoteView()->frames->frameCount();
  EXPECT_EVENTUALLY(engine_.remoteView()->frames->frameCount() > frames + 5);
}

TEST_F(CallMediaLiveTest, DataAndStreamsOfAParticipantAreDroppedWithWhatTheyHold) {
  const auto [url, token] = access(QStringLiteral("app"));
  const auto [peerUrl, peerToken] = access(QStringLiteral("peer"));
  // Pictures both ways: their large blocks come and go while the data arrives.
  ScriptedPeer peer(peerUrl, peerToken);
  resultOf(engine_.connect(url, token, true, true), 30s);
  ASSERT_EVENTUALLY(seen(MediaConnected{}) == 1);
  livekit::Client& client = CallMediaModule::client();
  ASSERT_EVENTUALLY(client.receivedAudio().samples > 0);
  ASSERT_EVENTUALLY(engine_.remoteView().has_value());
  EXPECT_EVENTUALLY(engine_.remoteView()->frames->frameCount() > 10);
  const livekit::MediaFigures before = client.figures();
  const double residentBefore = residentMib();

  // 36 MB of data packets and 6 MB of text streams that a call never reads:
  // kept, they would be twice what the check below allows (the benchmark
  // sends the full 138 MB).
  peer.command({{"cmd", "flood_data"}, {"count", 600}, {"bytes", 60'000}});
  peer.command({{"cmd", "flood_text"}, {"count", 100}, {"bytes", 60'000}});
  {
    LongerWaits waits(180s);
    ASSERT_EVENTUALLY(peer.count("flooded") == 2);
    EXPECT_EVENTUALLY(client.figures().unreadEvents - before.unreadEvents >= 700u) << "every packet and stream came";
  }
  processEventsUntil([] { return false; }, 2s);
  EXPECT_LT(residentMib() - residentBefore, 20.0) << "MiB kept after 42 MB arrived unread";
  // The call itself goes on.
  const auto heard = client.receivedAudio().samples;
  EXPECT_EVENTUALLY(client.receivedAudio().samples > heard + 48'000);
}

TEST_F(CallMediaLiveTest, SoundKeepsFlowingBothWaysWhileTheUiThreadIsBusy) {
  if (sessionToneHz() == 0) GTEST_SKIP() << "no sound server with a microphone here";
  const auto [url, token] = access(QStringLiteral("app"));
  const auto [peerUrl, peerToken] = access(QStringLiteral("peer"));
  ScriptedPeer peer(peerUrl, peerToken, {QStringLiteral("--no-video"), QStringLiteral("--tone"), QStringLiteral("660")});
  resultOf(engine_.connect(url, token, true, false), 30s);
  ASSERT_EVENTUALLY(seen(MediaConnected{}) == 1);
  livekit::Client& client = CallMediaModule::client();
  std::optional<LongerWaits> waits(std::in_place, 30s);
  // The sound settled both ways: the peer hears whole seconds of the app's tone.
  ASSERT_EVENTUALLY(peer.count("audio", [](const auto& r) { return r.value("blocks", 0) >= 9; }) >= 2);
  ASSERT_EVENTUALLY(client.receivedAudio().samples > 96'000u);
  const livekit::MediaFigures before = client.figures();
  const int reportsBefore = peer.count("audio");

  // Layout, painting or a slow call on the UI thread: 200 ms of every second, for six seconds.
  for (int second = 0; second < 6; ++second) {
    const auto until = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < until) {
    }
    processEventsUntil([] { return false; }, 800ms);
  }
  ASSERT_EVENTUALLY(peer.count("audio") >= reportsBefore + 7);
  waits.reset();

  // A machine as busy as the test machines can stall any thread for a moment
  // now and then; a UI thread that held up the sound stalls it every second.
  const livekit::MediaFigures after = client.figures();
  EXPECT_LE(after.playbackUnderruns - before.playbackUnderruns, 2u) << "gaps in the peer's sound played here";
  EXPECT_LE(after.captureOverruns - before.captureOverruns, 2u) << "microphone sound read late";
  int blocks = 0;
  int quiet = 0;
  int report = 0;
  peer.count("audio", [&](const auto& r) {
    if (report++ >= reportsBefore) {
      blocks += r.value("blocks", 0);
      quiet += r.value("quiet", 0);
    }
    return false;
  });
  EXPECT_GE(blocks, 60);
  EXPECT_LE(quiet, 2) << "of " << blocks << " blocks of 100 ms the peer heard, this many were silent";
}

TEST_F(CallMediaLiveTest, ADroppedSignallingSocketIsReconnectingThenReconnected) {
  const auto [url, token] = access(QStringLiteral("app"));
  const auto [peerUrl, peerToken] = access(QStringLiteral("peer"));
  ScriptedPeer peer(peerUrl, peerToken, {QStringLiteral("--no-video")});
  resultOf(engine_.connect(url, token, true, false), 30s);
  ASSERT_EVENTUALLY(seen(MediaConnected{}) == 1);
  server().control("POST", QStringLiteral("/control/livekit/drop"), {{"identity", "app"}});
  EXPECT_EVENTUALLY(seen(MediaReconnecting{}) == 1);
  EXPECT_EVENTUALLY(seen(MediaReconnected{}) == 1);
  EXPECT_EQ(seen(MediaDisconnected{}), 0);

  // Leaving after the resume is a real leave: the client confirms it (no
  // release by time limit) and the stand-in sees the app go.
  LogCapture log;
  resultOf(engine_.disconnect(), 20s);
  EXPECT_FALSE(log.contains(QStringLiteral("talvio.calls.media"), LogLevel::warning,
                            QStringLiteral("could not leave the room cleanly")));
  EXPECT_EVENTUALLY(!inRoom(QStringLiteral("app")));
}

TEST_F(CallMediaLiveTest, HangingUpDuringTheJoinLeavesTheRoomOnce) {
  const auto [url, token] = access(QStringLiteral("app"));
  auto joining = engine_.connect(url, token, true, false);
  resultOf(engine_.disconnect(), 20s);
  // A join already under way fails as closed; one that had not started yet ends quietly.
  try {
    resultOf(std::move(joining), 30s);
  } catch (const MediaJoinError& error) {
    EXPECT_STREQ(error.what(), "the room was closed while it joined");
  }
  EXPECT_TRUE(events_.empty() || std::all_of(events_.begin(), events_.end(),
                                             [](const MediaEvent& e) { return e.is<AudioRoutesChanged>(); }));
  // Whether the join reached the stand-in or not, nobody stays in the room.
  EXPECT_EVENTUALLY(!inRoom(QStringLiteral("app")));
  const auto state = server().control("GET", QStringLiteral("/control/livekit"));
  int joins = 0;
  for (const auto& connection : state.value("connections", nlohmann::json::array())) {
    if (connection.value("identity", "") == "app" && !connection.value("reconnect", false)) ++joins;
  }
  EXPECT_LE(joins, 1);
}

TEST_F(CallMediaLiveTest, ARoomAddressThatIsNotSecureIsRefused) {
  const auto [url, token] = access(QStringLiteral("app"));
  QString plain = url;
  plain.replace(QStringLiteral("wss://"), QStringLiteral("ws://"));
  EXPECT_THROW(resultOf(engine_.connect(plain, token, true, false)), MediaJoinError);
  EXPECT_FALSE(inRoom(QStringLiteral("app")));
}

}  // namespace
}  // namespace talvio
