/*
 * Checks message contents as plain values: written to and read from JSON, searched, limited,
 * edited and split into shared items. Small builders fill attachments, voice contents and a role
 * change with fixed fields, so an expected value can be built anew and still compare equal. An
 * empty optional is a real answer in these tests: nothing to search, an edit refused, or no
 * content left. The shared-item test goes one level up, from a Message that holds an album to one
 * item per attachment.
 */
#include "core/domain/message_text.h"
#include "features/messages/domain/message.h"
#include "features/messages/domain/message_content.h"
#include "features/messages/domain/shared_kind.h"
#include "support/json_expectations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using std::chrono::microseconds;
using std::chrono::milliseconds;

Attachment file(const QString& id, const QString& mimeType, const QString& name = QStringLiteral("f")) {
  return Attachment{id, "", name, mimeType, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}
Attachment image(const QString& id) { return file(id, QStringLiteral("image/png")); }
Attachment video(const QString& id) { return file(id, QStringLiteral("video/mp4")); }

// The attachment is the same on each call and starts without a duration of its own, so two voices
// differ just in the length and waveform passed in.
VoiceContent voice(microseconds duration, QList<double> waveform = {}) {
  return VoiceContent{file("v1", "audio/mp4"), duration, std::move(waveform)};
}

// The two flags differ on purpose of the round trip: a reader that crossed them would give back an
// unequal event.
SystemEvent roleChanged() { return RoleChangedEvent{{"u1", "Ann"}, {"u2", "Bo"}, GroupRole::admin, true, false}; }

TEST(MessageContentTest, EveryVariantRoundTripsWithTheTypeLast) {
  const QList<MessageContent> contents = {
      TextContent{QStringLiteral("hi")},
      ImageContent{image("i1"), QStringLiteral("cap")},
      VideoContent{video("v1"), std::nullopt},
      AlbumContent{{image("i1"), video("v2")}, QStringLiteral("two")},
      FileContent{file("f1", "application/pdf", "a.pdf"), std::nullopt},
      voice(milliseconds(4200), {0.1, 0.5}),
      StickerContent{"p1", "s1", "talvio-sticker://sticker/p1/s1", std::nullopt},
      LocationContent{11.55, 104.92, 8.5},
      CallLogContent{CallMedia::video, CallResult::answered, milliseconds(61000)},
      SystemContent{GroupCreatedEvent{{"u1", "Ann"}, "Team", false}},
      SystemContent{MembersAddedEvent{{"u1", "Ann"}, {{"u2", "Bo"}, {"u3", "Cy"}}, true}},
      SystemContent{MemberRemovedEvent{{"u1", "Ann"}, {"u2", "Bo"}, false}},
      SystemContent{MemberLeftEvent{{"u2", "Bo"}}},
      SystemContent{GroupRenamedEvent{{"u1", "Ann"}, "New", false}},
      SystemContent{GroupPhotoChangedEvent{{"u1", "Ann"}}},
      SystemContent{roleChanged()},
      SystemContent{MessagePinnedEvent{{"u1", "Ann"}, QStringLiteral("s1")}},
      SystemContent{OtherSystemEvent{std::nullopt}},
  };
  for (const auto& content : contents) {
    // Json keeps keys in the order they were inserted, which is what makes "last key" meaningful
    // here; sorted keys would put "waveform" after "type".
    const Json written = content.toJson();
    EXPECT_EQ((--written.end()).key(), "type") << content.tag().toStdString();
    // Going through dumped text, not the Json value itself, also proves that doubles such as 0.1
    // and 104.92 survive printing and parsing.
    EXPECT_EQ(MessageContent::fromJson(Json::parse(written.dump())), content) << written.dump();
  }
  // A null QString is still a caption that is present, so it differs from no caption at all.
  EXPECT_EQ(ImageContent({image("i1"), std::nullopt}) == ImageContent({image("i1"), QString()}), false);
}

TEST(MessageContentTest, UnknownTagsFailNamingTheTagAndTheUnion) {
  // Caught by hand because the type name and message are checked too, not just the key. FAIL()
  // returns from the test, so the second half runs only if this read throws.
  try {
    MessageContent::fromJson(parseJson(R"({"text":"x","type":"poll"})"));
    FAIL() << "read an unknown tag";
  } catch (const JsonFieldError& error) {
    EXPECT_EQ(error.key(), QStringLiteral("type"));
    EXPECT_EQ(error.typeName(), QStringLiteral("MessageContent"));
    EXPECT_EQ(error.message(), QStringLiteral("Invalid union type \"poll\"!"));
  }
  // With no "type" key, the message shows the tag as "null" and the union named is the one being
  // read.
  try {
    SystemEvent::fromJson(parseJson(R"({})"));
    FAIL() << "read an absent tag";
  } catch (const JsonFieldError& error) {
    EXPECT_EQ(error.typeName(), QStringLiteral("SystemEvent"));
    EXPECT_EQ(error.message(), QStringLiteral("Invalid union type \"null\"!"));
  }
  EXPECT_TRUE(raisesFieldError(
      [] { MessageContent::fromJson(parseJson(R"({"media":"voice","result":"lost","type":"call_log"})")); }, "result"));
  // The bad role sits inside "event", yet the error carries the plain innermost key, with no path
  // in front of it.
  EXPECT_TRUE(raisesFieldError(
      [] {
        MessageContent::fromJson(parseJson(
            R"({"event":{"by":{"id":"a","name":""},"member":{"id":"b","name":""},"role":"boss","type":"role_changed"},"type":"system"})"));
      },
      "role"));
  // A numeric string is not converted: "1" fails as a latitude.
  EXPECT_TRUE(raisesFieldError(
      [] { MessageContent::fromJson(parseJson(R"({"latitude":"1","longitude":2,"type":"location"})")); }, "latitude"));
}

TEST(MessageContentTest, RoleChangeFlagsDefaultToFalseAndAreAlwaysWritten) {
  const auto event = SystemEvent::fromJson(
      parseJson(R"({"by":{"id":"a","name":""},"member":{"id":"b","name":""},"role":"owner","type":"role_changed"})"));
  const auto* changed = event.as<RoleChangedEvent>();
  ASSERT_NE(changed, nullptr);
  EXPECT_FALSE(changed->byAdministrator);
  EXPECT_FALSE(changed->automatic);
  // False flags are written out too, so input without the keys gains them when it is written
  // again.
  EXPECT_EQ(event.toJson()["byAdministrator"], false);
  EXPECT_EQ(event.toJson()["automatic"], false);
}

TEST(MessageContentTest, SearchableText) {
  EXPECT_EQ(MessageContent(TextContent{"hi"}).searchableText(), QStringLiteral("hi"));
  // A file is found by its name and its caption, joined by a newline; without a caption there is
  // no trailing newline.
  EXPECT_EQ(MessageContent(FileContent{file("f", "application/pdf", "a.pdf"), QStringLiteral("see")}).searchableText(),
            QStringLiteral("a.pdf\nsee"));
  EXPECT_EQ(MessageContent(FileContent{file("f", "application/pdf", "a.pdf"), std::nullopt}).searchableText(),
            QStringLiteral("a.pdf"));
  EXPECT_EQ(MessageContent(ImageContent{image("i"), std::nullopt}).searchableText(), std::nullopt);
  EXPECT_EQ(MessageContent(AlbumContent{{image("a"), image("b")}, QStringLiteral("c")}).searchableText(),
            QStringLiteral("c"));
  EXPECT_EQ(MessageContent(LocationContent{1, 2, std::nullopt}).searchableText(), std::nullopt);
  EXPECT_EQ(MessageContent(voice(milliseconds(1))).searchableText(), std::nullopt);
}

TEST(MessageContentTest, SendableAlbumsAndLengthLimits) {
  QList<Attachment> ten;
  // Distinct ids "0" to "9" make an album of ten, the largest accepted size; the next line adds an
  // eleventh. A single item is too few, and one PDF spoils an album of two.
  for (int i = 0; i < 10; ++i) ten.append(image(QString::number(i)));
  EXPECT_TRUE(MessageContent(AlbumContent{ten, std::nullopt}).isSendable());
  EXPECT_FALSE(MessageContent(AlbumContent{ten + QList<Attachment>{image("x")}, std::nullopt}).isSendable());
  EXPECT_FALSE(MessageContent(AlbumContent{{image("a")}, std::nullopt}).isSendable());
  EXPECT_FALSE(MessageContent(AlbumContent{{image("a"), file("b", "application/pdf")}, std::nullopt}).isSendable());
  EXPECT_FALSE(MessageContent(SystemContent{roleChanged()}).isSendable());

  EXPECT_TRUE(MessageContent(TextContent{QString(kMessageTextLimit, 'a')}).fitsLengthLimit());
  EXPECT_FALSE(MessageContent(TextContent{QString(kMessageTextLimit + 1, 'a')}).fitsLengthLimit());
  // The emoji takes two UTF-16 units, so this string's size() is twice the limit and it still
  // fits: the limit does not count QString units.
  EXPECT_TRUE(MessageContent(TextContent{QString(QStringLiteral("😀")).repeated(kMessageTextLimit)}).fitsLengthLimit());
}

TEST(MessageContentTest, EditsReplaceTextsAndCaptions) {
  // Blank text cannot replace a text message, but blankness is just a test: " b " is stored with
  // its spaces. For an image, a blank edit removes the caption, since the picture still stands
  // without one. A voice message has no text to edit.
  EXPECT_EQ(MessageContent(TextContent{"a"}).withEditedText(QStringLiteral("   ")), std::nullopt);
  EXPECT_EQ(MessageContent(TextContent{"a"}).withEditedText(QStringLiteral(" b ")),
            MessageContent(TextContent{QStringLiteral(" b ")}));
  EXPECT_EQ(MessageContent(ImageContent{image("i"), QStringLiteral("c")}).withEditedText(QStringLiteral(" ")),
            MessageContent(ImageContent{image("i"), std::nullopt}));
  EXPECT_EQ(MessageContent(voice(milliseconds(5))).withEditedText(QStringLiteral("x")), std::nullopt);
}

TEST(MessageContentTest, VoiceLengthIsCompletedFromAKnownCopy) {
  // Read back from a stored "durationMs" of 0.
  const MessageContent unknown = MessageContent::fromJson(MessageContent(voice(microseconds(0))).toJson());
  EXPECT_TRUE(unknown.isVoiceWithoutLength());
  const MessageContent known = voice(milliseconds(4200), {0.3});
  // The length is copied to the content and to its attachment, here 4200 ms in both, and the
  // waveform is taken over because the receiver has none.
  const MessageContent completed = unknown.withVoiceLengthOf(known);
  const auto* result = completed.as<VoiceContent>();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->duration, milliseconds(4200));
  EXPECT_EQ(result->waveform, QList<double>{0.3});
  EXPECT_EQ(result->attachment.duration, microseconds(milliseconds(4200)));

  // A waveform already present is kept; just the missing length comes from the other copy.
  const MessageContent ownWaveform = voice(microseconds(0), {0.9});
  EXPECT_EQ(ownWaveform.withVoiceLengthOf(known).as<VoiceContent>()->waveform, QList<double>{0.9});
  // Nothing changes when the receiver already has a length, when the other copy has none (its
  // waveform 0.2 is not taken either), or when the other content is not a voice.
  EXPECT_EQ(known.withVoiceLengthOf(unknown), known);
  EXPECT_EQ(unknown.withVoiceLengthOf(voice(microseconds(0), {0.2})), unknown);
  EXPECT_EQ(unknown.withVoiceLengthOf(TextContent{"x"}), unknown);
  EXPECT_FALSE(MessageContent(TextContent{"x"}).isVoiceWithoutLength());
}

TEST(MessageContentTest, AlbumHelpersAndAttachments) {
  // One attachment gives a single content, not an album, and a blank caption is dropped. No
  // attachments give nothing, even with a caption. A lone attachment that is not a video becomes
  // an image content, whatever its type, and a caption that is not blank keeps its leading space.
  EXPECT_EQ(albumContentOf({video("v")}, QStringLiteral("  ")), MessageContent(VideoContent{video("v"), std::nullopt}));
  EXPECT_EQ(albumContentOf({}, QStringLiteral("c")), std::nullopt);
  EXPECT_EQ(albumContentOf({file("f", "application/pdf")}, QStringLiteral(" c")),
            MessageContent(ImageContent{file("f", "application/pdf"), QStringLiteral(" c")}));

  const AlbumContent album{{image("a"), video("b"), image("c")}, QStringLiteral("cap")};
  EXPECT_EQ(album.videoCount(), 1);
  EXPECT_EQ(album.photoCount(), 2);
  EXPECT_TRUE(album.isMixed());
  // Removing "a" leaves one video, so the album collapses into a VideoContent that inherits the
  // caption. Removing the last item leaves no content.
  EXPECT_EQ(AlbumContent({{image("a"), video("b")}, QStringLiteral("cap")}).without({QStringLiteral("a")}),
            MessageContent(VideoContent{video("b"), QStringLiteral("cap")}));
  EXPECT_EQ(album.without({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}), std::nullopt);

  EXPECT_EQ(MessageContent(album).attachments().size(), 3);
  EXPECT_EQ(MessageContent(voice(milliseconds(1))).attachments().size(), 1);
  EXPECT_TRUE(MessageContent(TextContent{"x"}).attachments().isEmpty());
}

TEST(SharedKindTest, MatchesAndAlbumItems) {
  EXPECT_TRUE(sharedKindMatches(SharedKind::voice, voice(milliseconds(1))));
  EXPECT_FALSE(sharedKindMatches(SharedKind::media, voice(milliseconds(1))));
  // Default-built contents are enough, as these types belong to no shared kind whatever their
  // fields hold.
  for (const MessageContent& content : {MessageContent(TextContent{"x"}), MessageContent(LocationContent{}),
                                        MessageContent(StickerContent{}), MessageContent(CallLogContent{})}) {
    for (SharedKind kind : {SharedKind::media, SharedKind::files, SharedKind::voice}) {
      EXPECT_FALSE(sharedKindMatches(kind, content));
    }
  }

  Message album;
  album.clientId = QStringLiteral("c1");
  album.id = QStringLiteral("s1");
  album.content = AlbumContent{{image("a"), video("b"), image("c")}, QStringLiteral("cap")};
  // Three attachments give three messages, each with a single-item content, the album's caption
  // and the album's own id.
  const auto items = sharedItemsOf(album);
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[1].content, MessageContent(VideoContent{video("b"), QStringLiteral("cap")}));
  EXPECT_EQ(items[2].id, album.id);
  // Index 0 starts the album, and index 3 is one past the end of three items: both answer false.
  EXPECT_FALSE(isLaterAlbumItem(items, 0));
  EXPECT_TRUE(isLaterAlbumItem(items, 1));
  EXPECT_FALSE(isLaterAlbumItem(items, 3));

  Message fileMessage = album.withContent(FileContent{file("f", "application/pdf"), std::nullopt});
  EXPECT_EQ(sharedItemsOf(fileMessage), QList<Message>{fileMessage});
  // Without server ids the client id tells whether two neighbours come from one message, so
  // changing the second one separates them.
  QList<Message> provisional = {fileMessage.withId(std::nullopt), fileMessage.withId(std::nullopt)};
  EXPECT_TRUE(isLaterAlbumItem(provisional, 1));
  provisional[1].clientId = QStringLiteral("c2");
  EXPECT_FALSE(isLaterAlbumItem(provisional, 1));
}

}  // namespace
}  // namespace talvio
