// The realtime connection against the real Socket.IO server of the dev backend.
// Connection timers run on a fake clock (advanced by the tests), except in the
// ping suite, where the server's short ping timings meet the real clock.

#include "shared/realtime/realtime_test_support.h"

#include "support/dev_server.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::Published;
using testing::RecordingTransport;

// Every log check passes this category, so lines logged under another category don't satisfy
// waitForLog.
const QString kLog = QStringLiteral("talvio.realtime");

// Base fixture of both suites. It drives a real socket with two separate notions of time: network
// replies arrive while waitFor runs the event loop, and back-off timers move only when a test
// calls clock_.advance. A typical test therefore waits for a state or a log line first and
// advances the clock second.
class RealtimeConnectionTest : public DevServerTest {
 protected:
  // An empty url means the dev server's socket address, and a null clock means the fixture's fake
  // clock. All connections made here share transport_, so its frame counts add up over every
  // connection of a test.
  std::unique_ptr<RealtimeConnection> makeConnection(QUrl url = {}, Clock* clock = nullptr) {
    RealtimeConnection::Settings settings;
    settings.clock = clock ? clock : &clock_;
    // A constant random value makes the back-off delays repeatable; the tests match them to the
    // millisecond.
    settings.random = [] { return 0.5; };
    return std::make_unique<RealtimeConnection>(testing::deviceHeaders(), transport_,
                                                url.isEmpty() ? server().socketUrl() : url, settings);
  }

  // The 10 s limit bounds how long a test hangs when the condition never comes true. The result is
  // false then, so callers wrap it in ASSERT_TRUE or EXPECT_TRUE.
  static bool waitFor(const std::function<bool()>& done) { return processEventsUntil(done, 10s); }

  bool waitForState(const RealtimeConnection& connection, RealtimeState state) {
    return waitFor([&] { return connection.state() == state; });
  }

  // Accepts the text at info or warning level. Captured lines stay until logs_.clear(), so a line
  // from an earlier step satisfies the wait at once; clear the capture before waiting for a text
  // that was already logged.
  bool waitForLog(const QString& text) {
    return waitFor(
        [&] { return logs_.contains(kLog, LogLevel::info, text) || logs_.contains(kLog, LogLevel::warning, text); });
  }

  QString session(const QString& userId = QStringLiteral("user-demo")) { return server().createSession(userId); }

  // Connections hold a raw pointer to this clock. They are locals of the test body, which are
  // destroyed before the fixture's members, so the pointer stays valid for their whole life.
  FakeClock clock_;
  LogCapture logs_;
  // Shared with the connections, so the test can still count frames and opened wires after a
  // connection stops.
  std::shared_ptr<RecordingTransport> transport_ = std::make_shared<RecordingTransport>();
};

TEST_F(RealtimeConnectionTest, ConnectsWithTheTokenAndTheClientHeaders) {
  const QString token = session();
  auto connection = makeConnection();
  // The recorder is attached before start(), which is why the expected state list below begins
  // with disconnected.
  Published published(*connection);
  connection->start(token);
  ASSERT_TRUE(waitForState(*connection, RealtimeState::connected));

  const auto handshakes = server().handshakes();
  ASSERT_EQ(handshakes.size(), 1u);
  EXPECT_TRUE(handshakes[0]["accepted"].get<bool>());
  EXPECT_EQ(handshakes[0]["userId"], "user-demo");
  EXPECT_EQ(handshakes[0]["query"]["EIO"], "4");
  EXPECT_EQ(handshakes[0]["query"]["transport"], "websocket");
  const auto& headers = handshakes[0]["headers"];
  EXPECT_EQ(headers["user-agent"], "Talvio/0.1.0 (Debian 12)");
  EXPECT_EQ(headers["x-device-id"], "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(headers["x-device-name"], "Linux PC");
  EXPECT_EQ(headers["x-platform"], "linux");
  // In the Socket.IO framing, 4 is an Engine.IO message and 0 a namespace connect, so the token
  // travels in the body of the "40" frame. It must be sent exactly once.
  EXPECT_EQ(transport_->countSent("40" + QString::fromStdString(json{{"token", token.toStdString()}}.dump())), 1);

  EXPECT_EQ(published.states,
            (std::vector{RealtimeState::disconnected, RealtimeState::connecting, RealtimeState::connected}));
  // The first connect is not a reconnect; the counter rises only when a connection comes back.
  EXPECT_EQ(published.reconnects, 0);
  EXPECT_EQ(connection->toString(), "RealtimeConnection(connected)");
  // The token is a credential and must not reach any captured log line.
  EXPECT_TRUE(logs_.nowhereContains(token));

  // stop() sends the namespace disconnect, "41", and changes the state before it returns, so both
  // are checked without waiting. The server learns of it over the network, so its socket list
  // needs a wait.
  connection->stop();
  EXPECT_EQ(transport_->countSent("41"), 1);
  EXPECT_EQ(connection->state(), RealtimeState::disconnected);
  EXPECT_TRUE(waitFor([&] { return server().sockets().empty(); }));
}

// A refused connect ends the session instead of starting the back-off: the connection reports the
// server's own message, stops running and leaves retrying to its owner.
TEST_F(RealtimeConnectionTest, ARefusedConnectStopsWithTheServersMessage) {
  struct Case {
    const char* name;
    bool refuse;
    QString token;
    QString message;
  };
  // The first case has a valid token and is refused by the switch. The second turns the switch
  // off, so the refusal comes from the token check.
  const std::vector<Case> cases = {
      {"refusal switched on", true, session(), "not now"},
      {"unknown token", false, "not-a-session", "unauthorized"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set on each pass, because the server outlives the connection; the second pass must undo the
    // refusal of the first.
    server().refuseSockets(c.refuse, c.message);
    auto connection = makeConnection();
    Published published(*connection);
    connection->start(c.token);
    ASSERT_TRUE(waitFor([&] { return !published.problems.empty(); }));
    EXPECT_EQ(published.problems[0], RealtimeSessionProblem(RealtimeConnectRefused{c.message}));
    EXPECT_EQ(connection->state(), RealtimeState::disconnected);
    EXPECT_FALSE(connection->isRunning());
    EXPECT_EQ(clock_.pendingTimers(), 0u);  // nothing scheduled: no reconnect
    EXPECT_TRUE(logs_.contains(kLog, LogLevel::warning, "session problem: connect refused; stopped"));
  }
}

TEST_F(RealtimeConnectionTest, AServerDisconnectAndARevokedSessionAreSessionProblems) {
  struct Case {
    const char* name;
    // Runs once the connection is up. It gets the token because revoking has to name the session,
    // while the namespace disconnect ignores it.
    std::function<void(const QString& token)> act;
    RealtimeSessionProblem expected;
  };
  // dropSockets(false) makes the server leave the namespace, which is a session problem;
  // dropSockets(true), used in the back-off tests, loses the socket and leads to a reconnect.
  const std::vector<Case> cases = {
      {"namespace disconnect", [](const QString&) { server().dropSockets(false); }, RealtimeServerDisconnect{}},
      {"session revoked",
       [](const QString& token) {
         server().control("POST", "/control/sessions/revoke", {{"token", token.toStdString()}});
       },
       RealtimeSessionError{QStringLiteral("session_revoked")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own session, since the revoked token can't be used again.
    const QString token = session();
    auto connection = makeConnection();
    Published published(*connection);
    connection->start(token);
    ASSERT_TRUE(waitForState(*connection, RealtimeState::connected));
    c.act(token);
    ASSERT_TRUE(waitFor([&] { return !published.problems.empty(); }));
    // Comparing the whole list also proves that the problem is reported once, not again when the
    // socket closes after it.
    EXPECT_EQ(published.problems, std::vector{c.expected});
    EXPECT_EQ(connection->state(), RealtimeState::disconnected);
    EXPECT_FALSE(connection->isRunning());
    EXPECT_EQ(clock_.pendingTimers(), 0u);
  }
}

TEST_F(RealtimeConnectionTest, ReconnectsWithBackOffAfterTheSocketDrops) {
  auto connection = makeConnection();
  Published published(*connection);
  connection->start(session());
  ASSERT_TRUE(waitForState(*connection, RealtimeState::connected));

  // A lost socket says nothing against the session, so the connection keeps its token and
  // schedules a retry; no problem is published.
  server().dropSockets(true);
  ASSERT_TRUE(waitForLog("reconnecting in 1000 ms (attempt 1)"));
  EXPECT_EQ(connection->state(), RealtimeState::disconnected);
  EXPECT_TRUE(logs_.contains(kLog, LogLevel::warning, "dropped: socket"));

  // Stopping 1 ms short and then adding it pins the delay to exactly 1000 ms: an early timer would
  // already have left the disconnected state.
  clock_.advance(999ms);
  EXPECT_EQ(connection->state(), RealtimeState::disconnected);
  clock_.advance(1ms);
  ASSERT_TRUE(waitForState(*connection, RealtimeState::connected));
  EXPECT_EQ(published.reconnects, 1);
  EXPECT_EQ(server().handshakes().size(), 2u);
  EXPECT_TRUE(published.problems.empty());
}

// The attempt counter survives a successful reconnect until the connection has held for 10 s.
// Without that rule, a server that accepts and soon drops would be retried at the shortest delay
// forever.
TEST_F(RealtimeConnectionTest, OnlyAConnectionThatHeldForTheStableTimeResetsTheBackOff) {
  auto connection = makeConnection();
  connection->start(session());
  ASSERT_TRUE(waitForState(*connection, RealtimeState::connected));

  server().dropSockets(true);
  ASSERT_TRUE(waitForLog("reconnecting in 1000 ms (attempt 1)"));
  clock_.advance(1s);
  ASSERT_TRUE(waitForState(*connection, RealtimeState::connected));
  // 9 s is below the stable time, so the next drop continues the count: attempt 2, with the delay
  // doubled to 2000 ms.
  clock_.advance(9s);
  server().dropSockets(true);
  ASSERT_TRUE(waitForLog("reconnecting in 2000 ms (attempt 2)"));
  clock_.advance(2s);
  ASSERT_TRUE(waitForState(*connection, RealtimeState::connected));
  // Now the connection reaches the full 10 s, and the next drop starts again at attempt 1 and 1000
  // ms.
  clock_.advance(10s);
  // The first drop logged the same "attempt 1" line; without clearing, the wait below would pass
  // on that old line.
  logs_.clear();
  server().dropSockets(true);
  ASSERT_TRUE(waitForLog("reconnecting in 1000 ms (attempt 1)"));
}

TEST_F(RealtimeConnectionTest, FailedAttemptsBackOffUpToTheCap) {
  // Listening without a port number lets the system pick a free one. Closing the probe then leaves
  // a local port where nobody listens, so each attempt fails quickly without outside network.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 closedPort = probe.serverPort();
  probe.close();
  auto connection =
      makeConnection(QUrl(QStringLiteral("ws://127.0.0.1:%1/socket.io/?EIO=4&transport=websocket").arg(closedPort)));
  connection->start(session());

  // The delay doubles from 1000 ms to 16000 ms; the next doubling would give 32000 and is capped
  // at 30000. The cap limits the delay, not the number of attempts.
  const std::vector<int> delays = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
  for (std::size_t i = 0; i < delays.size(); ++i) {
    // The attempt number makes each line unique, so the two 30000 ms entries can't be satisfied by
    // the same log line.
    const auto line = QStringLiteral("reconnecting in %1 ms (attempt %2)").arg(delays[i]).arg(i + 1);
    ASSERT_TRUE(waitForLog(line)) << line.toStdString();
    // Fires the retry timer that was just logged. The attempt it starts fails through the event
    // loop, inside the next waitForLog.
    clock_.advance(std::chrono::milliseconds(delays[i]));
  }
  EXPECT_TRUE(logs_.contains(kLog, LogLevel::warning, "dropped: could not connect (talvio::RealtimeSocketException)"));
  // The last advance has already started another attempt, so stop() must end that one as well and
  // leave no timer behind.
  connection->stop();
  EXPECT_EQ(clock_.pendingTimers(), 0u);
}

TEST_F(RealtimeConnectionTest, AnotherTokenLeavesTheNamespaceAndConnectsAfresh) {
  const QString first = session();
  auto connection = makeConnection();
  Published published(*connection);
  connection->start(first);
  ASSERT_TRUE(waitForState(*connection, RealtimeState::connected));

  // Starting with the token already in use does nothing: no disconnect frame is sent and no second
  // wire is opened.
  connection->start(first);
  EXPECT_EQ(connection->state(), RealtimeState::connected);
  EXPECT_EQ(transport_->countSent("41"), 0);
  EXPECT_EQ(transport_->wires.size(), 1u);

  // A different token can't be swapped into a live namespace, so the old one is left with "41"
  // before a new connection is made.
  connection->start(session(QStringLiteral("user-anna")));
  EXPECT_EQ(transport_->countSent("41"), 1);
  EXPECT_TRUE(logs_.contains(kLog, LogLevel::info, "restarting with another session"));
  ASSERT_TRUE(waitForState(*connection, RealtimeState::connected));
  // The switch counts as a reconnect for listeners, although no socket was lost.
  EXPECT_EQ(published.reconnects, 1);
  // The old socket may still be closing on the server when the new one is up, so wait until one is
  // left before reading its user.
  ASSERT_TRUE(waitFor([&] { return server().sockets().size() == 1; }));
  EXPECT_EQ(server().sockets()[0]["userId"], "user-anna");
}

TEST_F(RealtimeConnectionTest, TypingGoesToTheOtherMemberOfTheChat) {
  auto alex = makeConnection();
  auto anna = makeConnection();
  Published heard(*anna);
  // emitTyping returns false unless the connection is up. Nothing is queued for later: the server
  // sees a single typing event at the end, from the one call that returned true.
  EXPECT_FALSE(alex->emitTyping("chat-anna", true));  // not connected yet
  alex->start(session());
  EXPECT_FALSE(alex->emitTyping("chat-anna", true));  // connecting
  anna->start(session(QStringLiteral("user-anna")));
  ASSERT_TRUE(waitForState(*alex, RealtimeState::connected));
  ASSERT_TRUE(waitForState(*anna, RealtimeState::connected));

  EXPECT_TRUE(alex->emitTyping("chat-anna", true));
  ASSERT_TRUE(waitFor([&] { return !heard.events.empty(); }));
  // The sender's payload holds only chatId and isTyping. The user id heard by the other member is
  // added by the server from the sender's session.
  EXPECT_EQ(heard.events[0], RealtimeEvent(TypingEvent{"chat-anna", "user-demo", true}));
  const auto sent = server().clientEvents();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["event"], "typing");
  EXPECT_EQ(sent[0]["payload"], (json{{"chatId", "chat-anna"}, {"isTyping", true}}));
}

// Runs events through the real socket and the parser together. Two of the 20 cases are malformed,
// so 18 events must arrive, in the order sent, and the connection must survive the bad ones.
TEST_F(RealtimeConnectionTest, ServerEventsArriveTypedAndMalformedOnesAreDropped) {
  auto connection = makeConnection();
  Published published(*connection);
  connection->start(session());
  ASSERT_TRUE(waitForState(*connection, RealtimeState::connected));

  const json policy = {{"requirePin", true}, {"rules", {1, 2}}};
  const json message = {{"id", "m1"}, {"chatId", "chat-anna"}, {"type", "text"}, {"text", "hi"}, {"seq", 12}};
  const json chat = {{"id", "chat-new"}, {"type", "group"}, {"title", "New"}, {"membersCount", 3}};
  const json call = {{"id", "k1"},
                     {"chatId", "chat-anna"},
                     {"callerId", "user-anna"},
                     {"calleeId", "user-demo"},
                     {"status", "RINGING"}};
  struct Case {
    const char* name;
    json payload;
    // Empty when the event must be dropped; such a case adds nothing to the expected list.
    std::optional<RealtimeEvent> expected;
  };
  // An offset time is expected in UTC: 10:00 at +02:00 becomes 08:00. A boolean sent as the string
  // "true" is malformed, and so is a message without chatId. Settings flags that are absent take
  // their defaults.
  const std::vector<Case> cases = {
      {"message.deleted", {{"chatId", "c"}, {"messageId", "m"}, {"seq", 4}}, MessageDeletedEvent{"c", "m", 4}},
      {"message.reactions",
       {{"chatId", "c"}, {"messageId", "m"}, {"reactions", {{{"emoji", "👍"}, {"count", 2}}}}, {"userId", "u"}},
       MessageReactionsEvent{"c", "m", {{"👍", 2}}, "u", std::nullopt, std::nullopt}},
      {"chat.read", {{"chatId", "c"}, {"userId", "u"}, {"seq", 9}, {"unreadCount", 0}}, ChatReadEvent{"c", "u", 9, 0}},
      {"chat.removed", {{"chatId", "c"}}, ChatRemovedEvent{"c"}},
      {"chat.pins", {{"chatId", "c"}, {"pins", json::array()}}, ChatPinsEvent{"c", {}, std::nullopt}},
      {"typing", {{"chatId", "c"}, {"userId", "u"}, {"isTyping", "true"}}, std::nullopt},
      {"presence",
       {{"userId", "u"}, {"isOnline", false}, {"lastSeenAt", "2024-05-01T10:00:00+02:00"}},
       PresenceEvent{"u", false, QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC)}},
      {"policy.updated", policy, PolicyUpdatedEvent{std::make_shared<const json>(policy)}},
      {"something.new", {{"x", 1}}, UnknownRealtimeEvent{"something.new"}},
      {"message.new", {{"message", message}}, MessageNewEvent{MessageResponseDto::fromJson(Json(message))}},
      {"message.updated", {{"message", message}}, MessageUpdatedEvent{MessageResponseDto::fromJson(Json(message))}},
      {"message.new", {{"message", {{"id", "m2"}}}}, std::nullopt},
      {"chat.added", {{"chat", chat}}, ChatAddedEvent{ChatDetailDto::fromJson(Json(chat))}},
      {"chat.updated", {{"chat", chat}}, ChatUpdatedEvent{ChatDetailDto::fromJson(Json(chat))}},
      {"chat.settings",
       {{"chatId", "c"}, {"settings", {{"archived", true}}}},
       ChatSettingsEvent{"c", {false, {}, false, true}}},
      {"stickers.changed", {{"scope", "sets"}}, StickersChangedEvent{StickerScope::sets}},
      {"call.incoming", {{"call", call}}, CallRealtimeEvent{"call.incoming", CallDto::fromJson(Json(call))}},
      {"call.accepted", {{"call", call}}, CallRealtimeEvent{"call.accepted", CallDto::fromJson(Json(call))}},
      {"call.declined", {{"call", call}}, CallRealtimeEvent{"call.declined", CallDto::fromJson(Json(call))}},
      {"call.ended", {{"call", call}}, CallRealtimeEvent{"call.ended", CallDto::fromJson(Json(call))}},
  };
  std::vector<RealtimeEvent> expected;
  for (const auto& c : cases) {
    // The emit result of 1 shows that the event went to exactly one socket, the one under test.
    EXPECT_EQ(server().emit(c.name, c.payload, "user-demo"), 1) << c.name;
    if (c.expected) expected.push_back(*c.expected);
  }
  // Events arrive in order and the last cases are valid, so once all are here the malformed ones
  // before them have been handled. The log checks below need no wait of their own.
  ASSERT_TRUE(waitFor([&] { return published.events.size() == expected.size(); }));
  EXPECT_EQ(published.events, expected);
  EXPECT_TRUE(logs_.contains(kLog, LogLevel::warning, "dropped a malformed \"typing\" event (field \"isTyping\")"));
  EXPECT_TRUE(
      logs_.contains(kLog, LogLevel::warning, "dropped a malformed \"message.new\" event (field \"message.chatId\")"));
  EXPECT_EQ(connection->state(), RealtimeState::connected);
}

TEST_F(RealtimeConnectionTest, AnOversizedFrameDropsTheSocketUnread) {
  auto connection = makeConnection();
  Published published(*connection);
  connection->start(session());
  ASSERT_TRUE(waitForState(*connection, RealtimeState::connected));

  // The messageId alone is one byte over the limit, so the whole frame is certainly too large
  // whatever the JSON around it adds.
  const json huge = {
      {"chatId", "c"}, {"messageId", std::string(IoRealtimeTransport::maxIncomingMessageBytes + 1, 'x')}, {"seq", 1}};
  EXPECT_EQ(server().emit("message.deleted", huge, "user-demo"), 1);
  // An oversized frame is treated as a lost socket, not as a session problem: the event is never
  // published and the usual back-off brings the connection back.
  ASSERT_TRUE(waitForLog("reconnecting in 1000 ms (attempt 1)"));
  EXPECT_TRUE(published.events.empty());
  clock_.advance(1000ms);
  ASSERT_TRUE(waitForState(*connection, RealtimeState::connected));
}

// The size is refused as its header comes: the connection goes at once and
// comes back, whether the rest arrives fast or over a slow link.
TEST_F(RealtimeConnectionTest, AFrameOfTensOfMegabytesIsRefusedAtItsHeader) {
  const auto sendWhole = [] {
    return server().emitPadded("message.deleted", {{"chatId", "c"}, {"seq", 1}}, "user-demo", "messageId",
                               64 * 1024 * 1024);
  };
  const auto sendSlowly = [] { return server().announceFrame("user-demo", 64 * 1024 * 1024); };
  // The two lambdas have different types; wrapping both in std::function gives the pairs one type,
  // which the braced list needs.
  for (const auto& [name, send] :
       {std::pair{"whole", std::function<int()>(sendWhole)}, std::pair{"slowly", std::function<int()>(sendSlowly)}}) {
    SCOPED_TRACE(name);
    // Both rounds wait for the same "attempt 1" line, so the first round's line must be gone
    // before the second begins.
    logs_.clear();
    auto connection = makeConnection();
    Published published(*connection);
    connection->start(session());
    ASSERT_TRUE(waitForState(*connection, RealtimeState::connected));
    EXPECT_GE(send(), 1);
    ASSERT_TRUE(waitForLog("reconnecting in 1000 ms (attempt 1)"));
    EXPECT_TRUE(published.events.empty());
    clock_.advance(1000ms);
    ASSERT_TRUE(waitForState(*connection, RealtimeState::connected));
    connection->dispose();
  }
}

TEST_F(RealtimeConnectionTest, DisposeClosesTheStreamsAndIgnoresLaterStarts) {
  auto connection = makeConnection();
  bool eventsDone = false;
  auto sub = connection->events().listen([](const RealtimeEvent&) {}, {}, [&] { eventsDone = true; });
  connection->start(session());
  ASSERT_TRUE(waitForState(*connection, RealtimeState::connected));
  // dispose() completes the events stream before it returns, so the flag is checked without
  // running the event loop.
  connection->dispose();
  EXPECT_TRUE(eventsDone);
  EXPECT_EQ(connection->state(), RealtimeState::disconnected);
  // Disposal is final: a later start() stays disconnected and opens no second wire.
  connection->start(session());
  EXPECT_EQ(connection->state(), RealtimeState::disconnected);
  EXPECT_EQ(transport_->wires.size(), 1u);
}

// Short server timings: pings every second, answered within half a second.
class RealtimePingTest : public RealtimeConnectionTest {
 protected:
  // Hides the base suite's set-up, so this suite's server starts with its own timings. GoogleTest
  // calls it once, before the first test of the suite.
  static void SetUpTestSuite() {
    DevServer::Options options;
    options.pingIntervalMs = 1000;
    options.pingTimeoutMs = 500;
    startServer(options);
  }
};

TEST_F(RealtimePingTest, AnswersPingsAndDropsASilentServer) {
  // The server sends pings in real time, so the connection's ping watchdog must use the real
  // clock; a fake one would never notice the silence.
  auto connection = makeConnection({}, &Clock::current());
  connection->start(session());
  ASSERT_TRUE(waitForState(*connection, RealtimeState::connected));
  // The server closes a socket that misses a pong; two answered pings keep it.
  ASSERT_TRUE(waitFor([&] { return transport_->countSent("3") >= 2; }));
  // In Engine.IO, "2" is the server's ping and "3" the client's pong. Equal counts mean that each
  // ping got exactly one answer.
  EXPECT_EQ(transport_->countReceived("2"), transport_->countSent("3"));
  EXPECT_EQ(connection->state(), RealtimeState::connected);
  EXPECT_EQ(server().sockets().size(), 1u);
  // Checked before the server goes silent, so the later drop can only come from the silence.
  EXPECT_FALSE(logs_.contains(kLog, LogLevel::warning, "dropped"));

  // The socket stays open but the pings stop. The client has to detect this by itself, since no
  // close event arrives.
  server().control("POST", "/control/sockets/silence", {{"silent", true}});
  ASSERT_TRUE(waitForLog("dropped: no ping for 1 s"));
  // On the real clock the retry would fire by itself, so the connection is stopped before the test
  // ends.
  connection->stop();
}

}  // namespace
}  // namespace talvio
