#pragma once

#include "core/di/notifier.h"
#include "core/utils/clock.h"
#include "core/utils/lifecycle/app_lifecycle.h"
#include "core/utils/reactive/subscription.h"
#include "core/utils/reactive/value_stream.h"

#include <chrono>
#include <memory>
#include <optional>

namespace talvio {

class PointerActivityRoute;

// True exactly while the application is resumed (and while its state is not
// yet known).
class AppForeground final : public Notifier<bool> {
 public:
  bool build(Ref& ref) override;

 private:
  Subscription lifecycle_;
};

// True while the main window is shown: resumed or inactive (or not yet known).
class AppVisible final : public Notifier<bool> {
 public:
  bool build(Ref& ref) override;

 private:
  Subscription lifecycle_;
};

// Like visible, except that a window shown without the focus stops being live
// after idleAfter without pointer activity, and becomes live again at the
// next one. Elapsed time runs on the monotonic clock.
class AppLive final : public Notifier<bool> {
 public:
  static constexpr std::chrono::seconds idleAfter{180};

  AppLive();
  ~AppLive() override;

  bool build(Ref& ref) override;

  // The user moved, pressed or scrolled a pointer. Called by the notifier's
  // own application-wide pointer route.
  void notePointerActivity();

 private:
  void onLifecycle(AppLifecycleState state);
  void startIdleTimer();
  void checkIdle();

  Clock* clock_ = nullptr;
  std::optional<AppLifecycleState> lastState_;
  std::chrono::nanoseconds lastActivity_{0};
  std::unique_ptr<TimerHandle> idleTimer_;
  std::unique_ptr<PointerActivityRoute> pointerRoute_;
  Subscription lifecycle_;
};

// True while resumed, and for gracePeriod after the window loses the focus, so
// that a short trip to another window does not count as leaving.
class AppActive final : public Notifier<bool> {
 public:
  static constexpr std::chrono::seconds gracePeriod{2};

  bool build(Ref& ref) override;

 private:
  void onLifecycle(AppLifecycleState state);
  void startGraceTimer();

  Clock* clock_ = nullptr;
  std::unique_ptr<TimerHandle> graceTimer_;
  Subscription lifecycle_;
};

// The four lifecycle signals; kept alive. Listeners hear only changes.
extern const NotifierProvider<AppForeground> appForegroundProvider;
extern const NotifierProvider<AppVisible> appVisibleProvider;
extern const NotifierProvider<AppLive> appLiveProvider;
extern const NotifierProvider<AppActive> appActiveProvider;

enum class LifecycleSignal { foreground, visible, live, active };

// A lifecycle signal in the shape that network services take a foreground
// signal: the current value plus a stream of later, distinct changes
// (ValueStream::value and ValueStream::changes). For use inside a provider's
// build: it starts with the signal's current value, follows it without
// rebuilding that provider, and is closed when that provider is disposed.
std::shared_ptr<ValueStream<bool>> mirrorLifecycleSignal(const Ref& ref, LifecycleSignal signal);

}  // namespace talvio
