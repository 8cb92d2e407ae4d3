/*
 * Holds the app lock's state: it loads the stored record, checks and changes the PIN, unlocks by
 * biometrics and locks again after time in the background. Status changes go through set(), which
 * also tells the recents privacy hook when the lock goes on or off. Operations that change the
 * record take a turn in queue_, so their read, check and write steps do not interleave;
 * recordWrongPin() and resetAttempts() run inside the caller's turn. The public coroutines hold a
 * shared_ptr to the controller and look at disposed_ after waiting. A correct PIN yields a grant,
 * which setPin() needs to replace a PIN.
 */
#include "features/app_lock/application/app_lock_controller.h"

#include "core/diagnostics/developer_log.h"
#include "features/app_lock/domain/app_lock_rules.h"

#include <QRandomGenerator>

namespace talvio {

namespace {

const QString kAppLockControllerLog = QStringLiteral("talvio.app_lock");
// Just under two seconds. nearAuthentication() compares whole milliseconds, so 1999 ms apart still
// counts as near and 2000 ms does not.
constexpr auto nearWindow = std::chrono::microseconds(1999999);
constexpr auto minimumAwayNearPrompt = std::chrono::seconds(2);
// Attempts that could not be read count as this many: one more wrong PIN signs out.
constexpr int unknownAttempts = AppLockRules::signOutAtAttempt - 1;

void warn(const QString& step, std::exception_ptr error) {
  developerLog(kAppLockControllerLog, LogLevel::warning, step, std::move(error));
}

// -1 for neither on nor off.
int onOffOf(const AppLockStatus& status) {
  // Loading and unsupported both end as -1, which set() uses to tell a real on or off from a state
  // without an answer.
  if (status.is<AppLockOn>()) return 1;
  if (status.is<AppLockOff>()) return 0;
  return -1;
}

}  // namespace

// Loading starts here and not in the constructor because load() calls shared_from_this(), which
// works only once a shared_ptr owns the object.
std::shared_ptr<AppLockController> AppLockController::create(Inputs inputs) {
  auto controller = std::make_shared<AppLockController>(std::move(inputs));
  if (controller->inputs_.supported) (void)controller->load();
  return controller;
}

// Without support the status stays AppLockUnsupported and load() never runs; checkPin() and
// setPin() then refuse, as they need an on or off state.
AppLockController::AppLockController(Inputs inputs)
    : inputs_(std::move(inputs)),
      clock_(inputs_.clock ? *inputs_.clock : Clock::current()),
      status_(inputs_.supported ? AppLockStatus(AppLockLoading{}) : AppLockStatus(AppLockUnsupported{})) {}

AppLockController::~AppLockController() { disposed_ = true; }

// Does not cancel running coroutines. They keep the object alive, notice the flag after their next
// wait and leave the status alone.
void AppLockController::dispose() { disposed_ = true; }

// The hook runs only when on or off is reached from a different state. Loading to off calls it
// with false; locking or unlocking an active lock does not call it.
void AppLockController::set(AppLockStatus next) {
  const int before = onOffOf(status_.value());
  status_.set(next);
  const int after = onOffOf(next);
  if (after >= 0 && after != before && inputs_.recentsPrivacy) inputs_.recentsPrivacy(after == 1);
}

// Setting the lowest bit keeps the grant from ever being 0. It stays valid until a new one
// replaces it or a wrong PIN, a stored new PIN, turning off or lockNow() clears it.
quint64 AppLockController::issueGrant() {
  grant_ = QRandomGenerator::system()->generate64() | 1;
  return *grant_;
}

// Empty both when no policy source was given and when the policy is not known yet; callers treat
// the two alike.
std::optional<SecurityPolicy> AppLockController::policy() const {
  return inputs_.policy ? inputs_.policy() : std::nullopt;
}

QCoro::Task<> AppLockController::load() {
  auto self = shared_from_this();
  std::optional<AppLockSettings> settings;
  PinAttempts attempts;
  bool unreadable = false;
  bool failed = false;
  try {
    settings = co_await inputs_.repository->readSettings();
    // If only this second read fails, `settings` is already filled, so the user's biometrics and
    // delay choices survive while the attempt count is treated as unknown.
    if (settings) attempts = co_await inputs_.repository->readAttempts();
  } catch (const UnreadableAppLockRecord&) {
    unreadable = true;
  } catch (...) {
    warn(QStringLiteral("could not read app lock: "), std::current_exception());
    failed = true;
  }
  // If the status moved on during the reads, their result is out of date and is dropped.
  if (disposed_ || !status().is<AppLockLoading>()) co_return;
  // Only a read that worked and found no record means off. Each kind of failure goes on below and
  // ends in a locked state.
  if (!settings && !unreadable && !failed) {
    set(AppLockOff{});
    co_return;
  }
  AppLockOn on;
  on.locked = true;
  if (settings) {
    on.biometricsEnabled = settings->biometricsEnabled;
    on.autoLock = settings->autoLock;
  }
  on.failedAttempts = (unreadable || failed) ? unknownAttempts : attempts.failed;
  // The stored end time lets a wait continue after a restart.
  if (!unreadable && !failed) on.wait = PinWait::resume(attempts.waitUntil, clock_.now());
  set(on);
  // Only a record that cannot be read asks for a sign-out; another read failure just leaves the
  // app locked with the strict count.
  if (unreadable && inputs_.signOut) inputs_.signOut->signOutAfterUnreadableLock();
}

QCoro::Task<PinCheck> AppLockController::checkPin(QString pin) {
  auto self = shared_from_this();
  const auto turn = co_await queue_.acquire({});
  const AppLockOn* on = status().on();
  if (!on) co_return PinStoreFailed{};
  // A PIN entered during a wait is neither checked nor counted.
  if (on->wait && on->wait->isRunning()) co_return PinWaiting{};
  std::optional<AppLockSettings> settings;
  try {
    settings = co_await inputs_.repository->readSettings();
  } catch (...) {
    warn(QStringLiteral("could not read the PIN: "), std::current_exception());
    // A failed read is not the user's mistake, so it returns before anything is counted.
    co_return PinStoreFailed{};
  }
  // Starts as false, so a missing record, a malformed PIN or a hash check that throws all continue
  // as a wrong PIN.
  bool right = false;
  if (settings && AppLockRules::isWellFormed(pin)) {
    try {
      right = co_await inputs_.hasher->verify(pin, settings->pin);
    } catch (...) {
      warn(QStringLiteral("could not check the PIN: "), std::current_exception());
    }
  }
  if (disposed_) co_return PinStoreFailed{};
  if (!right) co_return co_await recordWrongPin();
  co_await resetAttempts();
  if (disposed_) co_return PinStoreFailed{};
  // The status is fetched again because set() may have replaced it during the waits; a pointer
  // from before must not be used here.
  if (const AppLockOn* current = status().on()) {
    set(current->withLocked(false).withFailedAttempts(0).withWait(nullptr));
  }
  co_return PinAccepted{issueGrant()};
}

// Runs within checkPin()'s turn, so the count cannot change between reading and storing it. Any
// wrong PIN also voids an earlier grant.
QCoro::Task<PinCheck> AppLockController::recordWrongPin() {
  const AppLockOn* on = status().on();
  if (!on) co_return PinStoreFailed{};
  const int count = on->failedAttempts + 1;
  grant_.reset();
  // The final count is stored before the sign-out is requested, and a failed write does not hold
  // the sign-out back.
  if (count >= AppLockRules::signOutAtAttempt) {
    try {
      auto write = inputs_.repository->writeAttempts(PinAttempts{count, std::nullopt});
      co_await std::move(write);
    } catch (...) {
      warn(QStringLiteral("could not store the wrong PIN: "), std::current_exception());
    }
    if (inputs_.signOut) inputs_.signOut->signOutAfterTooManyPinAttempts();
    co_return PinSignedOut{};
  }
  std::shared_ptr<const PinWait> wait;
  std::optional<QDateTime> waitUntil;
  // Below this count both values stay empty. From it on, `wait` blocks checkPin() in this run and
  // `waitUntil` is the wall-clock end that load() resumes from.
  if (count >= AppLockRules::waitFromAttempt) {
    wait = PinWait::start(AppLockRules::waitLength);
    waitUntil = clock_.now().addSecs(AppLockRules::waitLength.count());
  }
  try {
    auto write = inputs_.repository->writeAttempts(PinAttempts{count, waitUntil});
    co_await std::move(write);
  } catch (...) {
    warn(QStringLiteral("could not store the wrong PIN: "), std::current_exception());
  }
  if (disposed_) co_return PinStoreFailed{};
  // Also reached when the write failed, so the count and the wait hold at least in memory.
  if (const AppLockOn* current = status().on()) set(current->withFailedAttempts(count).withWait(wait));
  // The attempts left are at least 1 here, since a count at the limit has already returned above.
  co_return PinRejected{AppLockRules::signOutAtAttempt - count, waitUntil};
}

// A failure is only logged, so it cannot turn an accepted PIN or a stored new one into an error.
QCoro::Task<> AppLockController::resetAttempts() {
  try {
    auto write = inputs_.repository->writeAttempts(PinAttempts{});
    co_await std::move(write);
  } catch (...) {
    warn(QStringLiteral("could not reset wrong PINs: "), std::current_exception());
  }
}

QCoro::Task<bool> AppLockController::setPin(QString pin, std::optional<quint64> grant) {
  auto self = shared_from_this();
  const auto turn = co_await queue_.acquire({});
  if (!AppLockRules::isWellFormed(pin)) co_return false;
  // A new PIN replaces a set one only right after the current PIN was checked.
  const bool fromOff = status().is<AppLockOff>();
  // The grant must equal the latest one issued, so a number kept from an earlier check no longer
  // works.
  const bool confirmed = status().is<AppLockOn>() && grant && grant_ && *grant == *grant_;
  if (!fromOff && !confirmed) co_return false;
  const AppLockStatus before = status();
  AppLockSettings settings;
  try {
    settings.pin = co_await inputs_.hasher->hash(pin);
    // Carries the biometrics and delay choices over to the new record; when no record exists, the
    // defaults of AppLockSettings apply.
    if (const auto stored = co_await inputs_.repository->readSettings()) {
      settings.biometricsEnabled = stored->biometricsEnabled;
      settings.autoLock = stored->autoLock;
    }
    co_await inputs_.repository->writeSettings(settings);
  } catch (...) {
    warn(QStringLiteral("could not store the PIN: "), std::current_exception());
    if (!disposed_) set(before);
    co_return false;
  }
  // The PIN is stored from here on, so the call reports success whatever follows.
  grant_.reset();
  co_await resetAttempts();
  if (!disposed_) {
    AppLockOn on;
    on.locked = false;
    on.biometricsEnabled = settings.biometricsEnabled;
    on.autoLock = settings.autoLock;
    set(on);
  }
  co_return true;
}

QCoro::Task<bool> AppLockController::turnOff() {
  auto self = shared_from_this();
  const auto turn = co_await queue_.acquire({});
  const auto known = policy();
  // An unknown policy refuses as well, because it might require the lock.
  if (!known || known->appLockRequired) co_return false;
  // Only an open lock may be removed.
  const AppLockOn* on = status().on();
  if (on && on->locked) co_return false;
  try {
    co_await inputs_.repository->clear();
  } catch (...) {
    warn(QStringLiteral("could not turn app lock off: "), std::current_exception());
    co_return false;
  }
  if (disposed_) co_return false;
  grant_.reset();
  set(AppLockOff{});
  co_return true;
}

// Reads the record afresh within its turn and writes it back whole, so `change` needs to touch
// only its own field and the PIN hash is kept. It takes the queue itself: callers must not hold a
// turn.
QCoro::Task<bool> AppLockController::updateSettings(std::function<AppLockSettings(AppLockSettings)> change) {
  auto self = shared_from_this();
  const auto turn = co_await queue_.acquire({});
  std::optional<AppLockSettings> written;
  try {
    const auto stored = co_await inputs_.repository->readSettings();
    if (!stored) co_return false;
    written = change(*stored);
    co_await inputs_.repository->writeSettings(*written);
  } catch (...) {
    warn(QStringLiteral("could not update app lock: "), std::current_exception());
    co_return false;
  }
  if (disposed_) co_return false;
  if (const AppLockOn* on = status().on()) {
    set(on->withBiometricsEnabled(written->biometricsEnabled).withAutoLock(written->autoLock));
  }
  co_return true;
}

// An empty delay is stored as such; effectiveDelay() reads it as zero while no policy is known.
QCoro::Task<bool> AppLockController::setAutoLock(std::optional<std::chrono::microseconds> delay) {
  return updateSettings([delay](AppLockSettings settings) {
    settings.autoLock = delay;
    return settings;
  });
}

QCoro::Task<BiometricResult> AppLockController::setBiometrics(bool enabled, QString reason) {
  auto self = shared_from_this();
  // Turning biometrics on needs a successful prompt first; turning them off does not.
  if (enabled) {
    const auto known = policy();
    if (known && !known->biometricsAllowed) co_return BiometricResult::unavailable;
    auto asked = prompt(reason);
    const BiometricResult answer = co_await std::move(asked);
    if (answer != BiometricResult::success) co_return answer;
  }
  std::function<AppLockSettings(AppLockSettings)> change = [enabled](AppLockSettings settings) {
    settings.biometricsEnabled = enabled;
    return settings;
  };
  auto storing = updateSettings(std::move(change));
  const bool stored = co_await std::move(storing);
  co_return stored ? BiometricResult::success : BiometricResult::unavailable;
}

QCoro::Task<BiometricResult> AppLockController::unlockWithBiometrics(QString reason) {
  auto self = shared_from_this();
  const AppLockOn* on = status().on();
  if (!on || !on->locked || !on->biometricsEnabled) co_return BiometricResult::unavailable;
  // biometricsUsable() needs a known policy, so the first one is awaited here. If that fails, the
  // check below still refuses.
  if (!policy() && inputs_.firstPolicy) {
    try {
      co_await inputs_.firstPolicy();
    } catch (...) {
      warn(QStringLiteral("policy unavailable: "), std::current_exception());
    }
  }
  if (disposed_ || !biometricsUsable()) co_return BiometricResult::unavailable;
  auto asked = prompt(reason);
  const BiometricResult answer = co_await std::move(asked);
  if (answer == BiometricResult::success && !disposed_) {
    {
      // The turn covers only this write and not the prompt, so a prompt left open does not block
      // PIN checks.
      const auto turn = co_await queue_.acquire({});
      co_await resetAttempts();
    }
    if (!disposed_) {
      if (const AppLockOn* current = status().on()) {
        set(current->withLocked(false).withFailedAttempts(0).withWait(nullptr));
      }
    }
  }
  co_return answer;
}

QCoro::Task<BiometricResult> AppLockController::prompt(QString reason) {
  auto self = shared_from_this();
  // While this is set onLifecycleChanged() ignores everything, so a prompt that sends the app to
  // the background does not lock it.
  authenticating_ = true;
  // Runs on success and on failure alike. It also drops a background start noted earlier, so the
  // next resume does not count that time.
  auto ended = [this] {
    authenticating_ = false;
    lastAuthenticationEnd_ = clock_.now();
    backgroundStart_.reset();
    backgroundStopwatch_.reset();
  };
  BiometricResult answer;
  try {
    answer = co_await inputs_.biometrics->authenticate(reason);
  } catch (...) {
    // Must come before the rethrow: otherwise authenticating_ would stay true and auto-lock would
    // stop reacting.
    ended();
    throw;
  }
  ended();
  co_return answer;
}

bool AppLockController::biometricsUsable() const {
  const AppLockOn* on = status().on();
  const auto known = policy();
  return on && on->biometricsEnabled && known && known->biometricsAllowed;
}

// Does nothing when the lock is off or already closed. Dropping the grant means that a PIN change
// begun before locking needs a new check.
void AppLockController::lockNow() {
  const AppLockOn* on = status().on();
  if (!on || on->locked) return;
  grant_.reset();
  set(on->withLocked(true));
}

bool AppLockController::nearAuthentication(const QDateTime& time) const {
  if (!lastAuthenticationEnd_) return false;
  // The distance is taken without its sign, so a time shortly before the end of the prompt counts
  // as near too.
  const auto apart = std::chrono::milliseconds(std::abs(lastAuthenticationEnd_->msecsTo(time)));
  return apart <= nearWindow;
}

// Without a policy the user's own choice applies, and no choice means zero, which locks at once.
std::chrono::microseconds AppLockController::effectiveDelay() const {
  const AppLockOn* on = status().on();
  if (!on) return std::chrono::microseconds::zero();
  if (const auto known = policy()) return SecurityPolicyAppLock::effectiveAutoLock(*known, on->autoLock);
  return on->autoLock.value_or(std::chrono::microseconds::zero());
}

void AppLockController::onLifecycleChanged(AppLifecycleState state) {
  if (authenticating_) return;
  switch (state) {
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
      // Hidden and paused can follow each other; the first sets the start, and the second must not
      // move it.
      if (backgroundStart_) return;
      backgroundStart_ = clock_.now();
      backgroundStopwatch_.emplace(clock_);
      backgroundStopwatch_->start();
      // With no delay the lock closes on leaving, unless a prompt has just ended. In that case the
      // decision is left to the resume.
      if (effectiveDelay().count() == 0 && !nearAuthentication(*backgroundStart_)) lockNow();
      return;
    case AppLifecycleState::resumed: {
      const auto start = backgroundStart_;
      const auto stopwatch = backgroundStopwatch_;
      backgroundStart_.reset();
      backgroundStopwatch_.reset();
      if (!start || !stopwatch) return;
      const auto wall = std::chrono::microseconds(start->msecsTo(clock_.now()) * 1000);
      // The longer measure counts: if the wall clock is set back while away, `wall` may even be
      // negative, but the stopwatch still gives the elapsed time.
      const auto away = std::max(wall, std::chrono::duration_cast<std::chrono::microseconds>(stopwatch->elapsed()));
      auto threshold = effectiveDelay();
      // With a delay of zero and a start close to a prompt, 1.5 s away stays open and 2 s locks.
      if (threshold < minimumAwayNearPrompt && nearAuthentication(*start)) threshold = minimumAwayNearPrompt;
      if (away >= threshold) lockNow();
      return;
    }
    case AppLifecycleState::inactive:
    case AppLifecycleState::detached:
      return;
  }
}

}  // namespace talvio
