/*
 * Builds the media feature's shared objects and ties them together through providers. The
 * repository, outbox, memory cache, staging area and online signal meet in one outbox uploader,
 * and two further providers hand out that same instance under narrower types, so the sending side
 * and the screens share its state. The repository and the uploader register their own dispose with
 * the provider that builds them.
 */
#include "features/media/application/media_providers.h"

#include "core/config/config_providers.h"
#include "core/di/api_providers.h"
#include "core/network/storage_address.h"
#include "core/sync/sync_providers.h"
#include "core/utils/reactive/stream_await.h"
#include "features/media/data/api_media_repository.h"
#include "features/media/data/app_media_staging.h"
#include "features/media/data/memory_media_cache.h"
#include "features/media/data/mpv_video_poster_maker.h"
#include "features/media/data/outbox_attachment_uploader.h"
#include "features/media/domain/video_poster_maker.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/domain/message_repository.h"

namespace talvio {

const Provider<std::shared_ptr<MediaStaging>> mediaStagingProvider{
    QStringLiteral("mediaStagingProvider"), [](Ref&) -> std::shared_ptr<MediaStaging> {
      return std::make_shared<AppMediaStaging>([] { return applicationCacheDirectory(); });
    }};

const Provider<std::shared_ptr<MediaMemoryCache>> mediaMemoryCacheProvider{
    QStringLiteral("mediaMemoryCacheProvider"),
    [](Ref&) -> std::shared_ptr<MediaMemoryCache> { return std::make_shared<MemoryMediaCache>(); }};

const Provider<std::shared_ptr<VideoPosterMaker>> videoPosterMakerProvider{
    QStringLiteral("videoPosterMakerProvider"), [](Ref&) -> std::shared_ptr<VideoPosterMaker> { return std::make_shared<MpvVideoPosterMaker>(); }};

const Provider<std::shared_ptr<MediaRepository>> mediaRepositoryProvider{
    QStringLiteral("mediaRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<MediaRepository> {
      // A configuration with any other backend is turned away before any part of the API
      // repository is built.
      if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
      ApiMediaRepository::Inputs inputs;
      inputs.api = ref.watch(apiClientProvider);
      inputs.posters = ref.watch(videoPosterMakerProvider);
      inputs.storage.rule = compiledStorageAddressRule();
      auto repository = ApiMediaRepository::create(std::move(inputs));
      // The callback holds its own shared pointer, so the repository still exists when dispose
      // runs.
      ref.onDispose([repository] { repository->dispose(); });
      return repository;
    }};

const Provider<std::shared_ptr<OutboxAttachmentUploader>> outboxAttachmentUploaderProvider{
    QStringLiteral("outboxAttachmentUploaderProvider"), [](Ref& ref) {
      OutboxAttachmentUploader::Inputs inputs;
      inputs.media = ref.watch(mediaRepositoryProvider);
      inputs.outbox = ref.watch(outboxProvider);
      inputs.memory = ref.watch(mediaMemoryCacheProvider);
      inputs.online = ref.watch(onlineSignalProvider);
      inputs.staging = ref.watch(mediaStagingProvider);
      // Set when this build is disposed or rebuilt: a re-send asked for by an
      // uploader of an earlier build (a store wiped since) does nothing.
      auto gone = std::make_shared<bool>(false);
      ref.onDispose([gone] { *gone = true; });
      // retry runs after the builder has returned, so it keeps a copy and not the reference
      // parameter.
      const Ref self = ref;
      inputs.retry = [self, gone](QString clientId) -> QCoro::Task<> {
        // Captures are read only before the first co_await. They live in the lambda object and not
        // in the coroutine frame, so touching self or gone after a suspension could reach a
        // destroyed lambda; clientId and messages are kept in the frame.
        if (*gone) co_return;
        // Read at the moment of a retry and not watched, so this lookup does not tie the
        // uploader's lifetime to the message repository.
        const std::shared_ptr<MessageRepository> messages = self.read(messageRepositoryProvider);
        try {
          // One value from the stream is enough; the rest is not waited for.
          auto first = firstOf(messages->retry(clientId));
          co_await std::move(first);
        } catch (const StreamEndedError&) {
          // Nothing to retry: the stream ended without a row.
        }
      };
      auto uploader = OutboxAttachmentUploader::create(std::move(inputs));
      ref.onDispose([uploader] { uploader->dispose(); });
      return uploader;
    }};

// Watching the uploader's provider, and not building a second uploader, keeps one set of upload
// state; after a rebuild, both narrow views move to the new instance.
const Provider<std::shared_ptr<AttachmentUploader>> attachmentUploaderProvider{
    QStringLiteral("attachmentUploaderProvider"), [](Ref& ref) -> std::shared_ptr<AttachmentUploader> {
      return ref.watch(outboxAttachmentUploaderProvider);
    }};

const Provider<std::shared_ptr<MediaUploads>> mediaUploadsProvider{
    QStringLiteral("mediaUploadsProvider"), [](Ref& ref) -> std::shared_ptr<MediaUploads> {
      return ref.watch(outboxAttachmentUploaderProvider);
    }};

}  // namespace talvio
