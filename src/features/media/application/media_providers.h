#pragma once

#include "core/di/provider.h"

#include <memory>

namespace talvio {

class AttachmentUploader;
class MediaMemoryCache;
class MediaRepository;
class MediaStaging;
class MediaUploads;
class OutboxAttachmentUploader;
class VideoPosterMaker;

// The staging area under the application's cache directory; kept alive.
extern const Provider<std::shared_ptr<MediaStaging>> mediaStagingProvider;
// One 96 MiB memory cache of media bytes for the whole app; kept alive.
extern const Provider<std::shared_ptr<MediaMemoryCache>> mediaMemoryCacheProvider;
// The media API repository over the shared API client; disposed with the provider.
extern const Provider<std::shared_ptr<MediaRepository>> mediaRepositoryProvider;
// The outbox's attachment uploader; disposed with the provider.
extern const Provider<std::shared_ptr<OutboxAttachmentUploader>> outboxAttachmentUploaderProvider;
// The same uploader as the outbox sender sees it.
extern const Provider<std::shared_ptr<AttachmentUploader>> attachmentUploaderProvider;
// The same uploader as the screens see it.
extern const Provider<std::shared_ptr<MediaUploads>> mediaUploadsProvider;

// The poster maker of video uploads (a guarded player's first frame).
extern const Provider<std::shared_ptr<VideoPosterMaker>> videoPosterMakerProvider;

}  // namespace talvio
