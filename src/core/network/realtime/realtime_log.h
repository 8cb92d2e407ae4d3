#pragma once

#include "core/diagnostics/developer_log.h"

#include <QString>

#include <functional>

namespace talvio {

// Writes one line of the realtime log ("talvio.realtime"). Lines name the step
// and, for errors, only the error's type: never a token, header value or payload.
void realtimeLog(const QString& message, int level = LogLevel::info);

// How the realtime classes log; tests may pass their own.
using RealtimeLogFunction = std::function<void(const QString& message, int level)>;

}  // namespace talvio
