// Any text frame: the Engine.IO and Socket.IO readers must never crash, and
// what they read must encode back to a readable packet.
#include "core/network/realtime/engine_packet.h"
#include "core/network/realtime/socket_packet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace talvio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString frame = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto engine = EnginePacket::tryParse(frame);
  if (!engine) return 0;
  (void)engine->toString();
  if (engine->type == EnginePacketType::open) (void)EngineHandshake::parse(engine->data).deadAfter();
  if (engine->type != EnginePacketType::message) return 0;

  const auto packet = SocketPacket::tryParse(engine->data);
  if (!packet) return 0;
  (void)packet->toString();
  (void)packet->eventName();
  (void)packet->eventPayload();
  // A packet read from the wire encodes to text that reads back to the same
  // packet, except where the wire form is ambiguous: a "," in the namespace, a
  // number as data (it would read as an ack id) and a binary packet without
  // attachments (the count is then left out).
  const bool ambiguous = packet->nsp.contains(QLatin1Char(',')) || (packet->data && packet->data->is_number()) ||
                         (packet->attachments == 0 && (packet->type == SocketPacketType::binaryEvent ||
                                                       packet->type == SocketPacketType::binaryAck));
  if (!ambiguous) {
    const auto again = SocketPacket::tryParse(packet->encode());
    if (!again || !(*again == *packet)) std::abort();
  }
  return 0;
}
