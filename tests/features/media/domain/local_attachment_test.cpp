/*
 * Checks the rules that tie a staged file to the attachment standing for it until it is uploaded.
 * `localAttachment` builds an id from the "local-" prefix, the client id and, for an album item,
 * its index; the prefix alone decides whether an attachment counts as still on the device. The
 * path comes from the url, a separate matter, so an attachment can be local and yet have no file.
 * The content helpers then swap local attachments for server ones, which is how a message moves
 * from staged to sent.
 */
#include "features/media/domain/local_attachment.h"
#include "features/messages/data/attachment_uploader.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The defaults describe a photo as the server gives it, without a url; a test passes a url only
// where it matters.
Attachment attachment(const QString& id, const QString& url = {}, const QString& mime = QStringLiteral("image/jpeg")) {
  Attachment a;
  a.id = id;
  a.url = url;
  a.mimeType = mime;
  a.fileName = id + QStringLiteral(".jpg");
  a.sizeBytes = 10;
  return a;
}

TEST(LocalAttachmentTest, OnlyTheLocalIdPrefixMeansStillOnThisDevice) {
  struct Case {
    const char* name;
    Attachment attachment;
    bool onDevice;
  };
  // Prefix and url are crossed on purpose: a file url does not make "media-2" local, and an https
  // url does not make "local-c1-2" remote.
  const std::vector<Case> cases{
      // Attachments read from the server carry no url at all.
      {"from the server without a url", attachment(QStringLiteral("media-1")), false},
      {"from the server with a file url", attachment(QStringLiteral("media-2"), QStringLiteral("file:///tmp/x.jpg")),
       false},
      {"staged", attachment(QStringLiteral("local-c1"), QStringLiteral("file:///tmp/x.jpg")), true},
      {"staged without a file url", attachment(QStringLiteral("local-c1-2"), QStringLiteral("https://x/y")), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttachmentOnDevice::isOnDevice(c.attachment), c.onDevice) << c.name;
    const MessageContent content = ImageContent{c.attachment, std::nullopt};
    // Checked through the content as well, because callers ask about a whole message and must get
    // the same answer as for its attachment.
    EXPECT_EQ(MessageContentAttachment::hasLocalAttachment(content), c.onDevice) << c.name;
    // The outbox reads the same rule.
    EXPECT_EQ(hasLocalAttachment(content), c.onDevice) << c.name;
  }
  // On the device, but with no file behind it: no local path, no local file.
  const Attachment web = attachment(QStringLiteral("local-c1-2"), QStringLiteral("https://x/y"));
  EXPECT_FALSE(AttachmentOnDevice::localPath(web));
  EXPECT_FALSE(AttachmentOnDevice::localFile(web));
}

TEST(LocalAttachmentTest, StagedFilesBecomeLocalAttachmentsAndBack) {
  LocalFile staged;
  // The stored name has an index prefix that `fileName` lacks, and it contains a space, so the
  // path must survive the way into the attachment and back unchanged.
  staged.path = QStringLiteral("/cache/outbox-media/c1/2_a b.jpg");
  staged.fileName = QStringLiteral("a b.jpg");
  staged.mimeType = QStringLiteral("image/jpeg");
  staged.sizeBytes = 42;
  staged.width = 4;
  staged.height = 3;
  const Attachment single = localAttachment(QStringLiteral("c1"), staged);
  EXPECT_EQ(single.id, QStringLiteral("local-c1"));
  // The index becomes the end of the id, which keeps the items of one message apart: "local-c1-2"
  // beside the single photo's "local-c1".
  const Attachment item = localAttachment(QStringLiteral("c1"), staged, 2);
  EXPECT_EQ(item.id, QStringLiteral("local-c1-2"));
  EXPECT_FALSE(item.thumbnailUrl);
  EXPECT_EQ(AttachmentOnDevice::localPath(item), staged.path);
  // Compares the whole file, so name, type, size, width and height have to come back as well as
  // the path.
  EXPECT_EQ(AttachmentOnDevice::localFile(item), staged);
}

TEST(LocalAttachmentTest, AttachmentsAreSwappedWhereTheyBelong) {
  const Attachment local = attachment(QStringLiteral("local-c-0"), QStringLiteral("file:///a.jpg"));
  const Attachment other = attachment(QStringLiteral("local-c-1"), QStringLiteral("file:///b.jpg"));
  const Attachment server = attachment(QStringLiteral("media-9"));
  const MessageContent album = AlbumContent{{local, other}, QStringLiteral("cap")};
  // withAttachment leaves albums alone; withAttachmentReplaced swaps by id.
  EXPECT_EQ(MessageContentAttachment::withAttachment(album, server), album);
  // The new attachment takes the place of the old one; the other item, the order and the caption
  // stay.
  EXPECT_EQ(MessageContentAttachment::withAttachmentReplaced(album, local.id, server),
            MessageContent(AlbumContent{{server, other}, QStringLiteral("cap")}));
  // An id that is not in the album changes nothing and is no error.
  EXPECT_EQ(MessageContentAttachment::withAttachmentReplaced(album, QStringLiteral("nope"), server), album);
  const MessageContent voice = VoiceContent{local, std::chrono::seconds(3), {0.5}};
  // A message with a single attachment needs no id to find it, and its other fields are carried
  // over.
  EXPECT_EQ(MessageContentAttachment::withAttachment(voice, server),
            MessageContent(VoiceContent{server, std::chrono::seconds(3), {0.5}}));
  // After the swap only `other` still has the local prefix, so it alone remains to be uploaded.
  EXPECT_EQ(MessageContentAttachment::localAttachments(
                MessageContentAttachment::withAttachmentReplaced(album, local.id, server)),
            QList<Attachment>{other});
}

}  // namespace
}  // namespace talvio
