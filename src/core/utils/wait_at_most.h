#pragma once

#include "core/utils/clock.h"

#include <QCoroTask>

#include <chrono>

namespace talvio {

// Waits for `task` for at most `limit`. Returns true when it finished in time
// (rethrowing its error), false when the limit passed first; the task then keeps
// running and an error it raises later goes to the uncaught-error handler.
QCoro::Task<bool> waitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit,
                             Clock& clock = Clock::current());

}  // namespace talvio
