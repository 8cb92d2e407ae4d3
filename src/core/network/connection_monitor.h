#pragma once

#include "core/utils/clock.h"
#include "core/utils/reactive/stream.h"
#include "core/utils/reactive/value_stream.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace talvio {

// Whether the backend API can be reached right now.
enum class ConnectionStatus {
  // The last request or probe got an answer.
  online,
  // A request got no answer; probing has started.
  connecting,
  // At least two probes in a row got no answer.
  offline,
};

// "ConnectionStatus.online".
QString toString(ConnectionStatus status);

class ConnectionMonitor {
 public:
  virtual ~ConnectionMonitor() = default;
  virtual ConnectionStatus status() const = 0;
  // The current status first, then every change.
  virtual Stream<ConnectionStatus> watch() const = 0;
};

// Learns reachability from the API client's reports; only after a request got
// no answer does it probe the backend, with a growing delay, until one comes.
class ApiConnectionMonitor final : public ConnectionMonitor {
 public:
  using Probe = std::function<QCoro::Task<bool>()>;

  static constexpr std::chrono::milliseconds firstProbeDelay{2000};
  static constexpr std::chrono::milliseconds longestProbeDelay{30000};
  static constexpr int offlineAfterFailedProbes = 2;

  explicit ApiConnectionMonitor(Clock& clock = Clock::current());
  ~ApiConnectionMonitor() override;
  ApiConnectionMonitor(const ApiConnectionMonitor&) = delete;
  ApiConnectionMonitor& operator=(const ApiConnectionMonitor&) = delete;

  ConnectionStatus status() const override { return status_.value(); }
  Stream<ConnectionStatus> watch() const override { return status_.watch(); }

  // The backend answered.
  void reportReachable();
  // A request got no answer, or a gateway error without a backend code.
  void reportUnreachable();
  // Keeps `probe` as the reachability probe and probes at once when not
  // online. The returned function removes it, unless another one replaced it.
  std::function<void()> attachProbe(Probe probe);
  // Stops probing and ends every watch; later reports are ignored.
  void dispose();

 private:
  void setStatus(ConnectionStatus status);
  void scheduleProbe();
  QCoro::Task<> runProbe();

  Clock& clock_;
  ValueStream<ConnectionStatus> status_{ConnectionStatus::online};
  Probe probe_;
  std::uint64_t probeGeneration_ = 0;
  std::unique_ptr<TimerHandle> probeTimer_;
  std::chrono::milliseconds probeDelay_{0};
  int failedProbes_ = 0;
  bool probing_ = false;
  bool disposed_ = false;
  // Expires with the monitor; running probes check it after their wait.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace talvio
