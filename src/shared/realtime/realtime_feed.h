#pragma once

#include "shared/realtime/realtime_event.h"
#include "core/network/realtime/realtime_state.h"
#include "core/utils/reactive/stream.h"

#include <QString>

#include <variant>

namespace talvio {

// What features see of the realtime connection.
class RealtimeFeed {
 public:
  virtual ~RealtimeFeed() = default;
  // Server events in the order the server sent them (broadcast, nothing replayed).
  virtual Stream<RealtimeEvent> events() const = 0;
  // One item each time a connection is established after an earlier one was.
  virtual Stream<std::monostate> reconnected() const = 0;
  // The current state first, then every change.
  virtual Stream<RealtimeState> watchState() const = 0;
  // Sends a typing notice; true when the frame was handed to the socket.
  virtual bool emitTyping(const QString& chatId, bool isTyping) = 0;
};

}  // namespace talvio
