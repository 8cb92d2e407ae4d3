/*
 * Races a task against a clock timer through a shared Race whose outcome leaves pending only once:
 * runToEnd sets finished, the timer callback sets timedOut, and waitAtMost resumes on whichever
 * came first.
 */
#include "core/utils/wait_at_most.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/reactive/stream_await.h"
#include "core/utils/reactive/value_stream.h"

namespace talvio {

namespace {

enum class Outcome { pending, finished, timedOut };

struct Race {
  ValueStream<Outcome> outcome{Outcome::pending};
  std::exception_ptr error;
};

QCoro::Task<> runToEnd(QCoro::Task<> task, std::shared_ptr<Race> race) {
  std::exception_ptr error;
  try {
    co_await std::move(task);
  } catch (...) {
    error = std::current_exception();
  }
  // After a time-out waitAtMost no longer looks at race->error, so a late error is reported here.
  if (race->outcome.value() == Outcome::timedOut) {
    if (error) reportUncaughtError(error);
    co_return;
  }
  // Stored before the outcome is set, since waitAtMost reads the error once it sees the outcome
  // change.
  race->error = error;
  race->outcome.set(Outcome::finished);
}

}  // namespace

QCoro::Task<bool> waitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit, Clock& clock) {
  auto race = std::make_shared<Race>();
  auto timer = clock.startTimer(limit, [race] {
    if (race->outcome.value() == Outcome::pending) race->outcome.set(Outcome::timedOut);
  });
  spawn(runToEnd(std::move(task), race));
  const auto outcome =
      co_await firstWhere(race->outcome.watch(), [](Outcome value) { return value != Outcome::pending; });
  if (race->error) std::rethrow_exception(race->error);
  co_return outcome == Outcome::finished;
}

}  // namespace talvio
