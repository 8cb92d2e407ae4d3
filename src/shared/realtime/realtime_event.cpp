/*
 * Gives realtime events their wire name, and some of their types a text form and equality.
 */
#include "shared/realtime/realtime_event.h"

namespace talvio {

QString RealtimeReactionCount::toString() const { return QStringLiteral("RealtimeReactionCount(%1)").arg(count); }

// Two absent payloads are equal, an absent and a present one differ, and two present ones compare
// by content.
bool PolicyUpdatedEvent::operator==(const PolicyUpdatedEvent& other) const {
  if (payload == other.payload) return true;
  if (!payload || !other.payload) return false;
  return *payload == *other.payload;
}

QString RealtimeEvent::name() const {
  return std::visit(
      [](const auto& event) -> QString {
        using T = std::decay_t<decltype(event)>;
        // These two carry their name as data.
        if constexpr (std::is_same_v<T, UnknownRealtimeEvent> || std::is_same_v<T, CallRealtimeEvent>) {
          return event.name;
        } else {
          return QString::fromLatin1(T::wireName);
        }
      },
      value_);
}

}  // namespace talvio
