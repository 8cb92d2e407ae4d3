/*
 * Feeds small JSON fragments through the response DTOs into the message mappers and compares the
 * resulting domain values. Most cases build a record with `dto`, map it with `messageFromDto`, and
 * look at the content through `contentOf` or `eventOf`; quotes, call logs, reactors and shared
 * media also call their own mappers directly. A record the mapper cannot show gives nullopt, so
 * the cases cover both what is kept and what is dropped. Names and stored quotes come in as lookup
 * functions, which lets a test decide what the client already knows. No state is shared between
 * tests.
 */
#include "features/messages/data/message_mappers.h"
#include "features/messages/domain/sticker_image_uri.h"
#include "support/json_expectations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using std::chrono::seconds;

// The fragment is pasted right after the chat id and the closing brace comes last. It must
// therefore be empty or start with a comma, as in `,"type":"TEXT"`; anything else is not valid
// JSON and the parse throws.
MessageResponseDto dto(const std::string& fields) {
  return MessageResponseDto::fromJson(Json::parse(R"({"id":"m1","chatId":"c1")" + fields + "}"));
}

// A dropped message and its missing content become the same nullopt, so a test can compare
// directly with std::nullopt. Cases that go on with `->` need a fragment the mapper keeps.
std::optional<MessageContent> contentOf(const std::string& fields) {
  const auto message = messageFromDto(dto(fields));
  if (!message) return std::nullopt;
  return message->content;
}

const char* kImage = R"({"id":"i1","kind":"IMAGE"})";
const char* kVideo = R"({"id":"v1","kind":"VIDEO"})";
const char* kFile = R"({"id":"f1","kind":"FILE","fileName":"a.pdf"})";

// Each item is added with a comma behind it and the last comma is taken off again. With no items
// there is no comma, and pop_back would remove the opening bracket instead, hence the size check.
std::string media(std::initializer_list<const char*> items) {
  std::string list = R"(,"media":[)";
  for (const char* item : items) list += std::string(item) + ",";
  if (items.size() > 0) list.pop_back();
  return list + "]";
}

// Either sign of deletion is enough by itself: the `deleted` flag or a `deletedAt` time. A message
// with no chat id is dropped as well, unless the caller supplies one.
TEST(MessageMappersTest, DeletedAndChatlessMessagesAreLeftOut) {
  EXPECT_EQ(messageFromDto(dto(R"(,"type":"TEXT","text":"hi","deleted":true)")), std::nullopt);
  EXPECT_EQ(messageFromDto(dto(R"(,"type":"TEXT","text":"hi","deletedAt":"2024-05-01T10:00:00Z")")), std::nullopt);
  const auto chatless = MessageResponseDto::fromJson(parseJson(R"({"id":"m1","type":"TEXT","text":"hi"})"));
  EXPECT_EQ(messageFromDto(chatless), std::nullopt);
  // An empty chat id counts as missing, so the id passed by the caller, c9, takes its place.
  const auto empty = MessageResponseDto::fromJson(parseJson(R"({"id":"m1","chatId":"","type":"TEXT","text":"hi"})"));
  EXPECT_EQ(messageFromDto(empty, QStringLiteral("c9"))->chatId, QStringLiteral("c9"));
}

// The record mixes usable and unusable entries. The mention with an empty user id and the reaction
// with count 0 disappear, which leaves u1 and u2 and the one reaction with count 2.
TEST(MessageMappersTest, AMessageTakesItsFields) {
  const auto message = messageFromDto(
      dto(R"(,"seq":4,"type":"TEXT","text":" hi ","sender":{"id":"u1","name":"Ann"},"status":"read",)"
          R"("forwardedFrom":{"id":"u9","name":"Zed"},"mentions":[{"userId":"u1","offset":0,"length":1},)"
          R"({"userId":"","offset":0,"length":1},{"userId":"u2","offset":0,"length":1}],)"
          R"("reactions":[{"emoji":"👍","count":0},{"emoji":"🎉","count":2,"reactedByMe":true}])"));
  ASSERT_TRUE(message);
  // The record carries no client id, so one is derived from the server id: m1 becomes srv-m1.
  EXPECT_EQ(message->clientId, QStringLiteral("srv-m1"));
  EXPECT_EQ(message->senderId, QStringLiteral("u1"));
  // There is no `createdAt` in the record, so the time falls back to a fixed epoch rather than the
  // current time, which keeps the result repeatable.
  EXPECT_EQ(message->sentAt, messageEpoch());
  EXPECT_EQ(message->status, MessageStatus::read);
  EXPECT_EQ(message->content, MessageContent(TextContent{QStringLiteral(" hi ")}));
  EXPECT_EQ(message->forwardedFrom, (PersonRef{"u9", "Zed"}));
  EXPECT_EQ(message->mentions, (std::set<QString>{"u1", "u2"}));
  EXPECT_EQ(message->reactions, (QList<MessageReaction>{{QStringLiteral("🎉"), 2, true}}));
  // Outer spaces are kept in " hi " above, but text made of nothing except spaces leaves no
  // message.
  EXPECT_EQ(messageFromDto(dto(R"(,"type":"TEXT","text":"  ")")), std::nullopt);
  EXPECT_EQ(messageFromDto(dto(R"(,"type":"TEXT","text":"x","status":"delivered")"))->status, MessageStatus::sent);
}

// The attachments have a say in the content next to the message type. Two visual items make an
// album even when the type is IMAGE or VIDEO, while a file beside one image does not count towards
// an album.
TEST(MessageMappersTest, MediaContents) {
  EXPECT_NE(contentOf(R"(,"type":"IMAGE")" + media({kImage, kFile}))->as<ImageContent>(), nullptr);
  EXPECT_EQ(contentOf(R"(,"type":"IMAGE")" + media({kVideo, kVideo}))->as<AlbumContent>()->items.size(), 2);
  EXPECT_EQ(contentOf(R"(,"type":"VIDEO","text":"c")" + media({kVideo, kImage}))->as<AlbumContent>()->caption,
            QStringLiteral("c"));
  // A VIDEO message whose single attachment is an image still becomes video content and takes that
  // image as its attachment.
  const auto video = contentOf(R"(,"type":"VIDEO")" + media({kImage}));
  EXPECT_EQ(video->as<VideoContent>()->attachment.id, QStringLiteral("i1"));
  EXPECT_EQ(contentOf(R"(,"type":"IMAGE")"), std::nullopt);
  // The file is picked by its kind, not its position: the image comes first in the list and is
  // passed over.
  EXPECT_EQ(
      contentOf(R"(,"type":"FILE","text":"see")" + media({kImage, kFile}))->as<FileContent>()->attachment.fileName,
      QStringLiteral("a.pdf"));
  // 2.5 seconds become 2500 ms. Level 31 already maps to 1.0 and level 40 is held there, so no bar
  // exceeds full height. The record names no MIME type, so audio/mp4 is filled in.
  const auto voice =
      contentOf(R"(,"type":"VOICE","media":[{"id":"a1","kind":"AUDIO","durationSec":2.5,"waveform":[0,31,40]}])");
  EXPECT_EQ(voice->as<VoiceContent>()->duration, std::chrono::milliseconds(2500));
  EXPECT_EQ(voice->as<VoiceContent>()->waveform, (QList<double>{0.0, 1.0, 1.0}));
  EXPECT_EQ(voice->as<VoiceContent>()->attachment.mimeType, QStringLiteral("audio/mp4"));
}

TEST(MessageMappersTest, StickersAndLocations) {
  EXPECT_EQ(contentOf(R"(,"type":"STICKER")"), std::nullopt);
  // The space and the slash are percent-encoded, so "a/b" stays one path segment, a%2Fb. Without
  // that, parsing could not tell the set from the sticker id.
  const auto sticker = contentOf(R"(,"type":"STICKER","sticker":{"id":"a/b","setId":"my set","emoji":"😀"})");
  EXPECT_EQ(sticker->as<StickerContent>()->imageUrl, QStringLiteral("talvio-sticker://sticker/my%20set/a%2Fb"));
  EXPECT_EQ(StickerImageUri::parse(sticker->as<StickerContent>()->imageUrl),
            std::make_pair(QStringLiteral("my set"), QStringLiteral("a/b")));
  // A URI needs both a set and a sticker segment; with one segment there is nothing to return.
  EXPECT_EQ(StickerImageUri::parse(QStringLiteral("talvio-sticker://sticker/only")), std::nullopt);
  EXPECT_EQ(contentOf(R"(,"type":"LOCATION","location":{"latitude":1,"longitude":2})"),
            MessageContent(LocationContent{1, 2, std::nullopt}));
}

// The event kind is matched without regard to case, underscore or hyphen: call_ended, CallEnded
// and CALL-ENDED are all accepted. The outcome is compared exactly.
TEST(MessageMappersTest, CallLogs) {
  const auto log = [](const char* event) { return callLogFromSystemEvent(JsonValue(Json::parse(event))); };
  // With no `callKind` the call counts as voice. The length is rounded to whole seconds, so 62.5
  // gives 63.
  EXPECT_EQ(log(R"({"kind":"call_ended","outcome":"COMPLETED","durationSec":62.5})"),
            (CallLogContent{CallMedia::voice, CallResult::answered, seconds(63)}));
  // Lower-case "completed" does not match, so the call is logged as missed and its 5 seconds are
  // discarded.
  EXPECT_EQ(log(R"({"kind":"CallEnded","outcome":"completed","durationSec":5})"),
            (CallLogContent{CallMedia::voice, CallResult::missed, std::nullopt}));
  // A negative length on an answered call is raised to 0 instead of being dropped.
  EXPECT_EQ(log(R"({"kind":"CALL-ENDED","outcome":"COMPLETED","durationSec":-4,"callKind":"video"})"),
            (CallLogContent{CallMedia::video, CallResult::answered, seconds(0)}));
  EXPECT_EQ(log(R"({"kind":"call.started"})"), std::nullopt);

  // A call log has no `sender` here, so the caller's id becomes the sender of the message.
  const auto message = messageFromDto(dto(R"(,"type":"SYSTEM","systemEvent":{"kind":"call_ended","callerId":"u7"})"));
  EXPECT_EQ(message->senderId, QStringLiteral("u7"));
  EXPECT_NE(message->content.as<CallLogContent>(), nullptr);
}

// Use it for events the mapper keeps as system content, because the pointer from `as` is
// dereferenced. Without a lookup, `names` is an empty function.
SystemEvent eventOf(const std::string& fields, const NameOf& names = {}) {
  const auto message = messageFromDto(dto(R"(,"type":"SYSTEM")" + fields), std::nullopt, std::nullopt, names);
  EXPECT_TRUE(message);
  return message->content.as<SystemContent>()->event;
}

// The lookup knows u1 and u2 and nobody else, so u3 stands for a member whose name is unknown. A
// target id that is not a string, such as 5, is left out of the list.
TEST(MessageMappersTest, SystemEvents) {
  const NameOf names = [](const QString& id) -> std::optional<QString> {
    if (id == QLatin1String("u1")) return QStringLiteral("Ann");
    if (id == QLatin1String("u2")) return QStringLiteral("Bo");
    return std::nullopt;
  };
  // The server text is kept here with its outer spaces, unlike the nameless member case further
  // down, where it is trimmed.
  EXPECT_EQ(eventOf(R"(,"text":" Ann added people ","systemEvent":{"kind":"Members Added!","actorId":"u1"})", names),
            SystemEvent(OtherSystemEvent{QStringLiteral(" Ann added people ")}));
  // Unpinning and clearing pins, sent without text, produce no message at all, not even a generic
  // event.
  EXPECT_EQ(messageFromDto(dto(R"(,"type":"SYSTEM","systemEvent":{"kind":"unpinned"})")), std::nullopt);
  EXPECT_EQ(messageFromDto(dto(R"(,"type":"SYSTEM","systemEvent":{"kind":"pins_cleared"})")), std::nullopt);
  EXPECT_EQ(eventOf(R"(,"systemEvent":{"kind":"pinned","actorId":"u1"})", names),
            SystemEvent(MessagePinnedEvent{{"u1", "Ann"}, std::nullopt}));
  EXPECT_EQ(eventOf(R"(,"systemEvent":{"kind":"left","actorId":"u2"})", names),
            SystemEvent(MemberLeftEvent{{"u2", "Bo"}}));
  // The kind alone implies the owner role. With neither an actor nor `byAdmin` the last flag is
  // set; adding `byAdmin` in the next case sets the flag before it and clears the last one.
  EXPECT_EQ(eventOf(R"(,"systemEvent":{"kind":"owner_transferred","targetIds":["u2"]})", names),
            SystemEvent(RoleChangedEvent{{"", ""}, {"u2", "Bo"}, GroupRole::owner, false, true}));
  EXPECT_EQ(eventOf(R"(,"systemEvent":{"kind":"owner_transferred","targetIds":["u2"],"byAdmin":true})", names),
            SystemEvent(RoleChangedEvent{{"", ""}, {"u2", "Bo"}, GroupRole::owner, true, false}));
  EXPECT_EQ(eventOf(R"(,"systemEvent":{"kind":"ROLE_CHANGED","targetId":"u2","role":"moderator"})", names),
            SystemEvent(OtherSystemEvent{std::nullopt}));
  EXPECT_EQ(eventOf(R"(,"systemEvent":{"kind":"ROLE_CHANGED","actorId":"u1","targetId":"u2","role":"admin"})", names),
            SystemEvent(RoleChangedEvent{{"u1", "Ann"}, {"u2", "Bo"}, GroupRole::admin, false, false}));
  // A nameless added member stays when there are no server words to show instead.
  EXPECT_EQ(eventOf(R"(,"systemEvent":{"kind":"members_added","byAdmin":true,"targetIds":["u3",5]})", names),
            SystemEvent(MembersAddedEvent{{"", ""}, {{"u3", ""}}, true}));
  // The same nameless u3 as above, but now the server sent words, and these are preferred to an
  // event with a blank name.
  EXPECT_EQ(eventOf(R"(,"text":" x ","systemEvent":{"kind":"members_added","byAdmin":true,"targetIds":["u3"]})", names),
            SystemEvent(OtherSystemEvent{QStringLiteral("x")}));
  EXPECT_EQ(eventOf(R"(,"text":"y")"), SystemEvent(OtherSystemEvent{QStringLiteral("y")}));
}

// A quote can come from three places: the reply record, a message already known to the client, or
// the full answer for the quoted message.
TEST(MessageMappersTest, Quotes) {
  EXPECT_EQ(messageFromDto(dto(R"(,"type":"TEXT","text":"x","replyTo":{"id":"m0","deleted":true})"))->replyTo,
            std::nullopt);
  const auto quote = [](const char* reply) { return quoteFromDto(MessageReplyDto::fromJson(Json::parse(reply))); };
  // "PHOTO" is a placeholder for an image without words, so it must not show up as a caption. "
  // look " in the next case is real text and is trimmed.
  EXPECT_EQ(quote(R"({"id":"m0","type":"IMAGE","textSnippet":"PHOTO","senderName":"Ann"})"),
            (QuotedMessage{
                "m0", {"", "Ann"}, ImageContent{Attachment{"", "", "", "image/*", 0, {}, {}, {}, {}}, std::nullopt}}));
  EXPECT_EQ(quote(R"({"id":"m0","type":"IMAGE","textSnippet":" look "})")->content.as<ImageContent>()->caption,
            QStringLiteral("look"));
  // The "File: " prefix is removed and the rest becomes the file name.
  EXPECT_EQ(quote(R"({"id":"m0","type":"FILE","textSnippet":"File: report.pdf"})")
                ->content.as<FileContent>()
                ->attachment.fileName,
            QStringLiteral("report.pdf"));
  EXPECT_EQ(quote(R"({"id":"m0","type":"LOCATION"})")->content,
            MessageContent(LocationContent{0.0, 0.0, std::nullopt}));

  // This lookup finds a quote for whatever id it gets. The known quote then wins over the reply
  // record, so neither the record's sender name "Old" nor its missing text matters.
  const QuoteOf known = [](const QString& id) -> std::optional<QuotedMessage> {
    return QuotedMessage{id, {"u1", "Ann"}, TextContent{QStringLiteral("stored")}};
  };
  const auto reply = MessageReplyDto::fromJson(parseJson(R"({"id":"m0","senderName":"Old"})"));
  EXPECT_EQ(quoteFromDto(reply, known)->content, MessageContent(TextContent{QStringLiteral("stored")}));
  // The sender's name is blank, so the name from the reply record fills in, while the id u1 still
  // comes from the answer.
  const auto answer = dto(R"(,"type":"TEXT","text":"orig","sender":{"id":"u1","name":" "})");
  EXPECT_EQ(quoteFromAnswer(answer, MessageReplyDto::fromJson(parseJson(R"({"id":"m1","senderName":"Old"})"))),
            (QuotedMessage{"m1", {"u1", "Old"}, TextContent{QStringLiteral("orig")}}));
  // The answer is m1 and this reply points to m0, so it must not be used as the quote.
  EXPECT_EQ(quoteFromAnswer(answer, reply), std::nullopt);
}

TEST(MessageMappersTest, ReactorsAndSharedMedia) {
  const auto reactors = reactorsFromDto(
      ReactionListResponseDto::fromJson(parseJson(R"({"data":[{"user":{"id":"u1","name":"Ann"},"emoji":"👍"}]})")));
  EXPECT_EQ(reactors, (QList<MessageReactor>{{{"u1", "Ann"}, QStringLiteral("👍")}}));

  const auto image =
      SharedMediaItemDto::fromJson(parseJson(R"({"messageId":"m5","media":{"id":"i1","kind":"IMAGE"},"seq":3})"));
  const auto message = sharedMediaMessageFromDto(image, QStringLiteral("c1"));
  EXPECT_EQ(message->clientId, QStringLiteral("srv-m5"));
  EXPECT_EQ(message->seq, 3);
  EXPECT_EQ(message->content.as<ImageContent>()->attachment.mimeType, QStringLiteral("image/jpeg"));
  const auto file = SharedMediaItemDto::fromJson(parseJson(R"({"messageId":"m6","media":{"id":"f1","kind":"FILE"}})"));
  EXPECT_EQ(sharedMediaMessageFromDto(file, QStringLiteral("c1")), std::nullopt);
}

}  // namespace
}  // namespace talvio
