/*
 * Pins down which request body an outgoing message or an edit turns into. The helpers build
 * attachments and messages, and the mappers then choose the type, media ids, text and mentions, or
 * return no body when the content cannot go out as one message. Mentions are found by looking for
 * display names in the text, so the tests pass a table of names along with the ids.
 */
#include "features/messages/data/message_mappers.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

Attachment file(const QString& id, const QString& mime) {
  Attachment a;
  a.id = id;
  a.url = QStringLiteral("https://cdn.example/") + id;
  a.fileName = id;
  a.mimeType = mime;
  return a;
}

OutgoingMessage outgoing(MessageContent content, std::set<QString> mentions = {}) {
  return OutgoingMessage{QStringLiteral("c1"), QStringLiteral("client-1"), std::move(content), std::nullopt,
                         std::move(mentions)};
}

TEST(SendBodyMappingTest, AlbumsGoAsOneTypeOnlyWhenSmallAndUnmixed) {
  const Attachment photo = file(QStringLiteral("p"), QStringLiteral("image/jpeg"));
  const Attachment clip = file(QStringLiteral("v"), QStringLiteral("video/mp4"));
  EXPECT_EQ(albumTypeOf(AlbumContent{{photo, photo}, std::nullopt}), MessageTypeDto::image);
  EXPECT_EQ(albumTypeOf(AlbumContent{{clip, clip}, std::nullopt}), MessageTypeDto::video);
  EXPECT_EQ(albumTypeOf(AlbumContent{{photo, clip}, std::nullopt}), MessageTypeDto::unknown);
  // Eleven photos are all of one kind, so it is the number alone that makes this album unknown.
  EXPECT_EQ(albumTypeOf(AlbumContent{QList<Attachment>(11, photo), std::nullopt}), MessageTypeDto::unknown);
  EXPECT_EQ(albumTypeOf(AlbumContent{{}, std::nullopt}), MessageTypeDto::unknown);

  const auto videos = sendMessageDtoFor(outgoing(AlbumContent{{file(QStringLiteral("a"), QStringLiteral("video/mp4")),
                                                               file(QStringLiteral("b"), QStringLiteral("video/mp4"))},
                                                              std::nullopt}),
                                        {});
  ASSERT_TRUE(videos.has_value());
  EXPECT_EQ(videos->type, MessageTypeDto::video);
  EXPECT_EQ(videos->mediaIds, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  // A mixed album has no single type and a system message is not something a user sends, so
  // neither gets a body.
  EXPECT_FALSE(sendMessageDtoFor(outgoing(AlbumContent{{photo, clip}, std::nullopt}), {}).has_value());
  EXPECT_FALSE(sendMessageDtoFor(outgoing(SystemContent{OtherSystemEvent{QStringLiteral("x")}}), {}).has_value());
}

TEST(SendBodyMappingTest, BlankCaptionsSendNoTextAndMentionsStopAtTwentyFive) {
  // A caption of spaces counts as no text. Without text there is nowhere for the mention of u1 to
  // point, so the mentions are left out as well.
  const auto photo = sendMessageDtoFor(
      outgoing(ImageContent{file(QStringLiteral("p"), QStringLiteral("image/png")), QStringLiteral("   ")},
               {QStringLiteral("u1")}),
      {{QStringLiteral("u1"), QStringLiteral("Anna Keller")}});
  ASSERT_TRUE(photo.has_value());
  EXPECT_FALSE(photo->text.has_value());
  EXPECT_FALSE(photo->mentions.has_value());
  EXPECT_EQ(photo->clientMessageId, QStringLiteral("client-1"));

  QString words;
  std::set<QString> ids;
  MentionDisplayNames names;
  for (int i = 0; i < 30; ++i) {
    // Two digits keep the set's string order equal to the number order: u02 sorts before u10,
    // whereas u2 would sort after it.
    const QString id = QStringLiteral("u%1").arg(i, 2, 10, QLatin1Char('0'));
    const QString name = QStringLiteral("Person%1").arg(i, 2, 10, QLatin1Char('0'));
    ids.insert(id);
    names.insert(id, name);
    words += QStringLiteral("@") + name + QLatin1Char(' ');
  }
  const auto text = sendMessageDtoFor(outgoing(TextContent{words}, ids), names);
  ASSERT_TRUE(text.has_value() && text->mentions.has_value());
  // Thirty people are named and 25 are kept, u00 to u24, so the last one is u24.
  ASSERT_EQ(text->mentions->size(), 25);
  EXPECT_EQ(text->mentions->first().offset, 0);
  // The length takes in the at sign: "@Person00" has nine characters.
  EXPECT_EQ(text->mentions->first().length, 9);
  EXPECT_EQ(text->mentions->last().userId, QStringLiteral("u24"));
}

TEST(SendBodyMappingTest, AnEditWithUnresolvedMentionsStillSendsAnEmptyList) {
  const EditMessageDto withIds =
      editMessageDtoFor(QStringLiteral("no names here"), std::set<QString>{QStringLiteral("u1")},
                        {{QStringLiteral("u1"), QStringLiteral("Anna")}});
  // Anna is not named in the text, so u1 leads to no mention. The list is sent all the same, but
  // empty, because ids were given.
  ASSERT_TRUE(withIds.mentions.has_value());
  EXPECT_TRUE(withIds.mentions->isEmpty());
  // With no ids given the field is absent, which is not the same as sending an empty list.
  EXPECT_FALSE(editMessageDtoFor(QStringLiteral("plain"), std::nullopt, {}).mentions.has_value());
}

}  // namespace
}  // namespace talvio
