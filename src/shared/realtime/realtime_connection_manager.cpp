/*
 * Decides whether the realtime connection runs and with which token. Network, foreground and
 * session signals, and the connection's own problems, lead to apply(), which derives the decision
 * anew from the stored fields and calls start or stop. Both tolerate repeats, so apply() may run
 * at any moment. A problem either marks the token as refused or holds the connection down until a
 * session check answers. Token reads are guarded by tokenGeneration_, checks by comparing the
 * token they began with.
 */
#include "shared/realtime/realtime_connection_manager.h"

#include <random>

namespace talvio {

QString toString(RealtimeSessionCheck check) {
  switch (check) {
    case RealtimeSessionCheck::valid:
      return QStringLiteral("RealtimeSessionCheck.valid");
    case RealtimeSessionCheck::ended:
      return QStringLiteral("RealtimeSessionCheck.ended");
    case RealtimeSessionCheck::unknown:
      return QStringLiteral("RealtimeSessionCheck.unknown");
  }
  return {};
}

RealtimeConnectionManager::RealtimeConnectionManager(Inputs inputs)
    : RealtimeConnectionManager(std::move(inputs), Settings{}) {}

RealtimeConnectionManager::RealtimeConnectionManager(Inputs inputs, Settings settings)
    : inputs_(std::move(inputs)), settings_(std::move(settings)) {
  if (!settings_.log) settings_.log = [](const QString& message, int level) { realtimeLog(message, level); };
  if (!settings_.random) {
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    settings_.random = [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
  }
}

// Subscriptions go first, so the disconnected state published by the connection's disposal doesn't
// call back into this object.
RealtimeConnectionManager::~RealtimeConnectionManager() {
  if (!disposed_) {
    disposed_ = true;
    subscriptions_.cancelAll();
    if (inputs_.connection) inputs_.connection->dispose();
  }
}

QCoro::Task<> RealtimeConnectionManager::start() {
  if (started_ || disposed_) co_return;
  // Set before subscribing, because a stream that delivers its value at once calls apply(), which
  // does nothing until then.
  started_ = true;
  subscriptions_.add(inputs_.watchNotOffline.listen([this](bool) { apply(); }));
  subscriptions_.add(inputs_.watchForeground.listen([this](bool) { apply(); }));
  subscriptions_.add(inputs_.sessionChanges.listen([this](bool signedIn) { onSessionChange(signedIn); }));
  subscriptions_.add(
      inputs_.connection->sessionProblems().listen([this](const RealtimeSessionProblem& p) { onProblem(p); }));
  subscriptions_.add(inputs_.connection->watchState().listen([this](RealtimeState state) { onState(state); }));
  // Read after subscribing, so a session change during the read is noticed and makes this result
  // stale.
  co_await refreshToken();
}

QCoro::Task<> RealtimeConnectionManager::dispose() {
  if (disposed_) co_return;
  disposed_ = true;
  ++tokenGeneration_;
  checkTimer_.reset();
  stableTimer_.reset();
  subscriptions_.cancelAll();
  inputs_.connection->dispose();
}

void RealtimeConnectionManager::apply() {
  if (!started_ || disposed_) return;
  std::optional<QString> reason;
  // The first reason that matches is the one logged; whichever it is, the connection stops.
  if (!token_)
    reason = QStringLiteral("signed out");
  else if (token_ == refusedToken_)
    reason = QStringLiteral("the session was refused");
  else if (checking_)
    reason = QStringLiteral("checking the session");
  else if (!inputs_.isNotOffline())
    reason = QStringLiteral("offline");

  // Logs changes of the reason only, so repeated signals stay quiet.
  if (reason != lastReason_) {
    lastReason_ = reason;
    log(reason ? QStringLiteral("not connecting: ") + *reason : QStringLiteral("can connect"), LogLevel::info);
  }
  if (reason || !token_)
    inputs_.connection->stop();
  else
    inputs_.connection->start(*token_);
}

// The latest read wins: if read 1 is still waiting when a session change starts read 2, the result
// of read 1 is discarded. A failed read or an empty token counts as signed out.
QCoro::Task<> RealtimeConnectionManager::refreshToken() {
  const int generation = ++tokenGeneration_;
  const std::weak_ptr<int> alive = alive_;
  const auto read = inputs_.readToken;
  std::optional<QString> token;
  std::exception_ptr failure;
  try {
    token = co_await read();
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.expired()) co_return;
  if (failure) {
    log(QStringLiteral("could not read the session (%1)").arg(errorTypeName(failure)), LogLevel::warning);
    token.reset();
  }
  if (generation != tokenGeneration_ || disposed_) co_return;
  if (token && token->isEmpty()) token.reset();
  setToken(std::move(token));
  apply();
}

// A different token drops the pending check and its back-off, which concerned the old one; the
// same token leaves them running. Callers follow with apply().
void RealtimeConnectionManager::setToken(std::optional<QString> token) {
  if (token == token_) return;
  token_ = std::move(token);
  checking_ = false;
  checkAttempts_ = 0;
  checkTimer_.reset();
}

void RealtimeConnectionManager::onSessionChange(bool signedIn) {
  if (signedIn) {
    refreshToken();
    return;
  }
  // Makes a read still under way stale, so it can't bring the token back after the sign-out.
  ++tokenGeneration_;
  setToken(std::nullopt);
  apply();
}

void RealtimeConnectionManager::onProblem(const RealtimeSessionProblem& problem) {
  if (!token_ || disposed_) return;
  // A copy, because apply() and the report callbacks may lead to token_ being changed.
  const QString token = *token_;
  if (const auto* error = problem.get<RealtimeSessionError>()) {
    if (error->endsSession()) {
      log(QStringLiteral("the session ended (socket); not reconnecting"), LogLevel::warning);
      // Kept even after a sign-out, so the same token stays refused while a new one can connect.
      // The connection is stopped before the report goes out.
      refusedToken_ = token;
      apply();
      if (inputs_.reportRevoked) inputs_.reportRevoked(token, error->code);
      return;
    }
    if (error->needsPasswordChange()) {
      log(QStringLiteral("a password change is required (socket)"), LogLevel::warning);
      refusedToken_ = token;
      apply();
      if (inputs_.reportPasswordChangeRequired) inputs_.reportPasswordChangeRequired(token);
      return;
    }
  }
  // Other problems don't prove that the session ended, so the backend is asked.
  scheduleCheck();
}

// Holds the connection down, then checks. The first check runs at once, the second waits
// delayFor(0, ...), the third delayFor(1, ...).
void RealtimeConnectionManager::scheduleCheck() {
  checking_ = true;
  apply();
  const auto delay = checkAttempts_ == 0 ? std::chrono::microseconds::zero()
                                         : settings_.checkBackoff.delayFor(checkAttempts_ - 1, settings_.random());
  ++checkAttempts_;
  checkTimer_.reset();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(delay);
  if (delay > std::chrono::microseconds::zero()) {
    log(QStringLiteral("checking the session in %1 ms").arg(ms.count()), LogLevel::info);
    checkTimer_ = clock().startTimer(ms, [this] { check(); });
  } else {
    log(QStringLiteral("checking the session"), LogLevel::info);
    check();
  }
}

QCoro::Task<> RealtimeConnectionManager::check() {
  if (!token_ || disposed_) co_return;
  const QString token = *token_;
  const std::weak_ptr<int> alive = alive_;
  const auto run = inputs_.checkSession;
  auto result = RealtimeSessionCheck::unknown;
  std::exception_ptr failure;
  try {
    result = co_await run();
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.expired()) co_return;
  if (failure) {
    log(QStringLiteral("the session check failed (%1)").arg(errorTypeName(failure)), LogLevel::warning);
    result = RealtimeSessionCheck::unknown;
  }
  // The answer counts only for the same token with its check still pending; setToken clears
  // checking_ when the token changes.
  if (disposed_ || token_ != token || !checking_) co_return;
  switch (result) {
    case RealtimeSessionCheck::unknown:
      // Covers a check that threw as well; it is repeated after a longer count of attempts.
      scheduleCheck();
      break;
    case RealtimeSessionCheck::ended:
      // Cleared before apply(), which would otherwise still find a check pending.
      checking_ = false;
      refusedToken_ = token;
      apply();
      break;
    case RealtimeSessionCheck::valid:
      log(QStringLiteral("the session is valid; reconnecting"), LogLevel::info);
      checking_ = false;
      apply();
      break;
  }
}

// Each state change restarts the wait, so the check back-off is reset only after an unbroken
// connection of stableTime.
void RealtimeConnectionManager::onState(RealtimeState state) {
  stableTimer_.reset();
  if (state != RealtimeState::connected) return;
  stableTimer_ = clock().startTimer(settings_.stableTime, [this] { checkAttempts_ = 0; });
}

}  // namespace talvio
