#pragma once

#include "core/network/connection_monitor.h"
#include "core/utils/reactive/stream.h"

#include <memory>

namespace talvio {

// Whether the backend counts as reachable, derived from the connection monitor.
class OnlineSignal {
 public:
  virtual ~OnlineSignal() = default;
  virtual bool isOnline() const = 0;
  // The current value first, then distinct changes.
  virtual Stream<bool> watch() const = 0;
};

// Online only while the monitor says online.
class ConnectionOnlineSignal final : public OnlineSignal {
 public:
  explicit ConnectionOnlineSignal(std::shared_ptr<ConnectionMonitor> monitor);
  bool isOnline() const override;
  Stream<bool> watch() const override;

 private:
  std::shared_ptr<ConnectionMonitor> monitor_;
};

// Online unless the monitor says offline: connecting still counts.
class NotOfflineSignal final : public OnlineSignal {
 public:
  explicit NotOfflineSignal(std::shared_ptr<ConnectionMonitor> monitor);
  bool isOnline() const override;
  Stream<bool> watch() const override;

 private:
  std::shared_ptr<ConnectionMonitor> monitor_;
};

}  // namespace talvio
