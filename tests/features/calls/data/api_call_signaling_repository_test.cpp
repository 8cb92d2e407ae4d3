// The call signalling repository over the dev backend, with the realtime feed
// and time in the test's hands: what it says for each call object, what it
// keeps, when it polls, and what it sends again.

#include "core/network/api_client.h"
#include "core/network/client_headers.h"
#include "core/network/connection_monitor.h"
#include "core/network/device_describer.h"
#include "core/network/device_identity.h"
#include "shared/realtime/realtime_feed.h"
#include "core/network/session_notices.h"
#include "core/security/secure_random.h"
#include "core/utils/reactive/stream_controller.h"
#include "features/auth/data/api_session_store.h"
#include "features/auth/data/auth_interceptor.h"
#include "features/calls/data/api/api_call_signaling_repository.h"
#include "support/dev_server.h"
#include "support/event_loop.h"
#include "support/eventually.h"
#include "support/fake_clock.h"
#include "support/in_memory_secure_store.h"
#include "support/task_result.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

const QString kSignalingMe = QStringLiteral("user-demo");
const QString kSignalingAnna = QStringLiteral("user-anna");

class SignalingFeed final : public RealtimeFeed {
 public:
  Stream<RealtimeEvent> events() const override { return eventsOut.stream(); }
  Stream<std::monostate> reconnected() const override { return reconnects.stream(); }
  Stream<RealtimeState> watchState() const override { return Stream<RealtimeState>::never(); }
  bool emitTyping(const QString&, bool) override { return true; }
  StreamController<RealtimeEvent> eventsOut;
  StreamController<std::monostate> reconnects;
};

QCoro::Task<QString> signalingTestVersion() { co_return QStringLiteral("1.4.0"); }

class ApiCallSignalingRepositoryTest : public DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    auto identities =
        std::make_shared<DeviceIdentityStore>(secure, std::make_shared<PluginDeviceDescriber>(QStringLiteral("linux")),
                                              secureRandom16, QStringLiteral("linux"));
    auto headers = std::make_shared<ClientHeaders>([identities] { return identities->read(); }, signalingTestVersion);
    client = std::make_shared<ApiClient>(server().baseUrl(), std::make_shared<ChatsGone>(), headers,
                                         std::make_shared<ApiConnectionMonitor>(Clock::current()),
                                         std::make_shared<SessionRevocations>(),
                                         std::make_shared<AuthInterceptor>(sessions));
    token = server().createSession(kSignalingMe);
    resultOf(sessions->save(Session{kSignalingMe, "s1", token, "", QDateTime::currentDateTimeUtc()}));
    repository = std::make_shared<ApiCallSignalingRepository>(
        client, []() -> QCoro::Task<std::optional<QString>> { co_return kSignalingMe; }, nullptr,
        [](QString personId, QString) -> QCoro::Task<std::optional<QString>> {
          co_return personId == kSignalingAnna ? std::optional(QStringLiteral("Anna Keller")) : std::nullopt;
        },
        [](QString personId) -> QCoro::Task<Result<QString>> {
          co_return Ok(QStringLiteral("chat-") + personId.mid(5));
        },
        feed, sessionChanges.stream(), [this]() -> QCoro::Task<std::optional<QString>> { co_return token; });
    repository->attach();
    signalsSeen = repository->signals().listen([this](const CallSignal& signal) { seen.push_back(signal); });
    entries = repository->callLog().listen([this](const CallHistoryEntry& entry) { logged.push_back(entry); });
  }
  void TearDown() override {
    signalsSeen.cancel();
    entries.cancel();
    if (repository) repository->dispose();
  }

  // A call object as the backend sends it, for a realtime event.
  static CallDto callObject(const QString& id, const QString& caller, const QString& callee, CallStatusDto status,
                            std::optional<CallOutcomeDto> outcome = std::nullopt, bool accepted = false) {
    CallDto call;
    call.id = id;
    call.chatId = QStringLiteral("chat-anna");
    call.callerId = caller;
    call.calleeId = callee;
    call.status = status;
    call.outcome = outcome;
    call.createdAt = QDateTime::currentDateTimeUtc();
    if (accepted) call.acceptedAt = QDateTime::currentDateTimeUtc();
    if (status == CallStatusDto::ended) call.endedAt = QDateTime::currentDateTimeUtc();
    return call;
  }
  void deliver(const CallDto& call) { feed->eventsOut.add(CallRealtimeEvent{QStringLiteral("call.x"), call}); }
  // Waits for the serial chain to apply what was delivered so far.
  void settle() { processEventsUntil([] { return false; }, 100ms); }

  // The backend's view of one call.
  nlohmann::json backendCall(const QString& id) {
    for (const auto& call : server().control("GET", QStringLiteral("/control/calls"))) {
      if (call.value("id", "") == id.toStdString()) return call;
    }
    return nullptr;
  }

  FakeTime time;
  std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<ApiSessionStore> sessions = std::make_shared<ApiSessionStore>(secure);
  std::shared_ptr<ApiClient> client;
  std::shared_ptr<SignalingFeed> feed = std::make_shared<SignalingFeed>();
  StreamController<bool> sessionChanges;
  QString token;
  std::shared_ptr<ApiCallSignalingRepository> repository;
  std::vector<CallSignal> seen;
  std::vector<CallHistoryEntry> logged;
  Subscription signalsSeen;
  Subscription entries;
};

TEST_F(ApiCallSignalingRepositoryTest, EveryCallObjectSaysWhatItsStatusRoleAndHistoryMean) {
  // The callee's side, through the end-signal table: each row a call of its own.
  struct Row {
    const char* id;
    bool announced;
    std::optional<CallOutcomeDto> outcome;
    bool answered;
    std::optional<CallSignal> expected;
  };
  const std::vector<Row> rows{
      {"in-declined", true, CallOutcomeDto::declined, false, CallAnsweredElsewhereSignal{"in-declined", true}},
      {"in-answered", true, CallOutcomeDto::completed, true, CallAnsweredElsewhereSignal{"in-answered", false}},
      {"in-missed", true, CallOutcomeDto::missed, false, CallCancelledSignal{"in-missed"}},
      {"in-lowercase", true, CallOutcomeDto::unknown, false, CallCancelledSignal{"in-lowercase"}},
      // Never rung here: ending elsewhere says nothing.
      {"in-unseen", false, CallOutcomeDto::missed, false, std::nullopt},
  };
  for (const Row& row : rows) {
    seen.clear();
    if (row.announced) {
      deliver(callObject(row.id, kSignalingAnna, kSignalingMe, CallStatusDto::ringing));
      // The same ringing call twice (realtime and a re-read) rings once.
      deliver(callObject(row.id, kSignalingAnna, kSignalingMe, CallStatusDto::ringing));
    }
    deliver(callObject(row.id, kSignalingAnna, kSignalingMe, CallStatusDto::ended, row.outcome, row.answered));
    // An accepted object after the end, and a second end, are older news.
    deliver(callObject(row.id, kSignalingAnna, kSignalingMe, CallStatusDto::accepted));
    deliver(callObject(row.id, kSignalingAnna, kSignalingMe, CallStatusDto::ended, CallOutcomeDto::completed, true));
    settle();
    std::vector<CallSignal> expected;
    if (row.announced) {
      expected.push_back(IncomingCallSignal{row.id, CallPeer{kSignalingAnna, QStringLiteral("Anna Keller"),
                                                             QStringLiteral("chat-anna")},
                                            CallMedia::voice});
    }
    if (row.expected) expected.push_back(*row.expected);
    EXPECT_EQ(seen, expected) << row.id;
  }
  // One history entry per ended call, with the result of its first outcome.
  ASSERT_EQ(logged.size(), rows.size());
  EXPECT_EQ(logged[0].result, CallResult::declined);
  EXPECT_EQ(logged[1].result, CallResult::answered);
  EXPECT_EQ(logged[3].result, CallResult::missed);
  EXPECT_EQ(logged[0].direction, CallDirection::incoming);
  EXPECT_EQ(logged[0].name, QStringLiteral("Anna Keller"));

  // The caller's side: an end that arrives before the start answer is silent
  // until the answer gives the call its access, then says it once.
  seen.clear();
  server().script({.method = QStringLiteral("POST"),
                   .path = QStringLiteral("/api/v1/mobile/chats/chat-anna/calls"),
                   .status = 201,
                   .body = nlohmann::json{{"call",
                                           {{"id", "out-early"},
                                            {"chatId", "chat-anna"},
                                            {"callerId", "user-demo"},
                                            {"calleeId", "user-anna"},
                                            {"kind", "VOICE"},
                                            {"status", "RINGING"}}},
                                          {"livekitUrl", "wss://media.example"},
                                          {"token", "t"}},
                   .delayMs = 300});
  auto starting = repository->start(kSignalingAnna, CallMedia::voice);
  deliver(callObject(QStringLiteral("out-early"), kSignalingMe, kSignalingAnna, CallStatusDto::ended,
                     CallOutcomeDto::declined));
  settle();
  EXPECT_TRUE(seen.empty());
  const Result<QString> early = resultOf(std::move(starting), 10s);
  ASSERT_TRUE(early.ok()) << early.toString().toStdString();
  EXPECT_EQ(early.ok()->value, QStringLiteral("out-early"));
  settle();
  EXPECT_EQ(seen, std::vector<CallSignal>{CallDeclinedSignal{QStringLiteral("out-early")}});
  EXPECT_EQ(logged.back().id, QStringLiteral("out-early"));
  EXPECT_EQ(logged.back().direction, CallDirection::outgoing);
  EXPECT_EQ(logged.back().result, CallResult::declined);
}

TEST_F(ApiCallSignalingRepositoryTest, ThirtyTwoCallsAreKeptAndOnlyLiveOnesAreNeverDropped) {
  // Calls that ended elsewhere before they rang here are not live: the oldest goes.
  for (int i = 0; i < 33; ++i) {
    deliver(callObject(QStringLiteral("gone-%1").arg(i), kSignalingAnna, kSignalingMe, CallStatusDto::ended,
                       CallOutcomeDto::missed));
  }
  settle();
  EXPECT_EQ(repository->trackedCount(), 32);
  // Ringing calls are live: tracking one more drops a dead one, never a live one.
  for (int i = 0; i < 33; ++i) {
    deliver(callObject(QStringLiteral("live-%1").arg(i), kSignalingAnna, kSignalingMe, CallStatusDto::ringing));
  }
  settle();
  EXPECT_EQ(repository->trackedCount(), 33);
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                          [](const CallSignal& s) { return std::holds_alternative<IncomingCallSignal>(s); }),
            33);
}

TEST_F(ApiCallSignalingRepositoryTest, PollingFollowsTheLiveCallsAndRecoveryFindsTheActiveOne) {
  EXPECT_EQ(repository->plannedPoll(), std::nullopt);
  // Anna calls: recovery finds it ringing, and the realtime copy rings no second time.
  const auto started = server().control("POST", QStringLiteral("/control/calls/start"),
                                        {{"callerId", "user-anna"}, {"chatId", "chat-anna"}, {"kind", "VIDEO"}});
  const QString id = QString::fromStdString(started["call"]["id"].get<std::string>());
  resultOf(repository->recover(), 10s);
  settle();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(std::get<IncomingCallSignal>(seen[0]).media, CallMedia::video);
  deliver(callObject(id, kSignalingAnna, kSignalingMe, CallStatusDto::ringing));
  settle();
  EXPECT_EQ(seen.size(), 1u);
  // A live call that still rings is read every 3 seconds.
  EXPECT_EQ(repository->plannedPoll(), std::chrono::milliseconds(3s));

  // Answered here: read every 10 seconds once accepted.
  ASSERT_TRUE(resultOf(repository->accept(id), 10s).ok());
  EXPECT_EQ(repository->plannedPoll(), std::chrono::milliseconds(10s));

  // Anna hangs up while the realtime event is lost: the next poll finds it.
  server().control("POST", QStringLiteral("/control/calls/end"), {{"callId", id.toStdString()}, {"userId", "user-anna"}});
  seen.clear();
  time.advance(10s);
  ASSERT_EVENTUALLY(seen.size() == 1u);
  EXPECT_EQ(seen[0], CallSignal(CallEndedSignal{id}));
  EXPECT_EVENTUALLY(repository->plannedPoll() == std::nullopt);
}

TEST_F(ApiCallSignalingRepositoryTest, AStartRefusedBecauseThePeerCalledFirstRingsThePeersCallFirst) {
  // Anna's call reached the backend first; its realtime event has not arrived.
  const auto started = server().control("POST", QStringLiteral("/control/calls/start"),
                                        {{"callerId", "user-anna"}, {"chatId", "chat-anna"}, {"kind", "VOICE"}});
  const QString id = QString::fromStdString(started["call"]["id"].get<std::string>());
  // The backend may call it this person's own call or the peer's: either way
  // the peer's call rings before the refusal is answered, and no busy entry is made.
  server().script({.method = QStringLiteral("POST"),
                   .path = QStringLiteral("/api/v1/mobile/chats/chat-anna/calls"),
                   .status = 409,
                   .body = nlohmann::json{{"statusCode", 409}, {"code", "PEER_BUSY"}, {"message", "busy"}}});
  for (const char* code : {"peer_busy", "already_in_call"}) {
    seen.clear();
    const Result<QString> refused = resultOf(repository->start(kSignalingAnna, CallMedia::voice), 10s);
    ASSERT_TRUE(refused.err());
    const auto* validation = refused.err()->failure.as<AppFailureValidation>();
    ASSERT_TRUE(validation);
    EXPECT_EQ(validation->message, QString::fromLatin1(code));
    if (std::string(code) == "peer_busy") {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(callIdOf(seen[0]), id);
      EXPECT_TRUE(std::holds_alternative<IncomingCallSignal>(seen[0]));
    } else {
      EXPECT_TRUE(seen.empty()) << "rings once";
    }
  }
  settle();
  EXPECT_TRUE(logged.empty());
}

TEST_F(ApiCallSignalingRepositoryTest, AnEndTheBackendDidNotGetIsSentAgainUntilItHasIt) {
  // Alex calls Anna and she answers.
  const auto started = resultOf(repository->start(kSignalingAnna, CallMedia::voice), 10s);
  ASSERT_TRUE(started.ok());
  const QString id = started.ok()->value;
  server().control("POST", QStringLiteral("/control/calls/accept"), {{"callId", id.toStdString()}});
  ASSERT_EQ(backendCall(id)["status"], "ACCEPTED");
  deliver(callObject(id, kSignalingMe, kSignalingAnna, CallStatusDto::accepted, std::nullopt, true));
  ASSERT_EVENTUALLY(seen.size() == 1u && std::holds_alternative<CallAcceptedSignal>(seen[0]));

  // He hangs up while the backend cannot be reached.
  server().script({.method = QStringLiteral("POST"),
                   .path = QStringLiteral("/api/v1/mobile/calls/") + id + QStringLiteral("/end"),
                   .status = 503,
                   .times = 2});
  const Result<void> ended = resultOf(repository->end(id), 10s);
  ASSERT_TRUE(ended.err()) << "the end reached the backend";
  EXPECT_EQ(backendCall(id)["status"], "ACCEPTED");
  EXPECT_EQ(repository->pendingCloseCount(), 1);
  // It is tried again with the next poll; the backend still cannot be reached.
  EXPECT_EQ(repository->plannedPoll(), std::chrono::milliseconds(3s));
  time.advance(3s);
  EXPECT_EVENTUALLY(server().requests("POST", QStringLiteral("/api/v1/mobile/calls/") + id + QStringLiteral("/end"))
                        .size() == 2u);
  EXPECT_EQ(backendCall(id)["status"], "ACCEPTED");

  // The connection comes back: the recovery ends it, and the history says so.
  feed->reconnects.add(std::monostate{});
  ASSERT_EVENTUALLY(backendCall(id)["status"] == "ENDED");
  EXPECT_EVENTUALLY(repository->pendingCloseCount() == 0);
  EXPECT_EVENTUALLY(!logged.empty() && logged.back().id == id && logged.back().result == CallResult::answered);

  // A call ended offline does not make the next one "already in a call", even
  // when nothing recovered in between: the start sends the end first.
  const auto again = resultOf(repository->start(kSignalingAnna, CallMedia::voice), 10s);
  ASSERT_TRUE(again.ok());
  const QString second = again.ok()->value;
  server().script({.method = QStringLiteral("POST"),
                   .path = QStringLiteral("/api/v1/mobile/calls/") + second + QStringLiteral("/end"),
                   .status = 503});
  EXPECT_TRUE(resultOf(repository->cancel(second), 10s).err());
  const auto third = resultOf(repository->start(kSignalingAnna, CallMedia::voice), 10s);
  EXPECT_TRUE(third.ok()) << third.toString().toStdString();
  EXPECT_EQ(backendCall(second)["status"], "ENDED");

  // An end the backend refuses for good (the call is over) is not sent again.
  server().control("POST", QStringLiteral("/control/calls/end"),
                   {{"callId", third.ok()->value.toStdString()}, {"userId", "user-anna"}});
  EXPECT_TRUE(resultOf(repository->end(third.ok()->value), 10s).err());
  EXPECT_EQ(repository->pendingCloseCount(), 0);
}

}  // namespace
}  // namespace talvio
