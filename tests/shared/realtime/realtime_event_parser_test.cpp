/*
 * Feeds event names and JSON payloads straight to parseRealtimeEvent, with no socket, server or
 * clock, and checks both the returned event and what was logged. A known event with a good payload
 * gives a typed event and no log line; a malformed one gives an empty result and one warning with
 * the path of the bad field. An unknown name is still delivered, with an info line. The tables
 * hold one payload per case, and small helpers capture the log, extract the field path and build
 * broken variants of valid records.
 */
#include "shared/realtime/realtime_event_parser.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using nlohmann::json;

// Collects what the parser logs. Both lists grow together, so levels[i] belongs to lines[i].
struct Logged {
  QStringList lines;
  QList<int> levels;
  // The returned function captures this, so the object must stay in place and outlive each parse
  // that uses it.
  RealtimeLogFunction function() {
    return [this](const QString& message, int level) {
      lines << message;
      levels << level;
    };
  }
};

// Parses and returns the malformed field's path from the log line ("" when none was logged).
QString droppedField(const QString& name, const json& payload) {
  Logged logged;
  const auto event = parseRealtimeEvent(name, payload, logged.function());
  // The size check comes before levels[0], which would be out of range on an empty list. The
  // marker text equals no real field path, so an event that was accepted, or logged in another
  // way, fails the comparison.
  if (event || logged.lines.size() != 1 || logged.levels[0] != LogLevel::warning)
    return QStringLiteral("<not dropped>");
  const QString prefix = QStringLiteral("dropped a malformed \"%1\" event (field \"").arg(name);
  const QString& line = logged.lines[0];
  // A line of another shape is returned whole, so the failed comparison shows what was really
  // logged.
  if (!line.startsWith(prefix) || !line.endsWith(QLatin1String("\")"))) return line;
  // The 2 stands for the closing quote and bracket. For a typing event, 10 characters follow the
  // prefix, isTyping and those two, and 8 are kept.
  return line.mid(prefix.size(), line.size() - prefix.size() - 2);
}

QDateTime utc(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); }

TEST(RealtimeEventParserTest, ReadsEveryKnownEvent) {
  const json policy = {{"maxDevices", 3}, {"flags", {{"a", true}}}, {"list", {1, 2}}};
  struct Case {
    const char* name;
    json payload;
    RealtimeEvent expected;
  };
  // The optional fields differ in detail: a null seq is accepted for message.deleted, an empty
  // emoji stays an empty string, and an empty pinnedById reads as unset. A count of 0 is valid and
  // extra keys are ignored. Times become UTC, so 12:30 at +02:00 is 10:30; a date alone means
  // local midnight.
  const std::vector<Case> cases = {
      {"message.deleted", {{"chatId", "c"}, {"messageId", "m"}, {"seq", nullptr}}, MessageDeletedEvent{"c", "m", {}}},
      {"message.deleted", {{"chatId", "c"}, {"messageId", "m"}, {"seq", 7}}, MessageDeletedEvent{"c", "m", 7}},
      {"message.reactions",
       {{"chatId", "c"},
        {"messageId", "m"},
        {"reactions", {{{"emoji", "a"}, {"count", 0}}, {{"emoji", "b"}, {"count", 3}}}},
        {"userId", "u"},
        {"emoji", ""},
        {"updatedAt", "2024-05-01T10:00:00Z"}},
       MessageReactionsEvent{"c", "m", {{"a", 0}, {"b", 3}}, "u", QString(""), utc(2024, 5, 1, 10, 0)}},
      {"chat.read", {{"chatId", "c"}, {"userId", "u"}, {"seq", 3}}, ChatReadEvent{"c", "u", 3, {}}},
      {"chat.removed", {{"chatId", "c"}, {"extra", 1}}, ChatRemovedEvent{"c"}},
      {"chat.pins",
       {{"chatId", "c"},
        {"pins",
         {{{"messageId", "m1"}, {"pinnedById", ""}},
          {{"messageId", "m2"}, {"pinnedById", "u"}, {"pinnedAt", "2024-05-01T12:30:00+02:00"}}}},
        {"pinsUpdatedAt", "2024-05-02"}},
       ChatPinsEvent{"c",
                     {{"m1", {}, {}}, {"m2", QString("u"), utc(2024, 5, 1, 10, 30)}},
                     QDateTime(QDate(2024, 5, 2), QTime(0, 0), Qt::LocalTime).toUTC()}},
      {"typing", {{"chatId", "c"}, {"userId", "u"}, {"isTyping", false}}, TypingEvent{"c", "u", false}},
      {"presence", {{"userId", "u"}, {"isOnline", true}}, PresenceEvent{"u", true, {}}},
      {"policy.updated", policy, PolicyUpdatedEvent{std::make_shared<const json>(policy)}},
  };
  for (const auto& c : cases) {
    Logged logged;
    const auto event = parseRealtimeEvent(c.name, c.payload, logged.function());
    // Stops before the dereference below, which is undefined for an empty optional, and prints the
    // logged reason.
    ASSERT_TRUE(event.has_value()) << c.name << ": " << logged.lines.join(", ").toStdString();
    EXPECT_EQ(*event, c.expected) << c.name;
    EXPECT_EQ(event->name(), c.name);
    EXPECT_EQ(event->toString(), QStringLiteral("RealtimeEvent(%1)").arg(c.name));
    EXPECT_TRUE(logged.lines.isEmpty());
    // Equal payloads give equal events.
    EXPECT_EQ(parseRealtimeEvent(c.name, c.payload, logged.function()), event);
  }
}

TEST(RealtimeEventParserTest, DropsMalformedPayloadsNamingTheField) {
  struct Case {
    const char* name;
    json payload;
    // Path of the first bad field as the log names it: dots between nested keys and zero-based
    // indexes for list items.
    const char* field;
  };
  // Types are strict: 1 is no boolean, 1.5 is no sequence number, and counts can't be negative.
  // Null is refused where the value is required, as for seq in chat.read. One bad item drops the
  // whole event, so pins[1].pinnedById fails although pins[0] is fine. A payload that is no object
  // is named "payload".
  const std::vector<Case> cases = {
      {"typing", {{"chatId", "c"}, {"userId", "u"}, {"isTyping", "true"}}, "isTyping"},
      {"typing", {{"chatId", ""}, {"userId", "u"}, {"isTyping", true}}, "chatId"},
      {"typing", {{"chatId", 5}, {"userId", "u"}, {"isTyping", true}}, "chatId"},
      {"chat.read", {{"chatId", "c"}, {"userId", "u"}, {"seq", 1}, {"unreadCount", -1}}, "unreadCount"},
      {"chat.read", {{"chatId", "c"}, {"userId", "u"}, {"seq", 1.5}}, "seq"},
      {"chat.read", {{"chatId", "c"}, {"userId", "u"}, {"seq", nullptr}}, "seq"},
      {"chat.pins", {{"chatId", "c"}, {"pins", nullptr}}, "pins"},
      {"chat.pins", {{"chatId", "c"}, {"pins", {"m1"}}}, "pins[0]"},
      {"chat.pins", {{"chatId", "c"}, {"pins", {json::object()}}}, "pins[0].messageId"},
      {"chat.pins",
       {{"chatId", "c"}, {"pins", {{{"messageId", "m"}}, {{"messageId", "m"}, {"pinnedById", 5}}}}},
       "pins[1].pinnedById"},
      {"chat.pins", {{"chatId", "c"}, {"pins", {{{"messageId", "m"}, {"pinnedAt", "soon"}}}}}, "pins[0].pinnedAt"},
      {"chat.pins", {{"chatId", "c"}, {"pins", json::array()}, {"pinsUpdatedAt", 5}}, "pinsUpdatedAt"},
      {"message.reactions",
       {{"chatId", "c"},
        {"messageId", "m"},
        {"reactions", {{{"emoji", "a"}, {"count", 1}}, {{"emoji", "b"}, {"count", -1}}}}},
       "reactions[1].count"},
      {"message.reactions",
       {{"chatId", "c"}, {"messageId", "m"}, {"reactions", {{{"emoji", ""}, {"count", 1}}}}},
       "reactions[0].emoji"},
      {"message.reactions",
       {{"chatId", "c"}, {"messageId", "m"}, {"reactions", json::array()}, {"userId", "u"}, {"emoji", 3}},
       "emoji"},
      {"message.deleted", {{"chatId", "c"}}, "messageId"},
      {"presence", {{"userId", "u"}, {"isOnline", true}, {"lastSeenAt", "yesterday"}}, "lastSeenAt"},
      {"presence", {{"userId", "u"}, {"isOnline", 1}}, "isOnline"},
      {"chat.removed", json::array({"c"}), "payload"},
      {"chat.removed", "c", "payload"},
      {"chat.removed", nullptr, "payload"},
      {"policy.updated", json::array(), "payload"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(droppedField(c.name, c.payload), c.field) << c.name << " " << c.payload.dump();
  }
}

// Valid base records. Each failing case below changes one field of them, so the reported path can
// only come from that change.
const json kMessage = {{"id", "m1"}, {"chatId", "c1"}, {"type", "text"}, {"text", "hi"}, {"seq", 4}};
const json kChat = {{"id", "c1"}, {"type", "direct"}, {"membersCount", 2}};
const json kCall = {{"id", "k1"}, {"chatId", "c1"}, {"callerId", "u1"}, {"calleeId", "u2"}, {"status", "RINGING"}};

// Takes the object by value, so the shared base record stays untouched. A discarded value means
// that the key is removed; anything else, null included, is stored.
json with(json object, const std::string& key, const json& value) {
  if (value.is_discarded())
    object.erase(key);
  else
    object[key] = value;
  return object;
}
// Marks "remove this key". Null can't serve for that, because a key holding null is a different
// input from a missing key.
const json kAbsent = json::value_t::discarded;

// The expected records are built by the same fromJson readers, so this checks that the parser
// passes the right part of the payload to them, not how each record field is read.
TEST(RealtimeEventParserTest, ReadsTheRecordEventsThroughTheirRecordReaders) {
  const auto message = MessageResponseDto::fromJson(Json(kMessage));
  const auto chat = ChatDetailDto::fromJson(Json(kChat));
  const auto call = CallDto::fromJson(Json(kCall));
  struct Case {
    QString name;
    json payload;
    RealtimeEvent expected;
  };
  // Scope names ignore case and accept the British spelling: "FAVOURITES" reads as favorites.
  const std::vector<Case> cases = {
      {"message.new", {{"message", kMessage}}, MessageNewEvent{message}},
      {"message.updated", {{"message", kMessage}}, MessageUpdatedEvent{message}},
      {"chat.added", {{"chat", kChat}}, ChatAddedEvent{chat}},
      {"chat.updated", {{"chat", kChat}}, ChatUpdatedEvent{chat}},
      {"chat.settings",
       {{"chatId", "c1"}, {"settings", {{"muted", true}}}},
       ChatSettingsEvent{"c1", {true, {}, false, false}}},
      {"stickers.changed", {{"scope", "FAVOURITES"}}, StickersChangedEvent{StickerScope::favorites}},
      {"stickers.changed", {{"scope", "recent"}}, StickersChangedEvent{StickerScope::recent}},
      {"call.incoming", {{"call", kCall}}, CallRealtimeEvent{"call.incoming", call}},
      {"call.ended", {{"call", kCall}}, CallRealtimeEvent{"call.ended", call}},
  };
  for (const auto& c : cases) {
    const auto event = parseRealtimeEvent(c.name, c.payload, [](const QString&, int) {});
    ASSERT_TRUE(event.has_value()) << c.name.toStdString();
    EXPECT_EQ(*event, c.expected) << c.name.toStdString();
    EXPECT_EQ(event->name(), c.name);
  }
  // Called without a log function here, which is allowed; the parser then has nowhere to report
  // to.
  EXPECT_EQ(parseRealtimeEvent("message.new", {{"message", kMessage}})->get<MessageNewEvent>()->chatId(), "c1");
  // The call events share one type and here the same record, so the event name must take part in
  // the comparison to tell an ended call from an accepted one.
  EXPECT_NE(parseRealtimeEvent("call.ended", {{"call", kCall}}),
            parseRealtimeEvent("call.accepted", {{"call", kCall}}));
}

// A record without its ids can't be matched to anything stored, so the whole event is dropped. The
// path is the record's key plus the field.
TEST(RealtimeEventParserTest, DropsRecordsWithoutTheIdsTheyName) {
  struct Case {
    const char* name;
    json payload;
    const char* field;
  };
  // Ids of spaces only count as missing, like empty ones, and a number is not accepted as an id.
  // When the record itself is absent, null or not an object, the path stops at its key, as in
  // "message".
  const std::vector<Case> cases = {
      {"message.new", {{"message", with(kMessage, "chatId", "")}}, "message.chatId"},
      {"message.new", {{"message", with(kMessage, "chatId", kAbsent)}}, "message.chatId"},
      {"message.updated", {{"message", with(kMessage, "id", kAbsent)}}, "message.id"},
      {"message.updated", {{"message", with(kMessage, "id", "")}}, "message.id"},
      {"message.new", {{"message", with(kMessage, "id", 5)}}, "message.id"},
      {"message.new", {{"message", "m1"}}, "message"},
      {"message.new", json::object(), "message"},
      {"chat.added", {{"chat", with(kChat, "id", kAbsent)}}, "chat.id"},
      {"chat.updated", {{"chat", with(kChat, "id", " ")}}, "chat.id"},
      {"chat.updated", {{"chat", nullptr}}, "chat"},
      {"chat.settings", {{"settings", json::object()}}, "chatId"},
      {"chat.settings", {{"chatId", "c1"}}, "settings"},
      {"stickers.changed", {{"scope", "stickers"}}, "scope"},
      {"stickers.changed", {{"scope", ""}}, "scope"},
      {"call.incoming", json::object(), "call"},
      {"call.declined", {{"call", with(kCall, "status", kAbsent)}}, "call.status"},
      {"call.accepted", {{"call", with(kCall, "chatId", "  ")}}, "call.chatId"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(droppedField(c.name, c.payload), c.field) << c.name << " " << c.payload.dump();
  }
}

TEST(RealtimeEventParserTest, UnknownNamesAreDeliveredWithAShortenedLogLine) {
  // 100 characters, well over the 64 that the log line keeps.
  const QString longName = QString(100, QLatin1Char('x'));
  // The payload's shape doesn't matter for an unknown name: null, a plain string and an object
  // give the same event.
  for (const json& payload : {json(nullptr), json("text"), json{{"a", 1}}}) {
    Logged logged;
    const auto event = parseRealtimeEvent(longName, payload, logged.function());
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(*event, RealtimeEvent(UnknownRealtimeEvent{longName}));
    // Only the log line is shortened; the event carries the full name.
    EXPECT_EQ(event->name(), longName);
    ASSERT_EQ(logged.lines.size(), 1);
    EXPECT_EQ(logged.lines[0], QStringLiteral("unknown event \"%1\u2026\"").arg(QString(64, QLatin1Char('x'))));
    EXPECT_EQ(logged.levels[0], LogLevel::info);
  }
  // A fresh capture, as the loop's ones are gone. A name within the limit is logged whole, without
  // the ellipsis.
  Logged logged;
  parseRealtimeEvent("short", nullptr, logged.function());
  EXPECT_EQ(logged.lines, QStringList{"unknown event \"short\""});
}

// Key order in an object makes no difference, but order in a list does: a and b differ only in key
// order and are equal, while c swaps the two list items and is not.
TEST(RealtimeEventParserTest, PolicyPayloadsCompareByContent) {
  const auto a = parseRealtimeEvent("policy.updated", json::parse(R"({"x":[1,{"y":2}],"z":true})"));
  const auto b = parseRealtimeEvent("policy.updated", json::parse(R"({"z":true,"x":[1,{"y":2}]})"));
  const auto c = parseRealtimeEvent("policy.updated", json::parse(R"({"x":[{"y":2},1],"z":true})"));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // The text form shows the count and leaves out the emoji.
  EXPECT_EQ(RealtimeReactionCount({"a", 4}).toString(), "RealtimeReactionCount(4)");
}

}  // namespace
}  // namespace talvio
