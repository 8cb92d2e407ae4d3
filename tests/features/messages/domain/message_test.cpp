/*
 * Checks the stored JSON form of messages, attachments, outgoing messages and pins, and how
 * forgiving each reader is. Tests start from one valid text message or photo, change a single
 * aspect and read the result back. Exact dumps fix the key order and which empty parts are
 * written, while the failure cases check the key named by the error.
 */
#include "features/messages/domain/message.h"
#include "features/messages/domain/outgoing_message.h"
#include "features/messages/domain/pinned_message.h"
#include "support/json_expectations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using std::chrono::microseconds;

// UTC and a millisecond part make the expected text exact: "2024-05-01T10:20:30.123Z".
const QDateTime kSent(QDate(2024, 5, 1), QTime(10, 20, 30, 123), Qt::UTC);

// The last two optionals stay empty, which the attachment test needs when it expects no
// "durationMs" and no "thumbnailUrl".
Attachment photo(const QString& id = QStringLiteral("m1")) {
  return Attachment{id, "", "a.jpg", "image/jpeg", 2048, 640, 480, std::nullopt, std::nullopt};
}

// Has no server id and no seq; tests that need them add them with withId and withSeq.
Message textMessage() {
  Message message;
  message.clientId = QStringLiteral("c-1");
  message.chatId = QStringLiteral("chat-1");
  message.senderId = QStringLiteral("u1");
  message.sentAt = kSent;
  message.status = MessageStatus::sent;
  message.content = TextContent{QStringLiteral("hello")};
  return message;
}

TEST(MessageTest, AMinimalMessageLeavesOutItsOptionalKeysAndReadsBackEqual) {
  const Message message = textMessage();
  const Json written = message.toJson();
  // Absent optionals such as id, seq and replyTo have no key, whereas empty mentions and reactions
  // are still written as [].
  EXPECT_EQ(written.dump(),
            R"({"clientId":"c-1","chatId":"chat-1","senderId":"u1","sentAt":"2024-05-01T10:20:30.123Z",)"
            R"("status":"sent","content":{"text":"hello","type":"text"},"mentions":[],"reactions":[]})");
  EXPECT_EQ(Message::fromJson(Json::parse(written.dump())), message);
}

TEST(MessageTest, AFullMessageRoundTrips) {
  Message message = textMessage().withId(QStringLiteral("s9")).withSeq(12).withEditedAt(kSent.addSecs(60));
  message.replyTo = QuotedMessage{"s1", {"u2", "Bo"}, ImageContent{photo(), QStringLiteral("look")}};
  message.forwardedFrom = PersonRef{"u3", "Cy"};
  message.mentions = {QStringLiteral("u5"), QStringLiteral("u4")};
  message.reactions = {{QStringLiteral("👍"), 2, true}, {QStringLiteral("🎉"), 1, false}};
  const Message read = Message::fromJson(Json::parse(message.toJson().dump()));
  EXPECT_EQ(read, message);
  EXPECT_EQ(read.hash(), message.hash());

  // Mentions compare without regard to order, so u4, u5 equals u5, u4. Reactions are an ordered
  // list, and swapping two makes the messages unequal.
  Message reordered = message;
  reordered.mentions = {QStringLiteral("u4"), QStringLiteral("u5")};
  EXPECT_EQ(reordered, message);
  reordered.reactions = {message.reactions[1], message.reactions[0]};
  EXPECT_NE(reordered, message);
}

TEST(MessageTest, ReaderIsStrictExceptForMentionsAndReactions) {
  Json json = textMessage().toJson();
  json.erase("mentions");
  // A whole number stored as a double is accepted as a seq.
  json["seq"] = 12.0;
  const Message read = Message::fromJson(json);
  EXPECT_TRUE(read.mentions.empty());
  EXPECT_EQ(read.seq, 12);

  struct Case {
    const char* key;
    Json value;
  };
  // Each entry replaces one field of a valid message. The braces build JSON: {1} is an array
  // holding a number, and the replyTo value is an object with a messageId but no sender.
  const std::vector<Case> cases = {
      {"status", "delivered"}, {"sentAt", "yesterday"}, {"senderId", 7},         {"clientId", nullptr},
      {"mentions", {1}},       {"editedAt", 5},         {"forwardedFrom", "u3"}, {"replyTo", {{"messageId", "x"}}},
  };
  for (const auto& c : cases) {
    Json bad = textMessage().toJson();
    bad[c.key] = c.value;
    // A broken quote is reported by the key missing inside it, not by "replyTo".
    const QString expectedKey = std::string(c.key) == "replyTo" ? QStringLiteral("sender") : QString(c.key);
    EXPECT_TRUE(raisesFieldError([&] { Message::fromJson(bad); }, expectedKey)) << c.key;
  }
}

TEST(MessageTest, ReactionsAreReadLenientlyInBothForms) {
  // Entry by entry: 1.9 is cut to 1, an empty emoji, a count of 0 and the bare "x" are dropped,
  // and a "mine" that is not a boolean reads as false.
  const auto array = ReactionsConverter::fromJson(parseJson(
      R"([{"emoji":"👍","count":1.9,"mine":true},{"emoji":"","count":3},{"emoji":"🎉","count":0},"x",{"emoji":"😀","count":2,"mine":"yes"}])"));
  EXPECT_EQ(array, (QList<MessageReaction>{{QStringLiteral("👍"), 1, true}, {QStringLiteral("😀"), 2, false}}));

  Json json = textMessage().toJson();
  // The object form maps an emoji to user ids. Two ids give a count of 2, with "mine" false; the
  // empty list and the plain string are dropped. Writing it again uses the array form.
  json["reactions"] = parseJson(R"({"👍":["u1","u2"],"🎉":[],"😀":"u3"})");
  const Message legacy = Message::fromJson(json);
  EXPECT_EQ(legacy.reactions, (QList<MessageReaction>{{QStringLiteral("👍"), 2, false}}));
  EXPECT_TRUE(legacy.toJson()["reactions"].is_array());

  json["reactions"] = 5;
  EXPECT_TRUE(Message::fromJson(json).reactions.isEmpty());
}

TEST(MessageTest, ClientIdsAndCursors) {
  EXPECT_EQ(clientIdForServerMessage(QStringLiteral("abc")), QStringLiteral("srv-abc"));
  // A message without a server id and seq gives no cursor to page from.
  EXPECT_EQ(MessageCursor::before(textMessage()), std::nullopt);
  EXPECT_EQ(MessageCursor::before(textMessage().withId(QStringLiteral("s1")).withSeq(4)),
            (MessageCursor{QStringLiteral("s1"), 4}));
  // The printed form leaves out the text, so logging a message does not reveal what it says.
  EXPECT_FALSE(textMessage().toString().contains(QStringLiteral("hello")));
}

TEST(AttachmentTest, DurationsAreWholeMillisecondsAndMustBeIntegers) {
  // 1999 microseconds are cut, not rounded, to 1 ms, so reading back gives 1000 and the remainder
  // is lost.
  Attachment attachment = photo().withDuration(microseconds(1999));
  EXPECT_EQ(attachment.toJson()["durationMs"], 1);
  EXPECT_EQ(Attachment::fromJson(attachment.toJson()).duration, microseconds(1000));
  EXPECT_FALSE(photo().toJson().contains("durationMs"));
  EXPECT_FALSE(photo().toJson().contains("thumbnailUrl"));

  Json json = photo().toJson();
  // A fractional duration is an error, while a fractional size is cut: 10.7 becomes 10.
  json["durationMs"] = 1.5;
  EXPECT_TRUE(raisesFieldError([&] { Attachment::fromJson(json); }, "durationMs"));
  json = photo().toJson();
  json["sizeBytes"] = 10.7;
  EXPECT_EQ(Attachment::fromJson(json).sizeBytes, 10);
}

TEST(OutgoingMessageTest, RoundTripsWithAndWithoutOptionalParts) {
  const OutgoingMessage plain{"chat-1", "c-1", TextContent{QStringLiteral("hi")}, std::nullopt, {}};
  const Json written = plain.toJson();
  EXPECT_EQ(written.dump(),
            R"({"chatId":"chat-1","clientId":"c-1","content":{"text":"hi","type":"text"},"mentions":[]})");
  EXPECT_EQ(OutgoingMessage::fromJson(written), plain);

  const OutgoingMessage full{"chat-1",
                             "c-2",
                             ImageContent{photo(), std::nullopt},
                             QStringLiteral("s1"),
                             {QStringLiteral("u1"), QStringLiteral("u2")}};
  EXPECT_EQ(OutgoingMessage::fromJson(Json::parse(full.toJson().dump())), full);

  // Missing mentions read as an empty list, but content is required.
  Json noMentions = written;
  noMentions.erase("mentions");
  EXPECT_EQ(OutgoingMessage::fromJson(noMentions), plain);
  EXPECT_TRUE(
      raisesFieldError([] { OutgoingMessage::fromJson(parseJson(R"({"chatId":"c","clientId":"x"})")); }, "content"));
}

TEST(PinnedMessageTest, AListOfPinsKeepsItsOrderAndNeedsEveryKey) {
  const PinnedMessage first{textMessage().withId(QStringLiteral("s1")), {"u2", "Bo"}, kSent};
  // An empty name is valid for the person who pinned.
  const PinnedMessage second{textMessage().withId(QStringLiteral("s2")), {"u3", ""}, kSent.addDays(1)};
  const Json list = PinnedMessage::listToJson({first, second});
  EXPECT_EQ(PinnedMessage::listFromJson(Json::parse(list.dump())), (QList<PinnedMessage>{first, second}));

  Json missing = first.toJson();
  missing.erase("pinnedAt");
  EXPECT_TRUE(raisesFieldError([&] { PinnedMessage::fromJson(missing); }, "pinnedAt"));
}

}  // namespace
}  // namespace talvio
