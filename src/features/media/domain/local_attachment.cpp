/*
 * Turns staged files into attachments that a message can carry before upload, reads them back into
 * files, and swaps them for other attachments inside a message's content. The id ties these steps
 * together: its prefix marks an attachment as on the device, and the whole id picks the album item
 * to replace. Contents are passed as const and a new value is returned, so the caller must store
 * the result.
 */
#include "features/media/domain/local_attachment.h"

#include "core/utils/overloaded.h"

#include <QUrl>

namespace talvio {

Attachment localAttachment(const QString& clientId, const LocalFile& staged, std::optional<int> index) {
  Attachment attachment;
  attachment.id = QLatin1String(kLocalAttachmentPrefix) + clientId;
  // Tests whether an index was given, not its value, so the first album item of "abc" becomes
  // "local-abc-0" and a single attachment stays "local-abc".
  if (index) attachment.id += QLatin1Char('-') + QString::number(*index);
  // Encoded so that a path with spaces or a percent sign survives the strict parsing in localPath.
  attachment.url = QUrl::fromLocalFile(staged.path).toString(QUrl::FullyEncoded);
  attachment.fileName = staged.fileName;
  attachment.mimeType = staged.mimeType;
  attachment.sizeBytes = staged.sizeBytes;
  attachment.width = staged.width;
  attachment.height = staged.height;
  attachment.duration = staged.duration;
  return attachment;
}

namespace AttachmentOnDevice {

bool isOnDevice(const Attachment& attachment) { return attachment.id.startsWith(QLatin1String(kLocalAttachmentPrefix)); }

std::optional<QString> localPath(const Attachment& attachment) {
  // The id decides before the url is looked at: a file url under any other id gives no path.
  if (!isOnDevice(attachment)) return std::nullopt;
  const QUrl url(attachment.url, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("file") || !url.isLocalFile()) return std::nullopt;
  const QString path = url.toLocalFile();
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<LocalFile> localFile(const Attachment& attachment) {
  const auto path = localPath(attachment);
  if (!path) return std::nullopt;
  // Filled from what the attachment recorded; the disk is not read, so the file may have changed
  // or gone since staging.
  LocalFile file;
  file.path = *path;
  file.fileName = attachment.fileName;
  file.mimeType = attachment.mimeType;
  file.sizeBytes = attachment.sizeBytes;
  file.width = attachment.width;
  file.height = attachment.height;
  file.duration = attachment.duration;
  return file;
}

}  // namespace AttachmentOnDevice

namespace MessageContentAttachment {

bool hasLocalAttachment(const MessageContent& content) {
  for (const Attachment& attachment : content.attachments()) {
    if (AttachmentOnDevice::isOnDevice(attachment)) return true;
  }
  return false;
}

QList<Attachment> localAttachments(const MessageContent& content) {
  QList<Attachment> local;
  for (const Attachment& attachment : content.attachments()) {
    if (AttachmentOnDevice::isOnDevice(attachment)) local.append(attachment);
  }
  return local;
}

MessageContent withAttachment(const MessageContent& content, const Attachment& attachment) {
  // Each content is rebuilt from the fields named here, so a field added to one of these types
  // must be passed on here too or it is lost.
  return content.visit(Overloaded{
      [&](const ImageContent& c) -> MessageContent { return ImageContent{attachment, c.caption}; },
      [&](const VideoContent& c) -> MessageContent { return VideoContent{attachment, c.caption}; },
      [&](const FileContent& c) -> MessageContent { return FileContent{attachment, c.caption}; },
      [&](const VoiceContent& c) -> MessageContent { return VoiceContent{attachment, c.duration, c.waveform}; },
      // These carry no single attachment (an album replaces its items by id).
      [&](const OneOf<TextContent, AlbumContent, StickerContent, LocationContent, CallLogContent, SystemContent> auto&)
          -> MessageContent { return content; },
  });
}

MessageContent withAttachmentReplaced(const MessageContent& content, const QString& id, const Attachment& attachment) {
  if (const auto* album = content.as<AlbumContent>()) {
    AlbumContent replaced = *album;
    for (Attachment& item : replaced.items) {
      // No early exit: items sharing the id are all replaced, and an unknown id leaves the copy
      // equal to the original.
      if (item.id == id) item = attachment;
    }
    return replaced;
  }
  const QList<Attachment> single = content.attachments();
  // The size check comes first because front() on an empty list is undefined, as for a content
  // without attachments.
  if (single.size() == 1 && single.front().id == id) return withAttachment(content, attachment);
  return content;
}

}  // namespace MessageContentAttachment

}  // namespace talvio
