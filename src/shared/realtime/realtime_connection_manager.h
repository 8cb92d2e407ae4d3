#pragma once

#include "core/network/realtime/realtime_backoff.h"
#include "shared/realtime/realtime_connection.h"
#include "core/network/realtime/realtime_log.h"
#include "core/utils/clock.h"
#include "core/utils/reactive/subscription.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvio {

// What a check of the session against the REST API found.
enum class RealtimeSessionCheck { valid, ended, unknown };

// "RealtimeSessionCheck.valid"
QString toString(RealtimeSessionCheck check);

// Runs the realtime connection exactly while a usable session token is known,
// it has not been refused, no session check is pending and the backend is not
// offline. Turns the connection's session problems into reported revocations,
// reported password-change demands or session checks with their own back-off.
class RealtimeConnectionManager {
 public:
  struct Inputs {
    std::shared_ptr<RealtimeConnection> connection;
    // GET of the current user: valid, ended (session revoked) or unknown.
    std::function<QCoro::Task<RealtimeSessionCheck>()> checkSession;
    // The access token of the stored session, or none.
    std::function<QCoro::Task<std::optional<QString>>()> readToken;
    // True when a session is saved, false when it is cleared.
    Stream<bool> sessionChanges;
    // The not-offline signal: its value now, and its value at once followed by its changes.
    std::function<bool()> isNotOffline;
    Stream<bool> watchNotOffline;
    // Only prompts a new decision; never keeps the connection down.
    Stream<bool> watchForeground;
    // Reports a revoked session: the token and the server's code.
    std::function<void(const QString& token, const std::optional<QString>& reason)> reportRevoked;
    std::function<void(const QString& token)> reportPasswordChangeRequired;
  };

  struct Settings {
    RealtimeBackoff checkBackoff = RealtimeBackoff::sessionCheck();
    std::chrono::milliseconds stableTime{10000};
    RealtimeLogFunction log;
    // Clock::current() when null.
    Clock* clock = nullptr;
    // Uniform in [0, 1); a generator made with the manager when empty.
    std::function<double()> random;
  };

  explicit RealtimeConnectionManager(Inputs inputs);
  RealtimeConnectionManager(Inputs inputs, Settings settings);
  ~RealtimeConnectionManager();
  RealtimeConnectionManager(const RealtimeConnectionManager&) = delete;
  RealtimeConnectionManager& operator=(const RealtimeConnectionManager&) = delete;

  // Subscribes and reads the token; acts once, and not after dispose().
  QCoro::Task<> start();
  // Cancels everything and disposes the connection; acts once.
  QCoro::Task<> dispose();

  const std::shared_ptr<RealtimeConnection>& connection() const { return inputs_.connection; }
  bool isStarted() const { return started_; }
  bool isDisposed() const { return disposed_; }

 private:
  void apply();
  QCoro::Task<> refreshToken();
  void setToken(std::optional<QString> token);
  void onSessionChange(bool signedIn);
  void onProblem(const RealtimeSessionProblem& problem);
  void scheduleCheck();
  QCoro::Task<> check();
  void onState(RealtimeState state);
  void log(const QString& message, int level) const { settings_.log(message, level); }
  Clock& clock() const { return settings_.clock ? *settings_.clock : Clock::current(); }

  Inputs inputs_;
  Settings settings_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  SubscriptionBag subscriptions_;
  std::optional<QString> token_;
  int tokenGeneration_ = 0;
  bool started_ = false;
  bool disposed_ = false;
  std::optional<QString> lastReason_;
  std::optional<QString> refusedToken_;
  bool checking_ = false;
  int checkAttempts_ = 0;
  std::unique_ptr<TimerHandle> checkTimer_;
  std::unique_ptr<TimerHandle> stableTimer_;
};

}  // namespace talvio
