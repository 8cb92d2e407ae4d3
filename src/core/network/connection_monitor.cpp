/*
 * Tracks reachability as a small state machine fed by request reports and timed probes. An
 * unreachable report starts the cycle of scheduleProbe and runProbe, which repeats until a probe
 * or a request is answered; reportReachable then clears the timer, the failure count and the
 * delay.
 */
#include "core/network/connection_monitor.h"

#include <algorithm>

namespace talvio {

QString toString(ConnectionStatus status) {
  switch (status) {
    case ConnectionStatus::online:
      return QStringLiteral("ConnectionStatus.online");
    case ConnectionStatus::connecting:
      return QStringLiteral("ConnectionStatus.connecting");
    case ConnectionStatus::offline:
      return QStringLiteral("ConnectionStatus.offline");
  }
  return {};
}

ApiConnectionMonitor::ApiConnectionMonitor(Clock& clock) : clock_(clock) {}

ApiConnectionMonitor::~ApiConnectionMonitor() { dispose(); }

void ApiConnectionMonitor::setStatus(ConnectionStatus status) {
  // A closed stream takes the value without telling anyone.
  status_.set(status);
}

void ApiConnectionMonitor::reportReachable() {
  if (disposed_) return;
  probeTimer_.reset();
  failedProbes_ = 0;
  probeDelay_ = std::chrono::milliseconds(0);
  setStatus(ConnectionStatus::online);
}

void ApiConnectionMonitor::reportUnreachable() {
  if (disposed_) return;
  // Only online drops to connecting; a further report while offline must not make the status look
  // better.
  if (status() == ConnectionStatus::online) setStatus(ConnectionStatus::connecting);
  // Keeps a single probe cycle going, however many requests fail at once.
  if (!probeTimer_ && !probing_) scheduleProbe();
}

void ApiConnectionMonitor::scheduleProbe() {
  // Successive delays are 2, 4, 8, 16 and then 30 seconds, as the doubled 32 is capped.
  probeDelay_ = probeDelay_.count() == 0 ? firstProbeDelay : std::min(probeDelay_ * 2, longestProbeDelay);
  probeTimer_ = clock_.startTimer(probeDelay_, [this] {
    // Empties probeTimer_ before the probe runs, so that scheduleProbe can store the next timer
    // while this handle lives until the callback ends.
    const auto firing = std::move(probeTimer_);
    runProbe();
  });
}

QCoro::Task<> ApiConnectionMonitor::runProbe() {
  if (disposed_ || status() == ConnectionStatus::online || !probe_) co_return;
  const std::weak_ptr<bool> alive = alive_;
  probing_ = true;
  bool answered = false;
  try {
    answered = co_await probe_();
  } catch (...) {
    answered = false;
  }
  // The monitor may have been destroyed during the wait, so no member may be touched before this
  // check.
  if (alive.expired()) co_return;
  probing_ = false;
  if (disposed_) co_return;
  if (answered) {
    reportReachable();
    co_return;
  }
  // A request may have reported reachable meanwhile: then this failure is stale.
  if (status() == ConnectionStatus::online) co_return;
  ++failedProbes_;
  // The first failed probe leaves the status at connecting; the second makes it offline.
  if (failedProbes_ >= offlineAfterFailedProbes) setStatus(ConnectionStatus::offline);
  if (!probeTimer_) scheduleProbe();
}

std::function<void()> ApiConnectionMonitor::attachProbe(Probe probe) {
  probe_ = std::move(probe);
  const std::uint64_t generation = ++probeGeneration_;
  if (!disposed_ && status() != ConnectionStatus::online && !probeTimer_ && !probing_) runProbe();
  return [this, generation, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired() || probeGeneration_ != generation) return;
    probe_ = nullptr;
  };
}

void ApiConnectionMonitor::dispose() {
  if (disposed_) return;
  disposed_ = true;
  probeTimer_.reset();
  status_.close();
}

}  // namespace talvio
