/*
 * Races a coroutine against a timer on the given clock. A spawned runner and the timer callback
 * share one race record, and whichever comes first marks it and completes the event the caller
 * awaits. The caller then throws the timeout, rethrows the task's error or returns its value.
 */
#include "features/calls/call_windows/domain/call_window_channel.h"

#include "core/diagnostics/uncaught_errors.h"

namespace talvio {

namespace {

struct CallWindowRace {
  CallWindowCompletion settled;
  bool finished = false;
  bool timedOut = false;
  QVariant value;
  std::exception_ptr error;
  std::unique_ptr<CallTimer> timer;
};

QCoro::Task<> runCallWindowRace(QCoro::Task<QVariant> task, std::shared_ptr<CallWindowRace> race) {
  QVariant value;
  std::exception_ptr error;
  try {
    value = co_await std::move(task);
  } catch (...) {
    error = std::current_exception();
  }
  // After a timeout the caller has its answer, so a late value or error is dropped here; the task
  // itself is not cancelled.
  if (race->timedOut) co_return;
  race->finished = true;
  race->value = std::move(value);
  race->error = error;
  if (race->timer) race->timer->cancel();
  race->settled.complete();
}

QCoro::Task<QVariant> asVariantTask(QCoro::Task<> task) {
  co_await std::move(task);
  co_return QVariant();
}

}  // namespace

QCoro::Task<QVariant> callWindowWithin(CallClock& clock, QCoro::Task<QVariant> task, std::chrono::milliseconds limit,
                                       QString label) {
  auto race = std::make_shared<CallWindowRace>();
  spawn(runCallWindowRace(std::move(task), race));
  if (!race->finished) {
    // The race owns the timer, so the callback holds it weakly; a shared pointer would form a
    // cycle. A task already finished needs no timer.
    race->timer = clock.after(limit, [weak = std::weak_ptr<CallWindowRace>(race)] {
      const auto race = weak.lock();
      if (!race || race->finished) return;
      race->timedOut = true;
      race->settled.complete();
    });
  }
  co_await race->settled.wait();
  if (race->timedOut) throw CallWindowTimeout(label, limit);
  if (race->error) std::rethrow_exception(race->error);
  co_return race->value;
}

QCoro::Task<> callWindowWithin(CallClock& clock, QCoro::Task<> task, std::chrono::milliseconds limit, QString label) {
  auto raced = callWindowWithin(clock, asVariantTask(std::move(task)), limit, std::move(label));
  co_await std::move(raced);
}

}  // namespace talvio
