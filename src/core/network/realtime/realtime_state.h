#pragma once

#include <QString>

namespace talvio {

enum class RealtimeState { disconnected, connecting, connected };

// "disconnected", "connecting", "connected"
QString nameOf(RealtimeState state);
// "RealtimeState.connected"
QString toString(RealtimeState state);

}  // namespace talvio
