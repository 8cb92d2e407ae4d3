/*
 * Checks the text formats of a Socket.IO connection from the outside in. realtimeUri() builds the
 * WebSocket address, EnginePacket splits a frame into a type digit and data, EngineHandshake reads
 * the ping timings from an opening text, and SocketPacket parses and writes what an engine message
 * carries. Tables feed good and broken text to the parsers: broken packets give nothing, while a
 * broken handshake falls back to default timings. Encoding is compared with exact strings, and one
 * packet goes through both directions.
 */
#include "core/network/realtime/engine_packet.h"
#include "core/network/realtime/realtime_uri.h"
#include "core/network/realtime/socket_packet.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using json = talvio::Json;
using namespace std::chrono_literals;

TEST(RealtimeUriTest, KeepsSchemeHostAndExplicitPortOnly) {
  // An http base gives ws; https gives wss, and so does the unrelated scheme ftp. Surrounding
  // spaces, path, query and fragment are dropped, while a written port such as 8443 stays.
  const std::vector<std::pair<QString, QString>> cases = {
      {"http://localhost:3000", "ws://localhost:3000/socket.io/?EIO=4&transport=websocket"},
      {"https://api.example.test", "wss://api.example.test/socket.io/?EIO=4&transport=websocket"},
      {"  https://api.example.test:8443/v1/base?x=1#frag ",
       "wss://api.example.test:8443/socket.io/?EIO=4&transport=websocket"},
      {"ftp://host", "wss://host/socket.io/?EIO=4&transport=websocket"},
  };
  for (const auto& [base, expected] : cases) {
    EXPECT_EQ(realtimeUri(base).toString(), expected) << base.toStdString();
  }
}

TEST(EnginePacketTest, ParsesTypeDigitAndData) {
  struct Case {
    QString frame;
    std::optional<EnginePacket> expected;
  };
  // One leading digit from 0 to 6 is the type, and the rest is kept unread as data, possibly
  // empty. Nothing is trimmed, so " 2" fails on its space.
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"7", std::nullopt},
      {"a2", std::nullopt},
      {" 2", std::nullopt},
      {"0{\"sid\":\"x\"}", EnginePacket{EnginePacketType::open, "{\"sid\":\"x\"}"}},
      {"1", EnginePacket{EnginePacketType::close, ""}},
      {"2probe", EnginePacket{EnginePacketType::ping, "probe"}},
      {"4", EnginePacket{EnginePacketType::message, ""}},
      {"6", EnginePacket{EnginePacketType::noop, ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EnginePacket::tryParse(c.frame), c.expected) << c.frame.toStdString();
  }
  EXPECT_EQ(EnginePacket({EnginePacketType::pong, ""}).encode(), "3");
  // The text form names the type and leaves the data out.
  EXPECT_EQ(EnginePacket({EnginePacketType::message, "2[]"}).toString(), "EnginePacket(message)");
  EXPECT_EQ(toString(EnginePacketType::upgrade), "EnginePacketType.upgrade");
}

TEST(EngineHandshakeTest, ReadsPositiveWholeTimingsWithinBounds) {
  struct Case {
    QString text;
    std::chrono::milliseconds interval;
    std::chrono::milliseconds timeout;
  };
  // Each timing is judged alone. Zero, negative, fractional or text values fall back to 25 s and
  // 20 s, but a positive whole number is kept and clamped to between 100 ms and 10 min: 1 becomes
  // 100 ms, not the default. A value too large for a signed 64-bit integer still ends at the upper
  // bound.
  const std::vector<Case> cases = {
      {"not json", 25s, 20s},
      {"[1,2]", 25s, 20s},
      {"{}", 25s, 20s},
      {R"({"pingInterval":10000,"pingTimeout":5000,"sid":"a"})", 10s, 5s},
      {R"({"pingInterval":0,"pingTimeout":-5})", 25s, 20s},
      {R"({"pingInterval":1500.5,"pingTimeout":"5000"})", 25s, 20s},
      {R"({"pingInterval":1,"pingTimeout":2})", 100ms, 100ms},
      {R"({"pingInterval":99999999999999,"pingTimeout":18446744073709551615})", 10min, 10min},
  };
  for (const auto& c : cases) {
    const auto handshake = EngineHandshake::parse(c.text);
    EXPECT_EQ(handshake.pingInterval, c.interval) << c.text.toStdString();
    EXPECT_EQ(handshake.pingTimeout, c.timeout) << c.text.toStdString();
  }
  // The connection counts as dead after one interval plus one timeout: 10 + 5 = 15 s here, and 25
  // + 20 = 45 s with the defaults.
  EXPECT_EQ(EngineHandshake::parse(R"({"pingInterval":10000,"pingTimeout":5000})").deadAfter(), 15s);
  EXPECT_EQ(EngineHandshake::parse("").deadAfter(), 45s);
}

// Defaults to the root namespace with no ack id, data or attachments, so a case names just the
// parts its text carries.
SocketPacket packet(SocketPacketType type, QString nsp = "/", std::optional<qint64> ack = {},
                    std::optional<json> data = {}, int attachments = 0) {
  return SocketPacket{type, std::move(nsp), ack, std::move(data), attachments};
}

TEST(SocketPacketTest, ParsesEveryPartOfThePacket) {
  struct Case {
    QString text;
    std::optional<SocketPacket> expected;
  };
  // The parts come in a fixed order: type, attachment count with "-", namespace with ",", ack id,
  // data. So "62-/x,3[]" is type 6 with 2 attachments, namespace /x, ack 3 and an empty array, and
  // "212[...]" is type 2 with ack 12. An ack id too large for qint64 is dropped and the packet
  // kept, but a missing or oversized attachment count rejects a binary packet. So does JSON nested
  // 200 deep, even when balanced.
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"7", std::nullopt},
      {"x", std::nullopt},
      {"0", packet(SocketPacketType::connect)},
      {"0{\"sid\":\"abc\"}", packet(SocketPacketType::connect, "/", {}, json{{"sid", "abc"}})},
      {"1/admin", packet(SocketPacketType::disconnect, "/admin")},
      {"2/chat,[\"a\",1]", packet(SocketPacketType::event, "/chat", {}, json::array({"a", 1}))},
      {"212[\"a\"]", packet(SocketPacketType::event, "/", 12, json::array({"a"}))},
      {"2/chat,7[\"a\"]", packet(SocketPacketType::event, "/chat", 7, json::array({"a"}))},
      {"299999999999999999999[]", packet(SocketPacketType::event, "/", {}, json::array())},
      {"2not json", std::nullopt},
      {"2[\"a\"", std::nullopt},
      {"3", packet(SocketPacketType::ack)},
      {"4{\"message\":\"no\"}", packet(SocketPacketType::connectError, "/", {}, json{{"message", "no"}})},
      {"4\"plain\"", packet(SocketPacketType::connectError, "/", {}, json("plain"))},
      {"51-[\"a\",{\"_placeholder\":true,\"num\":0}]",
       packet(SocketPacketType::binaryEvent, "/", {}, json::parse(R"(["a",{"_placeholder":true,"num":0}])"), 1)},
      {"62-/x,3[]", packet(SocketPacketType::binaryAck, "/x", 3, json::array(), 2)},
      {"5-[\"a\"]", std::nullopt},
      {"5[\"a\"]", std::nullopt},
      {"5", std::nullopt},
      {"5x-[]", std::nullopt},
      {"599999999999-[]", std::nullopt},
      {"2" + QString(200, '[') + QString(200, ']'), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SocketPacket::tryParse(c.text), c.expected) << c.text.toStdString();
  }
}

TEST(SocketPacketTest, EncodesAsTheServerExpects) {
  EXPECT_EQ(packet(SocketPacketType::disconnect).encode(), "1");
  // A frame is the encoded packet behind the engine's message digit 4, so "1" becomes "41".
  EXPECT_EQ(packet(SocketPacketType::disconnect).toFrame(), "41");
  EXPECT_EQ(packet(SocketPacketType::connect, "/", {}, json{{"token", "t.k"}}).toFrame(), R"(40{"token":"t.k"})");
  EXPECT_EQ(SocketPacket::event("typing", json{{"chatId", "c1"}, {"isTyping", true}}).toFrame(),
            R"(42["typing",{"chatId":"c1","isTyping":true}])");
  // The root namespace is left out when encoding; any other is written with a closing comma, which
  // keeps it apart from the ack id: "5", "2-", "/x,", "4", "[]".
  EXPECT_EQ(packet(SocketPacketType::binaryEvent, "/x", 4, json::array(), 2).encode(), "52-/x,4[]");
  EXPECT_EQ(packet(SocketPacketType::event, "/x", {}, json::array({"a"})).toString(), "SocketPacket(event, /x)");
  EXPECT_EQ(toString(SocketPacketType::connectError), "SocketPacketType.connectError");

  const auto roundTrip = packet(SocketPacketType::event, "/n", 5, json::array({"e", {{"k", 1}}}));
  EXPECT_EQ(SocketPacket::tryParse(roundTrip.encode()), roundTrip);
}

TEST(SocketPacketTest, EventNameAndPayloadNeedAnArray) {
  EXPECT_EQ(packet(SocketPacketType::event, "/", {}, json::array({"a", {{"x", 1}}})).eventName(), "a");
  EXPECT_EQ(packet(SocketPacketType::event, "/", {}, json::array({"a", {{"x", 1}}})).eventPayload()->dump(), R"({"x":1})");
  // The name must be a string in first place; a later string does not stand in for it.
  EXPECT_EQ(packet(SocketPacketType::event, "/", {}, json::array({1, "a"})).eventName(), std::nullopt);
  // The payload is a pointer to the second element, so a one-element array gives null and callers
  // must check before using it.
  EXPECT_EQ(packet(SocketPacketType::event, "/", {}, json::array({"a"})).eventPayload(), nullptr);
  EXPECT_EQ(packet(SocketPacketType::event, "/", {}, json{{"a", 1}}).eventName(), std::nullopt);
  EXPECT_EQ(packet(SocketPacketType::event).eventName(), std::nullopt);
  // The readers get the server's own key order.
  EXPECT_EQ(SocketPacket::tryParse(R"(2["a",{"z":1,"b":{"y":2,"c":3}}])")->eventPayload()->dump(),
            R"({"z":1,"b":{"y":2,"c":3}})");
}

}  // namespace
}  // namespace talvio
