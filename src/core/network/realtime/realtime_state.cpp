/*
 * Maps the connection states to their text names.
 */
#include "core/network/realtime/realtime_state.h"

namespace talvio {

QString nameOf(RealtimeState state) {
  switch (state) {
    case RealtimeState::disconnected:
      return QStringLiteral("disconnected");
    case RealtimeState::connecting:
      return QStringLiteral("connecting");
    case RealtimeState::connected:
      return QStringLiteral("connected");
  }
  // Reached only by a value outside the enum; without a default case, compilers can warn about an
  // unhandled state.
  return {};
}

QString toString(RealtimeState state) { return QStringLiteral("RealtimeState.") + nameOf(state); }

}  // namespace talvio
