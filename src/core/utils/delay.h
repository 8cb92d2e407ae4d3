#pragma once

#include "core/utils/clock.h"

#include <QCoroTask>

#include <chrono>

namespace talvio {

// Resumes after `delay` on `clock`'s timers: a fake clock's advance() resumes it.
// The clock must outlive the wait.
QCoro::Task<> delayFor(std::chrono::milliseconds delay, Clock& clock = Clock::current());

}  // namespace talvio
