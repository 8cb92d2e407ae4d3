// The connection manager over a real connection to the dev backend; the token
// store, the offline signal and the session check are the test's own.

#include "shared/realtime/realtime_connection_manager.h"
#include "shared/realtime/realtime_test_support.h"

#include "core/utils/delay.h"
#include "core/utils/reactive/value_stream.h"
#include "core/utils/wait_for.h"
#include "support/dev_server.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;
using nlohmann::json;

const QString kLog = QStringLiteral("talvio.realtime");

// Real sockets with simulated time: the manager and its connection talk to the dev server, while
// their timers run on a fake clock. Tests therefore wait in the event loop for what the network
// brings and advance the clock for delays. The token, the session signal, the offline and
// foreground flags and the answer of the session check are fields the test sets; reports come back
// into lists.
class RealtimeConnectionManagerTest : public DevServerTest {
 protected:
  RealtimeConnectionManagerTest() {
    RealtimeConnection::Settings connectionSettings;
    connectionSettings.clock = &clock_;
    // The middle of the jitter band, so the first reconnect comes after 1 s.
    connectionSettings.random = [] { return 0.5; };
    auto connection = std::make_shared<RealtimeConnection>(
        testing::fixedHeaders(), std::make_shared<IoRealtimeTransport>(), server().socketUrl(), connectionSettings);

    RealtimeConnectionManager::Inputs inputs;
    inputs.connection = connection;
    inputs.readToken = [this]() -> QCoro::Task<std::optional<QString>> {
      co_return std::optional<QString>(storedToken_);
    };
    inputs.checkSession = [this]() -> QCoro::Task<RealtimeSessionCheck> {
      ++checks_;
      if (checkTakes_ > 0ms) co_await delayFor(checkTakes_, clock_);
      // Read after the delay, so a test can still change the answer while the check is running.
      co_return RealtimeSessionCheck(checkAnswer_);
    };
    inputs.sessionChanges = sessionChanges_.stream();
    inputs.isNotOffline = [this] { return notOffline_.value(); };
    inputs.watchNotOffline = notOffline_.watch();
    inputs.watchForeground = foreground_.watch();
    // Just notes the report. The stored token stays, so a test can offer the same one again.
    inputs.reportRevoked = [this](const QString& token, const std::optional<QString>& reason) {
      revoked_.push_back({token, reason});
    };
    inputs.reportPasswordChangeRequired = [this](const QString& token) { passwordChanges_.push_back(token); };

    RealtimeConnectionManager::Settings settings;
    settings.clock = &clock_;
    // Also the middle: the waits between session checks come to exactly 2, 4, 8 and 16 s.
    settings.random = [] { return 0.5; };
    manager_ = std::make_unique<RealtimeConnectionManager>(std::move(inputs), settings);
  }

  RealtimeConnection& connection() { return *manager_->connection(); }
  bool waitForState(RealtimeState state) {
    return processEventsUntil([&] { return connection().state() == state; }, 10s);
  }
  void start() { waitForTask(manager_->start(), 5s); }
  // The session store saves a new session.
  void signIn(const QString& userId = QStringLiteral("user-demo")) {
    // The token must be in place before the signal, as the manager then reads it.
    storedToken_ = server().createSession(userId);
    sessionChanges_.add(true);
  }
  // Counts from the start of the test, as the log is not cleared here; the expected numbers are
  // running totals.
  int logged(const QString& message) const { return int(logs_.matching(kLog, LogLevel::info, message).size()); }
  bool warned(const QString& message) const { return logs_.contains(kLog, LogLevel::warning, message); }

  FakeClock clock_;
  LogCapture logs_;
  std::optional<QString> storedToken_;
  StreamController<bool> sessionChanges_;
  ValueStream<bool> notOffline_{true};
  ValueStream<bool> foreground_{true};
  RealtimeSessionCheck checkAnswer_ = RealtimeSessionCheck::valid;
  std::chrono::milliseconds checkTakes_{0};
  int checks_ = 0;
  std::vector<std::pair<QString, std::optional<QString>>> revoked_;
  QStringList passwordChanges_;
  // Declared last and so destroyed first, while the clock, flags and streams that its inputs refer
  // to still exist.
  std::unique_ptr<RealtimeConnectionManager> manager_;
};

TEST_F(RealtimeConnectionManagerTest, ConnectsWhileSignedInAndNotOffline) {
  storedToken_ = server().createSession("user-demo");
  EXPECT_EQ(connection().state(), RealtimeState::disconnected);  // nothing before start
  start();
  // A second start has no effect: starting is logged once.
  start();
  ASSERT_TRUE(waitForState(RealtimeState::connected));
  EXPECT_EQ(logged("starting"), 1);
  EXPECT_EQ(logged("not connecting: signed out"), 1);  // before the token was read
  EXPECT_EQ(logged("can connect"), 1);

  notOffline_.set(false);
  // No waiting here: the offline flag and, below, the sign-out take effect before the call
  // returns.
  EXPECT_EQ(connection().state(), RealtimeState::disconnected);
  EXPECT_EQ(logged("not connecting: offline"), 1);
  foreground_.set(false);  // a foreground change alone neither starts nor stops
  EXPECT_EQ(connection().state(), RealtimeState::disconnected);
  notOffline_.set(true);
  EXPECT_EQ(logged("can connect"), 2);
  ASSERT_TRUE(waitForState(RealtimeState::connected));
  foreground_.set(true);
  EXPECT_EQ(connection().state(), RealtimeState::connected);

  sessionChanges_.add(false);
  EXPECT_EQ(connection().state(), RealtimeState::disconnected);
  EXPECT_EQ(logged("not connecting: signed out"), 2);
  signIn(QStringLiteral("user-anna"));
  ASSERT_TRUE(waitForState(RealtimeState::connected));
  EXPECT_EQ(server().sockets()[0]["userId"], "user-anna");
}

TEST_F(RealtimeConnectionManagerTest, ARevokedSessionIsReportedAndNeverRetried) {
  // Both codes end the session, in either case of letters. The second round works on the same
  // manager: its new token lifts the refusal of the old one, and start does nothing more.
  for (const char* code : {"session_revoked", "SESSION_INACTIVE"}) {
    SCOPED_TRACE(code);
    revoked_.clear();
    signIn();
    start();
    ASSERT_TRUE(waitForState(RealtimeState::connected));
    const QString token = *storedToken_;
    server().emit("error", {{"code", code}}, "user-demo");
    ASSERT_TRUE(processEventsUntil([&] { return !revoked_.empty(); }, 10s));
    ASSERT_EQ(revoked_.size(), 1u);
    EXPECT_EQ(revoked_[0].first, token);
    EXPECT_EQ(revoked_[0].second, QString::fromLatin1(code));
    EXPECT_TRUE(warned("the session ended (socket); not reconnecting"));
    EXPECT_EQ(connection().state(), RealtimeState::disconnected);
    // The socket's word is enough; no session check is made.
    EXPECT_EQ(checks_, 0);

    sessionChanges_.add(true);  // the same token read again
    // The condition is never true, so the event loop runs for the full 200 ms and gives an
    // unwanted reconnect time to happen.
    processEventsUntil([] { return false; }, 200ms);
    EXPECT_EQ(connection().state(), RealtimeState::disconnected);
    EXPECT_GE(logged("not connecting: the session was refused"), 1);
  }
}

TEST_F(RealtimeConnectionManagerTest, APasswordChangeDemandWaitsForANewSession) {
  signIn();
  start();
  ASSERT_TRUE(waitForState(RealtimeState::connected));
  const QString token = *storedToken_;
  // The code is matched without regard to case. It leads to its own report and not to a
  // revocation.
  server().emit("error", {{"code", "Password_Change_Required"}}, "user-demo");
  ASSERT_TRUE(processEventsUntil([&] { return !passwordChanges_.empty(); }, 10s));
  EXPECT_EQ(passwordChanges_, QStringList{token});
  EXPECT_TRUE(revoked_.empty());
  EXPECT_EQ(connection().state(), RealtimeState::disconnected);

  signIn();
  ASSERT_TRUE(waitForState(RealtimeState::connected));
}

TEST_F(RealtimeConnectionManagerTest, OtherProblemsCheckTheSessionWithBackOff) {
  signIn();
  start();
  ASSERT_TRUE(waitForState(RealtimeState::connected));
  checkAnswer_ = RealtimeSessionCheck::unknown;
  server().dropSockets(false);  // a server disconnect: the first check runs at once
  ASSERT_TRUE(processEventsUntil([&] { return checks_ == 1; }, 10s));
  EXPECT_EQ(logged("not connecting: checking the session"), 1);
  // An unknown answer plans the next check, and the wait doubles: 2, 4, then 8 s.
  EXPECT_EQ(logged("checking the session in 2000 ms"), 1);
  clock_.advance(2s);
  EXPECT_EQ(checks_, 2);
  EXPECT_EQ(logged("checking the session in 4000 ms"), 1);
  clock_.advance(4s);
  EXPECT_EQ(logged("checking the session in 8000 ms"), 1);

  // Set before the 8 s are over, so the fourth check finds it.
  checkAnswer_ = RealtimeSessionCheck::valid;
  clock_.advance(8s);
  EXPECT_EQ(logged("the session is valid; reconnecting"), 1);
  ASSERT_TRUE(waitForState(RealtimeState::connected));

  // Within the stable time the check back-off goes on where it was.
  checkAnswer_ = RealtimeSessionCheck::ended;
  clock_.advance(9s);
  server().dropSockets(false);
  // The 16 s follow on the earlier 8 s. This time the check waits for its turn instead of running
  // at once, and its answer, ended, stops the manager.
  ASSERT_TRUE(processEventsUntil([&] { return logged("checking the session in 16000 ms") == 1; }, 10s));
  clock_.advance(16s);
  EXPECT_EQ(connection().state(), RealtimeState::disconnected);
  EXPECT_EQ(logged("not connecting: the session was refused"), 1);
  EXPECT_TRUE(revoked_.empty());  // the API client reports what the check found
}

TEST_F(RealtimeConnectionManagerTest, ChecksThatAnswerTooLateChangeNothing) {
  signIn();
  start();
  ASSERT_TRUE(waitForState(RealtimeState::connected));
  checkTakes_ = 1s;
  // Refusing comes before dropping, or the reconnect could succeed and no check would run.
  server().refuseSockets(true);
  server().dropSockets(true);
  ASSERT_TRUE(processEventsUntil([&] { return logged("reconnecting in") == 1; }, 10s));
  clock_.advance(1s);  // reconnects, is refused and checks
  ASSERT_TRUE(processEventsUntil([&] { return checks_ == 1; }, 10s));
  // Signs out while the check is still in its 1 s delay.
  sessionChanges_.add(false);
  clock_.advance(1s);  // the check answers valid for a session that is gone
  EXPECT_EQ(logged("the session is valid; reconnecting"), 0);
  EXPECT_EQ(connection().state(), RealtimeState::disconnected);

  waitForTask(manager_->dispose());
  EXPECT_TRUE(connection().isDisposed());
  // With the server open again and a new session signed in, being disposed is what keeps the
  // manager from connecting.
  server().refuseSockets(false);
  signIn();
  processEventsUntil([] { return false; }, 200ms);
  EXPECT_EQ(connection().state(), RealtimeState::disconnected);
}

TEST(RealtimeSessionCheckTest, TextForms) {
  EXPECT_EQ(toString(RealtimeSessionCheck::ended), "RealtimeSessionCheck.ended");
  // Case does not matter, and a missing code means neither an ended session nor a password change.
  EXPECT_TRUE(RealtimeSessionError{"Session_Revoked"}.endsSession());
  EXPECT_FALSE(RealtimeSessionError{std::nullopt}.endsSession());
  EXPECT_FALSE(RealtimeSessionError{std::nullopt}.needsPasswordChange());
}

}  // namespace
}  // namespace talvio
