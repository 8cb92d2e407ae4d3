/*
 * Repeats a fetch on a timer while someone listens and conditions allow, and publishes its values
 * and failures. Listening to values leads to start(), which subscribes to the foreground,
 * connection and socket signals; these pause, resume or re-pace the polling. Timers and callers
 * meet in pollNow(), which keeps at most one fetch in flight and lets everyone who asks meanwhile
 * share its result. runFetch() publishes the outcome and then schedules the next poll, at the
 * current interval after a success or a growing backoff after a failure.
 */
#include "core/network/poller.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/reactive/stream_await.h"
#include "core/utils/reactive/stream_controller.h"
#include "core/utils/reactive/subscription.h"

#include <algorithm>

namespace talvio::detail {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

namespace {
const QString kPollerLog = QStringLiteral("talvio.poller");
}

// One fetch that pollNow(), refreshIfOlderThan() and timers share.
struct PollerCore::Fetching {
  // Empty while the fetch runs, and filled before done fires.
  std::optional<Result<Value>> result;
  StreamController<bool> done;
};

struct PollerCore::Streams {
  StreamController<Value> values;
  StreamController<AppFailure> failures;
  SubscriptionBag conditions;
};

PollerCore::PollerCore(std::shared_ptr<ConnectionMonitor> monitor, QString label, Fetch fetch,
                       std::shared_ptr<ForegroundSignal> foreground, milliseconds interval, PollerOptions options,
                       Equals equals)
    : monitor_(std::move(monitor)),
      label_(std::move(label)),
      fetch_(std::move(fetch)),
      foreground_(std::move(foreground)),
      interval_(interval),
      options_(std::move(options)),
      equals_(std::move(equals)),
      clock_(options_.clock ? *options_.clock : Clock::current()),
      streams_(std::make_unique<Streams>()) {
  // Only values carries these callbacks: listening to failures alone starts no polling.
  streams_->values = StreamController<Value>([this] { start(); }, [this] { stop(); });
}

PollerCore::~PollerCore() { dispose(); }

Stream<PollerCore::Value> PollerCore::values() const { return streams_->values.stream(); }

Stream<AppFailure> PollerCore::failures() const { return streams_->failures.stream(); }

Stream<PollerCore::Value> PollerCore::watch() {
  // Weak, so that this closure does not keep the poller alive.
  std::weak_ptr<PollerCore> weak = weak_from_this();
  return Stream<Value>([weak, values = values()](Listener<Value> out) {
    // Copied before the listener is moved into listen(), because the held value is delivered
    // through it afterwards.
    auto onData = out.onData;
    Subscription subscription = values.listen(std::move(out));
    // Subscribed first: that may start the poller, and a held value follows at once.
    if (auto core = weak.lock(); core && subscription && core->held_ && !core->stale_) onData(*core->held_);
    return subscription;
  });
}

std::optional<PollerCore::Value> PollerCore::held() const { return held_; }

bool PollerCore::hasListener() const { return !disposed_ && streams_ && streams_->values.hasListener(); }

milliseconds PollerCore::currentInterval() const {
  // A connected socket can only slow the polling: an interval already longer than socketPace
  // stays.
  if (options_.socket && options_.socket->isConnected()) return std::max(interval_, socketPace);
  return interval_;
}

bool PollerCore::mayPoll() const {
  return started_ && !disposed_ && (foreground_->isForeground() || options_.keepPollingInBackground) &&
         monitor_->status() != ConnectionStatus::offline;
}

void PollerCore::start() {
  if (disposed_) return;
  started_ = true;
  // Decided before subscribing, so the monitor's first status finds it settled.
  active_ = mayPoll();
  // A return to the foreground passes false, so a recent fetch may postpone the next; a status
  // other than offline passes true and skips that check.
  streams_->conditions += foreground_->watch().listen([this](const bool&) { onConditions(false); });
  streams_->conditions += monitor_->watch().listen(
      [this](const ConnectionStatus& status) { onConditions(status != ConnectionStatus::offline); });
  if (options_.socket) {
    streams_->conditions += options_.socket->watch().listen([this](const bool& connected) { onSocket(connected); });
  }
  if (active_) pollNow();
}

// A running fetch is not cancelled: it still publishes its result, but schedule() then sets no
// timer because mayPoll() is false.
void PollerCore::stop() {
  started_ = false;
  active_ = false;
  timer_.reset();
  streams_->conditions.cancelAll();
}

// Needs lastFetchAt_ to be set, which callers check first. The time counts from the start of the
// last fetch, not its end.
nanoseconds PollerCore::sinceLastFetch() const { return clock_.monotonicNow() - *lastFetchAt_; }

void PollerCore::onConditions(bool backOnline) {
  const bool wasActive = active_;
  active_ = mayPoll();
  if (!active_) {
    timer_.reset();
    return;
  }
  // An active poller keeps its timer, and a running fetch schedules the next poll itself.
  if (wasActive || inFlight_) return;
  const milliseconds resumeAfter = options_.refreshOnResumeAfter.value_or(interval_);
  if (!backOnline && lastFetchAt_ && sinceLastFetch() < resumeAfter) {
    // With a 30 s interval, no socket and a fetch 10 s ago, the next poll comes in 20 s.
    schedule(std::max(nanoseconds(0), nanoseconds(currentInterval()) - sinceLastFetch()));
  } else {
    pollNow();
  }
}

void PollerCore::onSocket(bool connected) {
  if (connected) {
    graceUntil_.reset();
  } else {
    // Until the grace ends, schedule() lets no timer fire, so a socket that reconnects in time
    // returns to its slower pace without an extra poll. A direct pollNow() is not held back.
    graceUntil_ = clock_.monotonicNow() + socketLossGrace;
  }
  paceChange();
}

void PollerCore::paceChange() {
  if (!active_ || !mayPoll() || inFlight_ || !lastFetchAt_) return;
  // After a failure the backoff still governs, so a socket change cannot cut it short.
  const milliseconds wait = failureCount_ > 0 && lastFailure_ ? backoffFor(*lastFailure_) : currentInterval();
  const nanoseconds remaining = nanoseconds(wait) - sinceLastFetch();
  // If the new wait is 10 s and the last fetch was 25 s ago, the remainder is -15 s: the poll goes
  // out now, or at the end of the grace if some is left.
  if (remaining > nanoseconds(0) || graceLeft() > nanoseconds(0)) {
    schedule(remaining);
  } else {
    pollNow();
  }
}

nanoseconds PollerCore::graceLeft() {
  if (!graceUntil_) return nanoseconds(0);
  const nanoseconds now = clock_.monotonicNow();
  if (*graceUntil_ > now) return *graceUntil_ - now;
  graceUntil_.reset();
  return nanoseconds(0);
}

void PollerCore::schedule(nanoseconds delay) {
  timer_.reset();
  if (!mayPoll()) return;
  const nanoseconds wait = std::max({delay, graceLeft(), nanoseconds(0)});
  // Whole milliseconds, rounded up so a timer never fires before its time.
  const auto ms = std::chrono::ceil<milliseconds>(wait);
  timer_ = clock_.startTimer(ms, [this] {
    // pollNow() resets timer_, so the handle is moved to a local that lives until the callback
    // ends.
    const auto firing = std::move(timer_);
    pollNow();
  });
}

milliseconds PollerCore::backoffFor(const AppFailure& failure) const {
  const milliseconds base = currentInterval();
  const milliseconds maxBackoff = std::max(interval_ * 8, socketPace);
  const milliseconds cap = std::max(maxBackoff, base);
  milliseconds wait = base;
  // The count already includes this failure. From a base of 10 s and a cap of 80 s, failures wait
  // 20, 40, 80 and then 80 s again.
  for (int i = 0; i < failureCount_ && wait < cap; ++i) wait *= 2;
  wait = std::min(wait, cap);
  if (const auto* limited = failure.as<AppFailureRateLimited>(); limited && limited->retryAfter) {
    // Applied after the cap, so a longer wait asked for by the server is kept in full.
    wait = std::max(wait, std::chrono::ceil<milliseconds>(*limited->retryAfter));
  }
  return wait;
}

QCoro::Task<Result<PollerCore::Value>> PollerCore::outcomeOf(std::shared_ptr<Fetching> fetching) {
  // A waiter that comes after done has fired must take the stored result, or it would wait for a
  // signal already gone.
  if (!fetching->result) co_await firstOf(fetching->done.stream());
  // A copy: every waiter reads the same result.
  co_return Result<Value>(*fetching->result);
}

QCoro::Task<Result<PollerCore::Value>> PollerCore::pollNow() {
  timer_.reset();
  if (inFlight_) return outcomeOf(inFlight_);
  lastFetchAt_ = clock_.monotonicNow();
  auto fetching = std::make_shared<Fetching>();
  // Set before runFetch(), which starts running at once and may finish before it returns; set
  // afterwards, it would stay in place and block later fetches.
  inFlight_ = fetching;
  runFetch(fetching);
  return outcomeOf(fetching);
}

std::optional<QCoro::Task<Result<PollerCore::Value>>> PollerCore::refreshIfOlderThan(milliseconds age) {
  if (inFlight_) return outcomeOf(inFlight_);
  // Failed fetches count as well, since lastFetchAt_ is set when a fetch starts.
  if (lastFetchAt_ && sinceLastFetch() < age) return std::nullopt;
  return pollNow();
}

QCoro::Task<> PollerCore::runFetch(std::shared_ptr<Fetching> fetching) {
  // The poller's owner may let go of it while the fetch runs.
  const auto self = shared_from_this();
  std::optional<Result<Value>> result;
  try {
    result.emplace(co_await fetch_());
  } catch (...) {
    const QString type = errorTypeName(std::current_exception());
    developerLog(kPollerLog, LogLevel::warning, label_ + QStringLiteral(": fetch threw ") + type);
    result.emplace(Err{AppFailure::unknown(label_ + QStringLiteral(" threw ") + type)});
  }
  // Cleared before anyone is notified, so a listener that calls pollNow() starts a new fetch
  // instead of joining this finished one.
  if (inFlight_ == fetching) inFlight_.reset();
  if (!disposed_) {
    if (const auto* ok = result->ok()) {
      failureCount_ = 0;
      lastFailure_.reset();
      publish(ok->value);
      schedule(currentInterval());
    } else {
      const AppFailure failure = result->err()->failure;
      ++failureCount_;
      lastFailure_ = failure;
      if (options_.onFailure) options_.onFailure(failure);
      streams_->failures.add(failure);
      schedule(backoffFor(failure));
    }
  }
  // Done even after dispose, and after a throw became an Err, so that waiters are still answered.
  fetching->result = std::move(result);
  fetching->done.add(true);
}

void PollerCore::publish(Value value) {
  // An equal value is dropped unless the held one is stale; then it goes out even if unchanged.
  if (held_ && !stale_ && equals_(held_->get(), value.get())) return;
  stale_ = false;
  held_ = value;
  streams_->values.add(value);
}

// Leaves the timer, failure count and last fetch time as they are.
void PollerCore::push(Value value) { publish(std::move(value)); }

void PollerCore::markChangedElsewhere() {
  // The value stays in held(), but watch() stops replaying it until the next publish. No fetch is
  // started.
  if (held_) stale_ = true;
}

void PollerCore::dispose() {
  if (disposed_) return;
  // Set first, so that start() and mayPoll() refuse from here on.
  disposed_ = true;
  stop();
  streams_->values.close();
  streams_->failures.close();
}

}  // namespace talvio::detail
