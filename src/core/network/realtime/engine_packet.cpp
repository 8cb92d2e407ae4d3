/*
 * Turns Engine.IO text frames into typed packets and back, and reads the ping timings from an open
 * packet's data. The digit on the wire is both the enum value and the index into the name table,
 * so these must keep one order. Reading a handshake does not fail: each timing falls back or is
 * clamped on its own.
 */
#include "core/network/realtime/engine_packet.h"

#include "core/network/realtime/json_text.h"

#include <algorithm>
#include <array>

namespace talvio {

namespace {

constexpr std::array<const char*, 7> kEnginePacketNames = {"open", "close", "ping", "pong", "message", "upgrade", "noop"};

// Whole milliseconds above 0, kept within the bounds; the default otherwise.
std::chrono::milliseconds timing(const Json& object, const char* key, std::chrono::milliseconds fallback) {
  const auto it = object.find(key);
  if (it == object.end()) return fallback;
  qint64 ms = 0;
  // The parser stores non-negative integers as unsigned. They are compared with the maximum before
  // the cast, as a value beyond the signed range would turn negative and select the fallback.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    ms = value > std::uint64_t(EngineHandshake::maximumTiming.count()) ? EngineHandshake::maximumTiming.count()
                                                                       : qint64(value);
  } else if (it->is_number_integer()) {
    ms = it->get<std::int64_t>();
  } else {
    return fallback;
  }
  // For pingInterval, 0 or -5 gives the default 25000, while 5 is raised to 100 and 900000 lowered
  // to 600000.
  if (ms <= 0) return fallback;
  return std::clamp(std::chrono::milliseconds(ms), EngineHandshake::minimumTiming, EngineHandshake::maximumTiming);
}

}  // namespace

QString nameOf(EnginePacketType type) { return QString::fromLatin1(kEnginePacketNames[std::size_t(type)]); }

QString toString(EnginePacketType type) { return QStringLiteral("EnginePacketType.") + nameOf(type); }

QString EnginePacket::encode() const { return QString::number(int(type)) + data; }

std::optional<EnginePacket> EnginePacket::tryParse(const QString& frame) {
  if (frame.isEmpty()) return std::nullopt;
  const QChar first = frame.front();
  // The range check keeps the cast within the enum and nameOf() within its table; "2probe" gives a
  // ping with the data "probe".
  if (first < QLatin1Char('0') || first > QLatin1Char('6')) return std::nullopt;
  return EnginePacket{EnginePacketType(first.unicode() - '0'), frame.mid(1)};
}

QString EnginePacket::toString() const { return QStringLiteral("EnginePacket(%1)").arg(nameOf(type)); }

EngineHandshake EngineHandshake::parse(const QString& text) {
  EngineHandshake handshake;
  const auto decoded = decodeJsonText(text);
  if (!decoded || !decoded->is_object()) return handshake;
  handshake.pingInterval = timing(*decoded, "pingInterval", defaultPingInterval);
  handshake.pingTimeout = timing(*decoded, "pingTimeout", defaultPingTimeout);
  return handshake;
}

}  // namespace talvio
