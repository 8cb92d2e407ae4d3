#pragma once

#include "core/network/realtime/realtime_backoff.h"
#include "shared/realtime/realtime_feed.h"
#include "core/network/realtime/realtime_log.h"
#include "core/network/realtime/realtime_session_problem.h"
#include "core/network/realtime/realtime_transport.h"
#include "core/utils/clock.h"
#include "core/utils/reactive/stream_controller.h"

#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvio {

struct SocketPacket;

// The application's one realtime client: opens the socket, completes the
// Engine.IO open and the Socket.IO connect with the session token, answers
// pings, notices a silent server, publishes typed events, stops on session
// problems and reconnects after every other loss with a jittered back-off.
// Every asynchronous callback carries the generation of its attempt and is
// ignored once the generation has moved on.
class RealtimeConnection final : public RealtimeFeed {
 public:
  using HeaderSource = std::function<QCoro::Task<RealtimeHeaders>()>;

  struct Settings {
    RealtimeBackoff backoff = RealtimeBackoff::connection();
    std::chrono::milliseconds handshakeTimeout{15000};
    std::chrono::milliseconds stableTime{10000};
    RealtimeLogFunction log = realtimeLog;
    // Timers run on this clock; Clock::current() when null.
    Clock* clock = nullptr;
    // Uniform in [0, 1); a generator made with the connection when empty.
    std::function<double()> random;
  };

  RealtimeConnection(HeaderSource headers, std::shared_ptr<RealtimeTransport> transport, QUrl url);
  RealtimeConnection(HeaderSource headers, std::shared_ptr<RealtimeTransport> transport, QUrl url, Settings settings);
  ~RealtimeConnection() override;
  RealtimeConnection(const RealtimeConnection&) = delete;
  RealtimeConnection& operator=(const RealtimeConnection&) = delete;

  // Runs with `token`; an empty token means stop(). Ignored after dispose().
  void start(const QString& token);
  void stop();
  // Halts and closes every stream; once only.
  void dispose();

  RealtimeState state() const { return state_; }
  bool isRunning() const { return running_; }
  bool isDisposed() const { return disposed_; }

  Stream<RealtimeEvent> events() const override { return events_.stream(); }
  Stream<std::monostate> reconnected() const override { return reconnected_.stream(); }
  Stream<RealtimeState> watchState() const override;
  Stream<RealtimeSessionProblem> sessionProblems() const { return problems_.stream(); }
  bool emitTyping(const QString& chatId, bool isTyping) override;

  // "RealtimeConnection(<state>)"
  QString toString() const;

 private:
  QCoro::Task<> connectAttempt();
  void onFrame(int generation, const QString& frame);
  void onOpen(int generation, const QString& data);
  void onSocketPacket(int generation, const QString& data);
  void onConnected(int generation);
  void onEvent(int generation, const SocketPacket& packet);
  bool sendFrame(const QString& frame);
  void armPingDeadline(int generation);
  void drop(int generation, const QString& reason, std::optional<RealtimeSessionProblem> problem = std::nullopt);
  void scheduleReconnect();
  void closeSocket(bool sendDisconnect);
  void halt();
  void setState(RealtimeState state);
  void log(const QString& message, int level) const { settings_.log(message, level); }
  Clock& clock() const { return settings_.clock ? *settings_.clock : Clock::current(); }

  HeaderSource headers_;
  std::shared_ptr<RealtimeTransport> transport_;
  QUrl url_;
  Settings settings_;
  // Late coroutine resumptions check it before touching the connection.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  RealtimeState state_ = RealtimeState::disconnected;
  bool running_ = false;
  std::optional<QString> token_;
  bool disposed_ = false;
  int generation_ = 0;
  int attempts_ = 0;
  std::unique_ptr<RealtimeSocket> socket_;
  Subscription frames_;
  bool opened_ = false;
  std::chrono::milliseconds deadAfter_{45000};
  bool connectedBefore_ = false;

  std::unique_ptr<TimerHandle> handshakeTimer_;
  std::unique_ptr<TimerHandle> pingTimer_;
  std::unique_ptr<TimerHandle> stableTimer_;
  std::unique_ptr<TimerHandle> reconnectTimer_;

  StreamController<RealtimeState> states_;
  StreamController<RealtimeEvent> events_;
  StreamController<RealtimeSessionProblem> problems_;
  StreamController<std::monostate> reconnected_;
};

}  // namespace talvio
