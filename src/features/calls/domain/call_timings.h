#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace talvio {

// The fixed limits of the call state machine.
struct CallTimings {
  std::chrono::milliseconds ringTimeout{std::chrono::seconds(35)};
  std::chrono::milliseconds endScreenTime{std::chrono::seconds(3)};
  std::chrono::milliseconds controlsTimeout{std::chrono::seconds(4)};
  std::chrono::milliseconds connectTimeout{std::chrono::seconds(30)};
  std::chrono::milliseconds reconnectTimeout{std::chrono::seconds(30)};

  bool operator==(const CallTimings&) const = default;
};

// A started call timer; cancelling one that fired or was cancelled does nothing.
class CallTimer {
 public:
  virtual ~CallTimer() = default;
  virtual void cancel() = 0;
};

// All time the calls depend on.
class CallClock {
 public:
  virtual ~CallClock() = default;
  // Calls `fire` once, after `delay`.
  virtual std::unique_ptr<CallTimer> after(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
  // Calls `fire` once a second, the first time a second from now, until cancelled.
  virtual std::unique_ptr<CallTimer> every(std::function<void()> fire) = 0;
  // Now, in UTC.
  virtual QDateTime now() const = 0;
};

// The call clock over the application's clock (a fake one in tests).
class SystemCallClock final : public CallClock {
 public:
  std::unique_ptr<CallTimer> after(std::chrono::milliseconds delay, std::function<void()> fire) override;
  std::unique_ptr<CallTimer> every(std::function<void()> fire) override;
  QDateTime now() const override;
};

}  // namespace talvio
