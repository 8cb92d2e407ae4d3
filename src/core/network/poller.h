#pragma once

#include "core/domain/result.h"
#include "core/network/connection_monitor.h"
#include "core/network/foreground_signal.h"
#include "core/utils/clock.h"
#include "core/utils/reactive/stream.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvio {

// The options of a poller that do not depend on its value type.
struct PollerOptions {
  // While connected, polls come at most every 60 s.
  std::shared_ptr<SocketSignal> socket{};
  bool keepPollingInBackground = false;
  // How old the last fetch must be for a return to the foreground to fetch at
  // once; the interval when not given.
  std::optional<std::chrono::milliseconds> refreshOnResumeAfter{};
  std::function<void(const AppFailure&)> onFailure{};
  // The clock for time and timers; Clock::current() when null.
  Clock* clock = nullptr;
};

namespace detail {

// The untyped engine of Poller<T>; values travel as shared pointers.
class PollerCore : public std::enable_shared_from_this<PollerCore> {
 public:
  using Value = std::shared_ptr<const void>;
  using Fetch = std::function<QCoro::Task<Result<Value>>()>;
  using Equals = std::function<bool(const void*, const void*)>;

  static constexpr std::chrono::milliseconds socketPace{60000};
  static constexpr std::chrono::milliseconds socketLossGrace{2000};

  PollerCore(std::shared_ptr<ConnectionMonitor> monitor, QString label, Fetch fetch,
             std::shared_ptr<ForegroundSignal> foreground, std::chrono::milliseconds interval, PollerOptions options,
             Equals equals);
  ~PollerCore();

  Stream<Value> values() const;
  Stream<Value> watch();
  Stream<AppFailure> failures() const;
  QCoro::Task<Result<Value>> pollNow();
  std::optional<QCoro::Task<Result<Value>>> refreshIfOlderThan(std::chrono::milliseconds age);
  void push(Value value);
  void markChangedElsewhere();
  void dispose();
  std::optional<Value> held() const;
  std::chrono::milliseconds currentInterval() const;
  bool hasListener() const;
  bool isPolling() const { return static_cast<bool>(inFlight_); }

 private:
  struct Fetching;
  struct Streams;

  void start();
  void stop();
  bool mayPoll() const;
  void onConditions(bool backOnline);
  void onSocket(bool connected);
  void paceChange();
  void schedule(std::chrono::nanoseconds delay);
  std::chrono::nanoseconds graceLeft();
  std::chrono::nanoseconds sinceLastFetch() const;
  std::chrono::milliseconds backoffFor(const AppFailure& failure) const;
  void publish(Value value);
  QCoro::Task<> runFetch(std::shared_ptr<Fetching> fetching);
  static QCoro::Task<Result<Value>> outcomeOf(std::shared_ptr<Fetching> fetching);

  std::shared_ptr<ConnectionMonitor> monitor_;
  QString label_;
  Fetch fetch_;
  std::shared_ptr<ForegroundSignal> foreground_;
  std::chrono::milliseconds interval_;
  PollerOptions options_;
  Equals equals_;
  Clock& clock_;

  bool started_ = false;
  bool disposed_ = false;
  bool active_ = false;
  std::unique_ptr<TimerHandle> timer_;
  std::shared_ptr<Fetching> inFlight_;
  std::optional<std::chrono::nanoseconds> lastFetchAt_;
  int failureCount_ = 0;
  std::optional<AppFailure> lastFailure_;
  std::optional<std::chrono::nanoseconds> graceUntil_;
  std::optional<Value> held_;
  bool stale_ = false;
  std::unique_ptr<Streams> streams_;
};

}  // namespace detail

// Keeps one remote value fresh by fetching it again and again while somebody
// listens: it pauses in the background (unless told otherwise) and while the
// backend is offline, slows to 60 s while the realtime socket is up, backs off
// after failures and publishes a value only when it differs from the last one.
template <class T>
class Poller {
 public:
  using Fetch = std::function<QCoro::Task<Result<T>>()>;
  using Equals = std::function<bool(const T&, const T&)>;

  Poller(std::shared_ptr<ConnectionMonitor> monitor, QString label, Fetch fetch,
         std::shared_ptr<ForegroundSignal> foreground, std::chrono::milliseconds interval, PollerOptions options = {},
         Equals equals = {})
      : core_(std::make_shared<detail::PollerCore>(std::move(monitor), std::move(label), erase(std::move(fetch)),
                                                   std::move(foreground), interval, std::move(options),
                                                   eraseEquals(std::move(equals)))) {}
  ~Poller() { core_->dispose(); }
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

  // Published values, without replay; the first listener starts the poller,
  // the last one leaving stops it.
  Stream<T> values() const { return core_->values().map(unwrap); }
  // Like values(), but first the held value, when there is one and it is not stale.
  Stream<T> watch() const { return core_->watch().map(unwrap); }
  Stream<AppFailure> failures() const { return core_->failures(); }
  // Fetches now, or joins the fetch in flight.
  QCoro::Task<Result<T>> pollNow() { return typed(core_->pollNow()); }
  // The fetch in flight; nothing when the last fetch began less than `age` ago; else pollNow().
  std::optional<QCoro::Task<Result<T>>> refreshIfOlderThan(std::chrono::milliseconds age) {
    auto task = core_->refreshIfOlderThan(age);
    if (!task) return std::nullopt;
    return typed(std::move(*task));
  }
  // Publishes a value learned elsewhere, by the same rule as fetched ones.
  void push(T value) { core_->push(std::make_shared<const T>(std::move(value))); }
  // The next value is published even when equal, and watch() stops replaying.
  void markChangedElsewhere() { core_->markChangedElsewhere(); }
  void dispose() { core_->dispose(); }
  // The last published value.
  std::optional<T> value() const {
    const auto held = core_->held();
    if (!held) return std::nullopt;
    return unwrap(*held);
  }
  std::chrono::milliseconds currentInterval() const { return core_->currentInterval(); }
  // Whether the value stream has a listener.
  bool hasListener() const { return core_->hasListener(); }
  // Whether a poll is in flight.
  bool isPolling() const { return core_->isPolling(); }

 private:
  static T unwrap(const detail::PollerCore::Value& value) { return *static_cast<const T*>(value.get()); }

  static detail::PollerCore::Fetch erase(Fetch fetch) {
    return [fetch = std::move(fetch)]() -> QCoro::Task<Result<detail::PollerCore::Value>> {
      const Result<T> result = co_await fetch();
      if (const Err* err = result.err()) co_return *err;
      co_return Ok<detail::PollerCore::Value>{std::make_shared<const T>(result.ok()->value)};
    };
  }

  static detail::PollerCore::Equals eraseEquals(Equals equals) {
    return [equals = std::move(equals)](const void* a, const void* b) {
      const T& left = *static_cast<const T*>(a);
      const T& right = *static_cast<const T*>(b);
      if (equals) return equals(left, right);
      return left == right;
    };
  }

  static QCoro::Task<Result<T>> typed(QCoro::Task<Result<detail::PollerCore::Value>> task) {
    const auto result = co_await std::move(task);
    if (const Err* err = result.err()) co_return *err;
    co_return Ok<T>{unwrap(result.ok()->value)};
  }

  std::shared_ptr<detail::PollerCore> core_;
};

}  // namespace talvio
