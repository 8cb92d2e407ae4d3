/*
 * Writes and reads Socket.IO packets, which travel inside Engine.IO message packets. encode() and
 * tryParse() follow the same order: type digit, attachment count with a dash, namespace with a
 * comma, ack id, JSON data. Everything after the type may be absent, except the count of the
 * binary types, so a change to one method needs the same change in the other.
 */
#include "core/network/realtime/socket_packet.h"

#include "core/network/realtime/engine_packet.h"
#include "core/network/realtime/json_text.h"

#include <array>
#include <limits>

namespace talvio {

namespace {

constexpr std::array<const char*, 7> kSocketPacketNames = {"connect",      "disconnect",  "event",    "ack",
                                               "connectError", "binaryEvent", "binaryAck"};

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A run of ASCII digits as a non-negative number; none when it does not fit.
std::optional<qint64> readNumber(QStringView digits) {
  qint64 value = 0;
  for (const QChar c : digits) {
    const int digit = c.unicode() - '0';
    // Tests before multiplying, so the sum cannot overflow: after 922337203685477580 a final 7
    // still fits and an 8 gives none.
    if (value > (std::numeric_limits<qint64>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

QString nameOf(SocketPacketType type) { return QString::fromLatin1(kSocketPacketNames[std::size_t(type)]); }

QString toString(SocketPacketType type) { return QStringLiteral("SocketPacketType.") + nameOf(type); }

QString SocketPacket::encode() const {
  QString out = QString::number(int(type));
  if (attachments > 0) out += QString::number(attachments) + QLatin1Char('-');
  // The default namespace is left out. An event with namespace "/chat", ack id 12 and data ["hi"]
  // becomes 2/chat,12["hi"].
  if (nsp != QLatin1String("/")) out += nsp + QLatin1Char(',');
  if (ackId) out += QString::number(*ackId);
  if (data) out += QString::fromStdString(data->dump());
  return out;
}

// The message type puts a 4 in front, so the event 2["hi"] is sent as 42["hi"].
QString SocketPacket::toFrame() const { return EnginePacket{EnginePacketType::message, encode()}.encode(); }

SocketPacket SocketPacket::event(const QString& name, Json payload) {
  SocketPacket packet;
  packet.type = SocketPacketType::event;
  // The payload is written even when it is null, so the array has two elements.
  packet.data = Json::array({name.toStdString(), std::move(payload)});
  return packet;
}

std::optional<SocketPacket> SocketPacket::tryParse(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const QChar first = text.front();
  if (first < QLatin1Char('0') || first > QLatin1Char('6')) return std::nullopt;
  SocketPacket packet;
  packet.type = SocketPacketType(first.unicode() - '0');
  qsizetype cursor = 1;

  if (packet.type == SocketPacketType::binaryEvent || packet.type == SocketPacketType::binaryAck) {
    const qsizetype dash = text.indexOf(QLatin1Char('-'), cursor);
    // The first dash may lie inside the data, as in 5["a-b"]; the digit check below then refuses
    // the packet.
    if (dash < 0 || dash == cursor) return std::nullopt;
    const QStringView count = QStringView(text).mid(cursor, dash - cursor);
    for (const QChar c : count) {
      if (!isDigit(c)) return std::nullopt;
    }
    const auto attachments = readNumber(count);
    // The count must also fit an int, or the cast below would change it.
    if (!attachments || *attachments > std::numeric_limits<int>::max()) return std::nullopt;
    packet.attachments = int(*attachments);
    cursor = dash + 1;
  }

  // Only a leading slash marks a namespace; otherwise nsp keeps its default.
  if (cursor < text.size() && text[cursor] == QLatin1Char('/')) {
    const qsizetype comma = text.indexOf(QLatin1Char(','), cursor);
    // Without a comma the whole rest is the namespace, as in 0/chat, and neither ack id nor data
    // follows.
    if (comma < 0) {
      packet.nsp = text.mid(cursor);
      cursor = text.size();
    } else {
      packet.nsp = text.mid(cursor, comma - cursor);
      cursor = comma + 1;
    }
  }

  qsizetype end = cursor;
  while (end < text.size() && isDigit(text[end])) ++end;
  // Digits at this place are read as the ack id: 213["hi"] is an event with id 13. A number too
  // large for qint64 leaves the id unset.
  if (end > cursor) packet.ackId = readNumber(QStringView(text).mid(cursor, end - cursor));
  cursor = end;

  // Absent data is accepted and stays unset, but data that does not decode refuses the whole
  // packet.
  if (cursor < text.size()) {
    auto data = decodeJsonText(text.mid(cursor));
    if (!data) return std::nullopt;
    packet.data = std::move(*data);
  }
  return packet;
}

// Looks only at the shape of the data, not at the packet type, so callers check the type
// themselves.
std::optional<QString> SocketPacket::eventName() const {
  if (!data || !data->is_array() || data->empty() || !(*data)[0].is_string()) return std::nullopt;
  return QString::fromStdString((*data)[0].get<std::string>());
}

// The pointer leads into this packet's data and is valid only while that stays unchanged. A null
// payload gives a pointer to a JSON null, a missing one nullptr.
const Json* SocketPacket::eventPayload() const {
  if (!data || !data->is_array() || data->size() < 2) return nullptr;
  return &(*data)[1];
}

QString SocketPacket::toString() const { return QStringLiteral("SocketPacket(%1, %2)").arg(nameOf(type), nsp); }

}  // namespace talvio
