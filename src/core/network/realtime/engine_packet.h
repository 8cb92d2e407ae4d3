#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace talvio {

// Engine.IO 4 packet types; the position is the type digit on the wire.
enum class EnginePacketType { open, close, ping, pong, message, upgrade, noop };

// "open", "ping", ...
QString nameOf(EnginePacketType type);
// "EnginePacketType.open"
QString toString(EnginePacketType type);

// One Engine.IO text packet: its type and the rest of the frame.
struct EnginePacket {
  EnginePacketType type = EnginePacketType::noop;
  QString data;

  // The type digit followed by the data.
  QString encode() const;
  // None for an empty frame or one that does not start with a digit 0 to 6.
  static std::optional<EnginePacket> tryParse(const QString& frame);
  // "EnginePacket(<type>)": never the data.
  QString toString() const;

  bool operator==(const EnginePacket&) const = default;
};

// The timings of the Engine.IO open packet.
struct EngineHandshake {
  static constexpr std::chrono::milliseconds defaultPingInterval{25000};
  static constexpr std::chrono::milliseconds defaultPingTimeout{20000};
  // A server's values are kept within these bounds before they reach a timer.
  static constexpr std::chrono::milliseconds minimumTiming{100};
  static constexpr std::chrono::milliseconds maximumTiming{std::chrono::minutes(10)};

  std::chrono::milliseconds pingInterval = defaultPingInterval;
  std::chrono::milliseconds pingTimeout = defaultPingTimeout;

  // The longest silence after which the server counts as gone.
  std::chrono::milliseconds deadAfter() const { return pingInterval + pingTimeout; }

  // Reads the data of an open packet; unreadable input gives the defaults.
  static EngineHandshake parse(const QString& text);

  bool operator==(const EngineHandshake&) const = default;
};

}  // namespace talvio
