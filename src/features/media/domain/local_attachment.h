#pragma once

#include "features/media/domain/local_file.h"
#include "features/messages/domain/attachment.h"
#include "features/messages/domain/message_content.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvio {

// Ids of attachments still on this device begin with this; every other
// attachment is on the server, whatever its url says.
inline constexpr char kLocalAttachmentPrefix[] = "local-";

// The attachment of a staged file inside an outgoing message: id "local-" +
// client id (+ "-" + index for an album item), url the file URI of the staged
// path, the rest from the file, no thumbnail.
Attachment localAttachment(const QString& clientId, const LocalFile& staged, std::optional<int> index = {});

// Operations on one attachment.
namespace AttachmentOnDevice {
// The id begins "local-".
bool isOnDevice(const Attachment& attachment);
// For an attachment on the device whose url is a file URI, its path.
std::optional<QString> localPath(const Attachment& attachment);
// The file behind an attachment on the device; none without a local path.
std::optional<LocalFile> localFile(const Attachment& attachment);
}  // namespace AttachmentOnDevice

// Operations on a message content's attachments.
namespace MessageContentAttachment {
// At least one attachment is still on the device.
bool hasLocalAttachment(const MessageContent& content);
QList<Attachment> localAttachments(const MessageContent& content);
// An image, video, file or voice content with its attachment replaced (caption
// or length and waveform kept); any other content, albums included, unchanged.
MessageContent withAttachment(const MessageContent& content, const Attachment& attachment);
// An album with every item of that id replaced; a single attachment of that id
// replaced; otherwise unchanged.
MessageContent withAttachmentReplaced(const MessageContent& content, const QString& id, const Attachment& attachment);
}  // namespace MessageContentAttachment

}  // namespace talvio
