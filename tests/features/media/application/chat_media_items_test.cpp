/*
 * Checks how shared-media rows, each holding one picture, are put in display order and joined back
 * into albums. The rows are built by hand, so neither a backend nor a database takes part. Lookup
 * goes two ways, by row index and by an opened message, and both give either nothing or the
 * rebuilt album message paired with the picture's position in it.
 */
#include "features/media/application/chat_media_items.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

Attachment picture(const QString& id, bool video = false) {
  Attachment a;
  a.id = id;
  a.mimeType = video ? QStringLiteral("video/mp4") : QStringLiteral("image/jpeg");
  return a;
}

// One shared-media row: one picture of message `messageId`.
Message row(std::optional<QString> messageId, const QString& clientId, const QString& attachmentId,
            std::optional<QString> caption = {}) {
  Message m;
  m.id = messageId;
  m.clientId = clientId;
  m.chatId = QStringLiteral("chat");
  m.content = ImageContent{picture(attachmentId), caption};
  return m;
}

// Takes the first attachment of each row, so a row must hold at least one.
QStringList attachmentIds(const QList<Message>& rows) {
  QStringList ids;
  for (const Message& m : rows) ids.append(m.content.attachments().front().id);
  return ids;
}

TEST(ChatMediaItemsTest, PagesNewestFirstComeOutOldestFirstWithAlbumsWhole) {
  // Page one ends with the first item of album m2; page two holds its others.
  const QList<Message> gathered{row(QStringLiteral("m3"), QStringLiteral("c3"), QStringLiteral("a3")),
                                row(QStringLiteral("m2"), QStringLiteral("c2"), QStringLiteral("a2-0")),
                                row(QStringLiteral("m2"), QStringLiteral("c2"), QStringLiteral("a2-1")),
                                row(QStringLiteral("m2"), QStringLiteral("c2"), QStringLiteral("a2-2")),
                                row(std::nullopt, QStringLiteral("x"), QStringLiteral("l1")),
                                row(std::nullopt, QStringLiteral("y"), QStringLiteral("l2")),
                                row(QStringLiteral("m1"), QStringLiteral("c1"), QStringLiteral("a1"))};
  // The order is reversed by message, not by row: the three m2 rows move as one block and keep 0,
  // 1, 2 inside it. The two rows without an id have different client ids, so they count as
  // separate messages and swap to l2, l1.
  EXPECT_EQ(attachmentIds(chatMediaOrder(gathered)),
            (QStringList{"a1", "l2", "l1", "a2-0", "a2-1", "a2-2", "a3"}));
}

TEST(ChatMediaItemsTest, AlbumsAreRebuiltFromTheirRows) {
  const QList<Message> items{row(QStringLiteral("m1"), QStringLiteral("c1"), QStringLiteral("lone")),
                             row(QStringLiteral("m2"), QStringLiteral("c2"), QStringLiteral("a"), QStringLiteral("cap")),
                             row(QStringLiteral("m2"), QStringLiteral("c2"), QStringLiteral("b"), QStringLiteral("cap")),
                             row(QStringLiteral("m2"), QStringLiteral("c2"), QStringLiteral("c"), QStringLiteral("cap")),
                             row(std::nullopt, QStringLiteral("u"), QStringLiteral("u1")),
                             row(std::nullopt, QStringLiteral("v"), QStringLiteral("v1"))};
  EXPECT_FALSE(sharedAlbumAt(items, 0));
  // There are six rows, so index 9 is past the end and gives no album.
  EXPECT_FALSE(sharedAlbumAt(items, 9));
  const auto album = sharedAlbumAt(items, 2);
  ASSERT_TRUE(album);
  // The position counts within the album. Row 2 is "b", and the album covers rows 1 to 3, so the
  // position is 2 - 1 = 1.
  EXPECT_EQ(album->second, 1);
  const auto* content = album->first.content.as<AlbumContent>();
  ASSERT_TRUE(content);
  EXPECT_EQ(content->items.size(), 3);
  EXPECT_EQ(content->caption, QStringLiteral("cap"));
  EXPECT_EQ(album->first.id, QStringLiteral("m2"));
  // Rows without ids and of different client ids are never joined.
  EXPECT_FALSE(sharedAlbumAt(items, 4));

  Message opened = row(QStringLiteral("m2"), QStringLiteral("c2"), QStringLiteral("c"));
  const auto found = sharedAlbumOf(items, opened);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->second, 2);
  // The message id still matches m2 here, but the picture is not among its rows, so there is no
  // position to give and the result is empty.
  opened.content = ImageContent{picture(QStringLiteral("elsewhere")), std::nullopt};
  EXPECT_FALSE(sharedAlbumOf(items, opened));
  opened.content = TextContent{QStringLiteral("hi")};
  EXPECT_FALSE(sharedAlbumOf(items, opened));
}

}  // namespace
}  // namespace talvio
