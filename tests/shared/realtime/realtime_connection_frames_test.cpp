// Frame handling of the realtime connection for what the real server never
// sends: frames out of order, malformed packets, other namespaces, late frames.

#include "shared/realtime/realtime_test_support.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::Published;
using testing::ScriptedTransport;

const QString kLog = QStringLiteral("talvio.realtime");
// Socket.IO's connect packet with the token as its payload: 4 marks a message, 0 a connect.
const QString kConnectFrame = R"(40{"token":"tok"})";

// Drives the connection by pushing raw frames into a scripted socket and by moving a fake clock,
// then looks at the frames sent, the state, the log and the published events and problems. No
// event loop is needed: effects are visible as soon as push or advance returns.
class RealtimeConnectionFramesTest : public ::testing::Test {
 protected:
  RealtimeConnectionFramesTest() {
    RealtimeConnection::Settings settings;
    settings.clock = &clock_;
    // Takes the shortest delay of the jitter band, so the first reconnect comes after 500 ms.
    settings.random = [] { return 0.0; };
    connection_ = std::make_unique<RealtimeConnection>(testing::fixedHeaders(), transport_,
                                                       QUrl("ws://localhost/socket.io/"), settings);
    published_ = std::make_unique<Published>(*connection_);
  }

  // The newest socket. After a reconnect this is another object, so a test that needs the earlier
  // one keeps its own pointer.
  testing::Wire& wire() { return *transport_->last(); }

  // Started, opened and connected on a scripted socket.
  void connect(const QString& open = QStringLiteral("0{}")) {
    connection_->start("tok");
    wire().push(open);
    // The order is that of the handshake: the open packet makes the connection send its token, and
    // the answer 40 makes it connected. A failed assertion leaves just this helper, and the test
    // goes on.
    ASSERT_EQ(wire().sent, QStringList{kConnectFrame});
    wire().push("40");
    ASSERT_EQ(connection_->state(), RealtimeState::connected);
  }

  bool warned(const QString& text) const { return logs_.contains(kLog, LogLevel::warning, text); }

  FakeClock clock_;
  LogCapture logs_;
  std::shared_ptr<ScriptedTransport> transport_ = std::make_shared<ScriptedTransport>();
  std::unique_ptr<RealtimeConnection> connection_;
  std::unique_ptr<Published> published_;
};

TEST_F(RealtimeConnectionFramesTest, IgnoresWhatItCannotUseAndStaysUp) {
  connection_->start("tok");
  EXPECT_EQ(transport_->lastHeaders, testing::testClientHeaders());
  wire().push("2");
  EXPECT_TRUE(warned("ignored ping before the open packet"));
  EXPECT_TRUE(wire().sent.isEmpty());
  connect();

  struct Case {
    QString frame;
    QString warning;
  };
  // 7 is no Engine.IO type, and a lone 4 is a message with no Socket.IO packet inside. 42 starts
  // an event, whose payload must be an array with a string first; 451- announces a binary event
  // with one attachment.
  const std::vector<Case> cases = {
      {"7", "ignored an unreadable frame"},
      {"", "ignored an unreadable frame"},
      {"4", "ignored an unreadable Socket.IO packet"},
      {"42not json", "ignored an unreadable Socket.IO packet"},
      {"42/admin,[\"typing\",{}]", "ignored event for another namespace"},
      {"451-[\"x\",{\"_placeholder\":true,\"num\":0}]", "ignored a binary binaryEvent"},
      {"42[1,2]", "dropped an event without a name"},
      {"42{\"a\":1}", "dropped an event without a name"},
  };
  for (const auto& c : cases) {
    // Several rows expect the same warning, so an earlier one must not satisfy a later check.
    logs_.clear();
    wire().push(c.frame);
    EXPECT_TRUE(warned(c.warning)) << c.frame.toStdString();
    EXPECT_EQ(connection_->state(), RealtimeState::connected) << c.frame.toStdString();
  }
  // These frames are well formed but ask for nothing. The second open packet must not send the
  // token again and the second connect must not count as a reconnect, as the checks below show.
  wire().push("43[]");
  wire().push("3");
  wire().push("5");
  wire().push("6");
  wire().push("0{}");  // a second open packet
  wire().push("40");   // a second connect
  EXPECT_EQ(connection_->state(), RealtimeState::connected);
  EXPECT_EQ(published_->reconnects, 0);
  EXPECT_TRUE(published_->events.empty());
  EXPECT_EQ(wire().sent, QStringList{kConnectFrame});
}

TEST_F(RealtimeConnectionFramesTest, EventsBeforeTheConnectAreIgnored) {
  connection_->start("tok");
  wire().push("0{}");
  wire().push(R"(42["chat.removed",{"chatId":"c"}])");
  EXPECT_TRUE(warned("ignored an event before the connect"));
  wire().push("40");
  wire().push(R"(42["chat.removed",{"chatId":"c"}])");
  // One event, not two: what came before the connect is dropped, not queued.
  EXPECT_EQ(published_->events, std::vector<RealtimeEvent>{ChatRemovedEvent{"c"}});
}

TEST_F(RealtimeConnectionFramesTest, PingsAreAnsweredAndPostponeTheSilenceDeadline) {
  connect(R"(0{"sid":"s","pingInterval":10000,"pingTimeout":5000})");
  // Interval and timeout add up to a deadline of 15 s. The ping at 14 s moves it to 29 s, so the
  // connection is still up at 28 s and drops one second later.
  clock_.advance(14s);
  wire().push("2");
  EXPECT_EQ(wire().countSent("3"), 1);
  clock_.advance(14s);
  EXPECT_EQ(connection_->state(), RealtimeState::connected);
  clock_.advance(1s);
  EXPECT_EQ(connection_->state(), RealtimeState::disconnected);
  EXPECT_TRUE(warned("dropped: no ping for 15 s"));
  EXPECT_TRUE(wire().closed);
  EXPECT_TRUE(logs_.contains(kLog, LogLevel::info, "reconnecting in 500 ms (attempt 1)"));
}

TEST_F(RealtimeConnectionFramesTest, AnOpenPacketWithoutTimingsWaitsFortyFiveSeconds) {
  connect();
  clock_.advance(44999ms);
  EXPECT_EQ(connection_->state(), RealtimeState::connected);
  clock_.advance(1ms);
  EXPECT_TRUE(warned("dropped: no ping for 45 s"));
}

TEST_F(RealtimeConnectionFramesTest, TheHandshakeTimesOutAndTheCloseFrameDrops) {
  connection_->start("tok");
  wire().push("0{}");
  clock_.advance(15s);
  EXPECT_TRUE(warned("dropped: handshake timed out"));
  EXPECT_EQ(connection_->state(), RealtimeState::disconnected);

  clock_.advance(500ms);  // the reconnect
  ASSERT_EQ(transport_->wires.size(), 2u);
  wire().push("0{}");
  wire().push("40");
  ASSERT_EQ(connection_->state(), RealtimeState::connected);
  EXPECT_EQ(published_->reconnects, 0);  // never connected before
  wire().push("1");
  EXPECT_TRUE(warned("dropped: server closed the transport"));
  EXPECT_EQ(connection_->state(), RealtimeState::disconnected);
}

TEST_F(RealtimeConnectionFramesTest, FramesOfAnEarlierSocketChangeNothing) {
  connection_->start("tok");
  // Kept because wire() moves on to the second socket, and late frames must go into the first.
  const auto first = transport_->last();
  first->push("0{}");
  connection_->start("other");
  ASSERT_EQ(transport_->wires.size(), 2u);
  EXPECT_TRUE(first->closed);
  EXPECT_EQ(first->countSent("41"), 0);  // never connected: no disconnect frame
  first->push("40");
  first->push("42[\"error\",{}]");
  EXPECT_EQ(connection_->state(), RealtimeState::connecting);
  EXPECT_TRUE(published_->problems.empty());
}

TEST_F(RealtimeConnectionFramesTest, ErrorEventsAndRefusalsStopWithTheirDetails) {
  struct Case {
    QString frame;
    RealtimeSessionProblem expected;
  };
  // A code is kept if it is a string and turned into text if it is a number; with another type, a
  // payload that is no object or no payload, it is absent. A refusal gives its message, or the
  // payload itself when that is a plain string.
  const std::vector<Case> cases = {
      {R"(42["error",{"code":"SESSION_INACTIVE"}])", RealtimeSessionError{"SESSION_INACTIVE"}},
      {R"(42["error",{"code":4001}])", RealtimeSessionError{"4001"}},
      {R"(42["error",{"code":true}])", RealtimeSessionError{std::nullopt}},
      {R"(42["error","text"])", RealtimeSessionError{std::nullopt}},
      {R"(42["error"])", RealtimeSessionError{std::nullopt}},
      {R"(44{"message":"bad token","data":{}})", RealtimeConnectRefused{"bad token"}},
      {R"(44"plain reason")", RealtimeConnectRefused{"plain reason"}},
      {R"(44{"message":5})", RealtimeConnectRefused{std::nullopt}},
      {"41", RealtimeServerDisconnect{}},
  };
  for (const auto& c : cases) {
    published_->problems.clear();
    connect();
    wire().push(c.frame);
    EXPECT_EQ(published_->problems, std::vector{c.expected}) << c.frame.toStdString();
    EXPECT_FALSE(connection_->isRunning());
    EXPECT_EQ(connection_->state(), RealtimeState::disconnected);
    // With no timer left, no reconnect is planned, unlike after a drop.
    EXPECT_EQ(clock_.pendingTimers(), 0u);
  }
  // The text forms leave the code and the reason out.
  EXPECT_EQ(RealtimeSessionProblem(RealtimeSessionError{"x"}).toString(), "RealtimeSessionError()");
  EXPECT_EQ(RealtimeSessionProblem(RealtimeConnectRefused{"x"}).toString(), "RealtimeConnectRefused()");
}

TEST_F(RealtimeConnectionFramesTest, SendingFailuresDropTheConnection) {
  connect();
  wire().closed = true;  // the socket now throws on send
  // The exception stays inside: the caller gets false and the connection drops.
  EXPECT_FALSE(connection_->emitTyping("c", true));
  EXPECT_TRUE(warned("could not send (talvio::RealtimeSocketException)"));
  EXPECT_TRUE(warned("dropped: send failed"));
  EXPECT_EQ(connection_->state(), RealtimeState::disconnected);
}

TEST_F(RealtimeConnectionFramesTest, StopAndEmptyTokensHalt) {
  connection_->stop();
  EXPECT_FALSE(logs_.contains(kLog, LogLevel::info, "stopping"));
  connect();
  // An empty token works like stop: since the connection was up, a disconnect frame goes out, and
  // no timer stays behind.
  connection_->start("");
  EXPECT_TRUE(logs_.contains(kLog, LogLevel::info, "stopping"));
  EXPECT_EQ(wire().countSent("41"), 1);
  EXPECT_EQ(connection_->state(), RealtimeState::disconnected);
  EXPECT_EQ(clock_.pendingTimers(), 0u);
}

TEST(RealtimeBackoffTest, DoublesUpToTheCapWithinTheJitterBand) {
  const auto connection = RealtimeBackoff::connection();
  const auto check = RealtimeBackoff::sessionCheck();
  // The middle delay is 1 s doubled per attempt, spread from half to one and a half times: attempt
  // 3 gives 8 s and so 4 to 12. At attempt 5 the middle, 32 s, is cut to 30, hence 15 at the low
  // end, and the upper 45 is cut to 30 again. Attempt 1000 shows that the doubling does not
  // overflow.
  const std::vector<std::tuple<int, double, double>> bands = {{0, 0.5, 1.5}, {1, 1, 3},   {2, 2, 6},   {3, 4, 12},
                                                              {4, 8, 24},    {5, 15, 30}, {9, 15, 30}, {1000, 15, 30}};
  for (const auto& [attempt, low, high] : bands) {
    using Seconds = std::chrono::duration<double>;
    EXPECT_DOUBLE_EQ(Seconds(connection.delayFor(attempt, 0.0)).count(), low) << attempt;
    EXPECT_LE(Seconds(connection.delayFor(attempt, 0.999999)).count(), high) << attempt;
    EXPECT_GT(Seconds(connection.delayFor(attempt, 0.999999)).count(), high - 0.001) << attempt;
    // The session check waits twice as long at the low end: 1 s for the first attempt.
    EXPECT_DOUBLE_EQ(Seconds(check.delayFor(attempt, 0.0)).count(), low * 2) << attempt;
  }
  EXPECT_EQ(connection.delayFor(6, 1.0), std::chrono::seconds(30));  // clamped to the cap
}

}  // namespace
}  // namespace talvio
