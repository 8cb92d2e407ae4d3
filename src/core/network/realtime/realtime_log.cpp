/*
 * Forwards realtime log lines to the developer log under one name.
 */
#include "core/network/realtime/realtime_log.h"

namespace talvio {

void realtimeLog(const QString& message, int level) { developerLog(QStringLiteral("talvio.realtime"), level, message); }

}  // namespace talvio
