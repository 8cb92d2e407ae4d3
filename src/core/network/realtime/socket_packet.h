#pragma once

#include "core/utils/json/json.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <optional>

namespace talvio {

// Socket.IO 5 packet types; the position is the type digit on the wire.
enum class SocketPacketType { connect, disconnect, event, ack, connectError, binaryEvent, binaryAck };

// "connect", "connectError", ...
QString nameOf(SocketPacketType type);
// "SocketPacketType.connect"
QString toString(SocketPacketType type);

// One Socket.IO packet, carried in the data of an Engine.IO message packet.
struct SocketPacket {
  SocketPacketType type = SocketPacketType::event;
  QString nsp = QStringLiteral("/");
  std::optional<qint64> ackId{};
  std::optional<Json> data{};
  // Above 0 only for the two binary types.
  int attachments = 0;

  // Type digit, "<count>-" for attachments, "<nsp>," unless "/", ack id, JSON data.
  QString encode() const;
  // The Engine.IO message frame that carries this packet ("4" + encode()).
  QString toFrame() const;
  // The event packet for "/" whose data is [name, payload].
  static SocketPacket event(const QString& name, Json payload);
  // None for anything unreadable; never throws.
  static std::optional<SocketPacket> tryParse(const QString& text);

  // The first element of an array whose first element is a string.
  std::optional<QString> eventName() const;
  // The second element of an array with at least two elements, inside the packet.
  const Json* eventPayload() const;

  // "SocketPacket(<type>, <nsp>)": never the data.
  QString toString() const;

  bool operator==(const SocketPacket&) const = default;
};

}  // namespace talvio
