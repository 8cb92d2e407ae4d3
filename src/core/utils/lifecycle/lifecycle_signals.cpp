/*
 * Derives four boolean signals from the application's lifecycle state; they differ in how they
 * treat a window that is shown without the focus. One turns false at once, one stays true, one
 * stays true while pointer events keep arriving within idleAfter, and one falls after gracePeriod
 * and returns only on a resume. Each build subscribes to the lifecycle's changes and returns the
 * first value, counting an unknown state as true, and its onDispose ends what build started.
 * mirrorLifecycleSignal copies one signal into a ValueStream.
 */
#include "core/utils/lifecycle/lifecycle_signals.h"

#include "core/utils/lifecycle/pointer_activity.h"

namespace talvio {

namespace {

using std::chrono::milliseconds;

bool isResumedOrUnknown(std::optional<AppLifecycleState> state) {
  return !state || *state == AppLifecycleState::resumed;
}

bool isVisibleOrUnknown(std::optional<AppLifecycleState> state) { return !state || isVisibleState(*state); }

}  // namespace

// ---- AppForeground, AppVisible ----

bool AppForeground::build(Ref& ref) {
  const auto lifecycle = ref.watch(appLifecycleProvider);
  lifecycle_ =
      lifecycle->changes().listen([this](AppLifecycleState state) { setState(state == AppLifecycleState::resumed); });
  // The subscription's callback captures this, so it must not outlive the build that made it.
  ref.onDispose([this] { lifecycle_.cancel(); });
  return isResumedOrUnknown(lifecycle->state());
}

bool AppVisible::build(Ref& ref) {
  const auto lifecycle = ref.watch(appLifecycleProvider);
  lifecycle_ = lifecycle->changes().listen([this](AppLifecycleState state) { setState(isVisibleState(state)); });
  ref.onDispose([this] { lifecycle_.cancel(); });
  return isVisibleOrUnknown(lifecycle->state());
}

// ---- AppLive ----

AppLive::AppLive() = default;
AppLive::~AppLive() = default;

bool AppLive::build(Ref& ref) {
  const auto lifecycle = ref.watch(appLifecycleProvider);
  // Kept so that the timers and the readings compared in checkIdle come from the same clock.
  clock_ = &Clock::current();
  lastState_ = lifecycle->state();
  lifecycle_ = lifecycle->changes().listen([this](AppLifecycleState state) { onLifecycle(state); });
  pointerRoute_ = std::make_unique<PointerActivityRoute>([this] { notePointerActivity(); });
  // The subscription, the timer and the pointer route all call back into this object, so all three
  // end here.
  ref.onDispose([this] {
    lifecycle_.cancel();
    idleTimer_.reset();
    pointerRoute_.reset();
  });
  // The stream brings only later changes, so a start in the inactive state needs its countdown
  // begun here.
  if (lastState_ == AppLifecycleState::inactive) startIdleTimer();
  return isVisibleOrUnknown(lastState_);
}

void AppLive::notePointerActivity() {
  // Runs for every pointer event: outside the inactive state it does nothing,
  // and a running timer is not restarted, only told the time.
  if (lastState_ != AppLifecycleState::inactive) return;
  // No timer or a false state means the idle time has run out: turn true again and start a new
  // period. Otherwise the event only moves lastActivity_, which checkIdle reads when the timer
  // fires.
  if (!idleTimer_ || !state()) {
    setState(true);
    startIdleTimer();
    return;
  }
  lastActivity_ = clock_->monotonicNow();
}

void AppLive::onLifecycle(AppLifecycleState state) {
  // Stored before anything else because it decides whether notePointerActivity acts on the next
  // pointer event.
  lastState_ = state;
  switch (state) {
    case AppLifecycleState::resumed:
      idleTimer_.reset();
      setState(true);
      break;
    case AppLifecycleState::inactive:
      setState(true);
      startIdleTimer();
      break;
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
    case AppLifecycleState::detached:
      idleTimer_.reset();
      setState(false);
      break;
  }
}

void AppLive::startIdleTimer() {
  idleTimer_.reset();
  lastActivity_ = clock_->monotonicNow();
  idleTimer_ = clock_->startTimer(idleAfter, [this] { checkIdle(); });
}

void AppLive::checkIdle() {
  // Destroyed when this callback returns, not from inside the clock's call.
  const auto firing = std::move(idleTimer_);
  // The timer runs from the start of the period, not from the last event. If idleAfter were 10 s
  // and an event came at 4 s, the timer fires at 10 s with 6 s gone, and 4 s remain to wait.
  const auto remaining = std::chrono::nanoseconds(idleAfter) - (clock_->monotonicNow() - lastActivity_);
  if (remaining > std::chrono::nanoseconds::zero()) {
    // Rounded up, since cutting a last fraction of a millisecond to 0 would fire again before the
    // time is over.
    idleTimer_ = clock_->startTimer(std::chrono::ceil<milliseconds>(remaining), [this] { checkIdle(); });
    return;
  }
  setState(false);
}

// ---- AppActive ----

bool AppActive::build(Ref& ref) {
  const auto lifecycle = ref.watch(appLifecycleProvider);
  clock_ = &Clock::current();
  const auto state = lifecycle->state();
  lifecycle_ = lifecycle->changes().listen([this](AppLifecycleState next) { onLifecycle(next); });
  ref.onDispose([this] {
    lifecycle_.cancel();
    graceTimer_.reset();
  });
  // As in AppLive, a state that already holds sends no change, so the grace period starts here.
  if (state == AppLifecycleState::inactive) startGraceTimer();
  return isVisibleOrUnknown(state);
}

// Only a resume turns the signal true. Going from hidden to inactive leaves it false, where
// AppLive would turn true, and a repeated inactive report does not extend a grace period that is
// already running.
void AppActive::onLifecycle(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::resumed:
      graceTimer_.reset();
      setState(true);
      break;
    case AppLifecycleState::inactive:
      // Once false, losing the focus again changes nothing.
      if (this->state() && !graceTimer_) startGraceTimer();
      break;
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
    case AppLifecycleState::detached:
      graceTimer_.reset();
      setState(false);
      break;
  }
}

void AppActive::startGraceTimer() {
  graceTimer_ = clock_->startTimer(gracePeriod, [this] {
    // Empties graceTimer_ before the state changes, while the local keeps the timer alive until
    // its own callback ends.
    const auto firing = std::move(graceTimer_);
    setState(false);
  });
}

// ---- Providers ----

const NotifierProvider<AppForeground> appForegroundProvider{QStringLiteral("appForegroundProvider")};
const NotifierProvider<AppVisible> appVisibleProvider{QStringLiteral("appVisibleProvider")};
const NotifierProvider<AppLive> appLiveProvider{QStringLiteral("appLiveProvider")};
const NotifierProvider<AppActive> appActiveProvider{QStringLiteral("appActiveProvider")};

namespace {

template <typename P>
std::shared_ptr<ValueStream<bool>> mirror(const Ref& ref, const P& source) {
  // Starts with the source's present value, because the listener below passes on later changes.
  // Both callbacks share ownership of the signal, so it does not depend on the caller keeping its
  // pointer.
  auto signal = std::make_shared<ValueStream<bool>>(ref.read(source));
  // Listening, not watching: the caller keeps one signal object for the run.
  ref.listen(source, [signal](bool value) { signal->set(value); });
  ref.onDispose([signal] { signal->close(); });
  return signal;
}

}  // namespace

std::shared_ptr<ValueStream<bool>> mirrorLifecycleSignal(const Ref& ref, LifecycleSignal signal) {
  switch (signal) {
    case LifecycleSignal::foreground:
      return mirror(ref, appForegroundProvider);
    case LifecycleSignal::visible:
      return mirror(ref, appVisibleProvider);
    case LifecycleSignal::live:
      return mirror(ref, appLiveProvider);
    case LifecycleSignal::active:
      return mirror(ref, appActiveProvider);
  }
  return nullptr;
}

}  // namespace talvio
