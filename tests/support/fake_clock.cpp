/*
 * Keeps simulated time as one monotonic reading plus a map of timers sorted by due time and
 * creation number. startTimer() adds an entry and returns a handle; advance() takes entries from
 * the front, sets the reading to their due time and calls them. Clock and handles meet in State,
 * which handles reference only weakly, so one that outlives the clock is simply inactive.
 */
#include "support/fake_clock.h"

#include <map>
#include <stdexcept>
#include <utility>

namespace talvio {

namespace {
struct Timer {
  std::function<void()> fire;
  std::chrono::nanoseconds interval;
  bool repeating;
};
using Key = std::pair<std::chrono::nanoseconds, std::uint64_t>;  // due time, creation order
}  // namespace

struct FakeClock::State {
  // Wall time is derived from the monotonic time since the last setNow(), so
  // many small steps do not lose their sub-millisecond parts.
  QDateTime wallBase;
  std::chrono::nanoseconds wallBaseAt{0};
  std::chrono::nanoseconds monotonic{0};
  std::uint64_t nextSequence = 0;
  bool advancing = false;
  // Owns the queued timers: handles hold weak pointers, so a one-shot timer that has fired no
  // longer counts as active.
  std::map<Key, std::shared_ptr<Timer>> timers;

  QDateTime now() const {
    // Truncates only the total: two steps of 1.5 ms read as 1 ms, then 3 ms.
    return wallBase.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(monotonic - wallBaseAt).count());
  }
  void setNow(const QDateTime& nowUtc) {
    wallBase = nowUtc.toUTC();
    // Without the new base point, monotonic time that passed before the call would be added to the
    // new wall time.
    wallBaseAt = monotonic;
  }
};

namespace {

class FakeTimerHandle final : public TimerHandle {
 public:
  FakeTimerHandle(std::weak_ptr<FakeClock::State> state, std::weak_ptr<Timer> timer)
      : state_(std::move(state)), timer_(std::move(timer)) {}

  ~FakeTimerHandle() override {
    auto state = state_.lock();
    auto timer = timer_.lock();
    if (!state || !timer) return;
    // Searches by identity because a repeating timer gets a new key each time it is queued again.
    for (auto it = state->timers.begin(); it != state->timers.end(); ++it) {
      if (it->second == timer) {
        state->timers.erase(it);
        break;
      }
    }
  }

  bool isActive() const override {
    auto state = state_.lock();
    auto timer = timer_.lock();
    if (!state || !timer) return false;
    for (const auto& entry : state->timers) {
      if (entry.second == timer) return true;
    }
    return false;
  }

 private:
  std::weak_ptr<FakeClock::State> state_;
  std::weak_ptr<Timer> timer_;
};

}  // namespace

FakeClock::FakeClock() : FakeClock(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)) {}

FakeClock::FakeClock(QDateTime nowUtc, std::chrono::nanoseconds monotonic) : state_(std::make_shared<State>()) {
  // Must precede setNow(), which records this reading; otherwise the default clock would start an
  // hour past nowUtc.
  state_->monotonic = monotonic;
  state_->setNow(nowUtc);
}

FakeClock::~FakeClock() = default;

QDateTime FakeClock::now() const { return state_->now(); }

std::chrono::nanoseconds FakeClock::monotonicNow() const { return state_->monotonic; }

std::unique_ptr<TimerHandle> FakeClock::startTimer(std::chrono::milliseconds delay, std::function<void()> fire,
                                                   bool repeating) {
  const auto wait = std::max(std::chrono::nanoseconds(delay), std::chrono::nanoseconds::zero());
  // A repeating timer of zero would fire forever inside one advance().
  const auto interval = repeating ? std::max(wait, std::chrono::nanoseconds(std::chrono::milliseconds(1))) : wait;
  auto timer = std::make_shared<Timer>(Timer{std::move(fire), interval, repeating});
  state_->timers.emplace(Key{state_->monotonic + wait, state_->nextSequence++}, timer);
  return std::make_unique<FakeTimerHandle>(state_, timer);
}

void FakeClock::setNow(const QDateTime& nowUtc) { state_->setNow(nowUtc); }

void FakeClock::advance(std::chrono::nanoseconds by) {
  if (by < std::chrono::nanoseconds::zero()) throw std::invalid_argument("FakeClock cannot go back");
  if (state_->advancing) throw std::logic_error("FakeClock::advance called from a timer");
  auto state = state_;  // a timer may destroy the clock's owner
  state->advancing = true;
  const auto target = state->monotonic + by;
  try {
    // Looks at the front afresh each round, since a callback may add or erase entries.
    while (!state->timers.empty() && state->timers.begin()->first.first <= target) {
      auto entry = state->timers.begin();
      const auto due = entry->first.first;
      auto timer = entry->second;
      state->timers.erase(entry);
      if (timer->repeating) {
        // Queued again before the call, so a callback can cancel its own timer by dropping the
        // handle. Counting from the due time keeps the rhythm: a 16 ms timer under advance(40 ms)
        // fires at 16 and 32 and stays queued for 48.
        state->timers.emplace(Key{due + timer->interval, state->nextSequence++}, timer);
      }
      state->monotonic = std::max(due, state->monotonic);
      auto fire = timer->fire;  // kept alive even if the handle goes during the call
      fire();
    }
  } catch (...) {
    // After a throw the time stays at that timer's due time and later timers remain queued, so
    // another advance() can continue from there.
    state->advancing = false;
    throw;
  }
  state->monotonic = target;
  state->advancing = false;
}

std::size_t FakeClock::pendingTimers() const { return state_->timers.size(); }

std::chrono::nanoseconds FakeClock::nextTimerIn() const {
  if (state_->timers.empty()) return std::chrono::nanoseconds(-1);
  // Zero means a timer is already due and flush() would fire it.
  return state_->timers.begin()->first.first - state_->monotonic;
}

}  // namespace talvio
