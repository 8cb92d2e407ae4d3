/*
 * Exposes the upload service as streams keyed by a message's client id; both families reach it
 * through mediaUploadsProvider, while isUploading judges from the message alone.
 */
#include "features/media/application/upload_progress_providers.h"

#include "features/media/application/media_providers.h"
#include "features/media/domain/local_attachment.h"
#include "features/media/domain/media_uploads.h"

namespace talvio {

const StreamFamily<QString, std::optional<double>> uploadProgressProvider{
    QStringLiteral("uploadProgressProvider"),
    [](Ref& ref, const QString& clientId) { return ref.watch(mediaUploadsProvider)->watchProgress(clientId); },
    {.autoDispose = true}};

const StreamFamily<QString, std::optional<AlbumUploadState>> albumUploadProvider{
    QStringLiteral("albumUploadProvider"),
    [](Ref& ref, const QString& clientId) { return ref.watch(mediaUploadsProvider)->watchAlbum(clientId); },
    {.autoDispose = true}};

// Both conditions are needed: a message still marked sending whose content no longer holds a local
// file has nothing left to upload.
bool isUploading(const Message& message) {
  return message.status == MessageStatus::sending && MessageContentAttachment::hasLocalAttachment(message.content);
}

}  // namespace talvio
