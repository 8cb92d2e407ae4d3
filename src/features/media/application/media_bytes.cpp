/*
 * Gets attachment bytes by the cheapest route and remembers them in the shared memory cache. The
 * provider serves either variant to watchers: cache first, then a download through DownloadWait,
 * which disposal cancels. The function serves originals to callers outside the provider and tries
 * a local file before the cache. File reading and thumbnail shrinking run on worker threads while
 * the coroutines are suspended.
 */
#include "features/media/application/media_bytes.h"

#include "core/utils/hash_combine.h"
#include "core/utils/overloaded.h"
#include "features/media/application/download_wait.h"
#include "features/media/application/media_providers.h"
#include "features/media/application/thumbnail_bytes.h"
#include "features/media/domain/local_attachment.h"
#include "features/media/domain/media_memory_cache.h"
#include "features/media/domain/media_repository.h"

#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace talvio {

namespace {

}  // namespace

// The variant must match in both cases; with an id, other differences such as a changed url do not
// make a new key.
bool MediaBytesKey::operator==(const MediaBytesKey& other) const {
  if (variant != other.variant) return false;
  if (!attachment.id.isEmpty()) return attachment.id == other.attachment.id;
  return attachment == other.attachment;
}

// Has to agree with operator==: keys with the same id and variant hash alike even when their urls
// differ, or lookups in a hash map would miss.
std::size_t MediaBytesKey::hash() const {
  std::size_t seed = qHash(attachment.id.isEmpty() ? attachment.url + attachment.fileName : attachment.id);
  return hashCombine(seed, std::size_t(variant));
}

QString MediaBytesKey::toString() const {
  return QStringLiteral("MediaBytesKey(%1, %2)").arg(attachment.id, nameOf(variant));
}

const FutureFamily<MediaBytesKey, Result<QByteArray>> mediaBytesProvider{
    QStringLiteral("mediaBytesProvider"),
    [](Ref& ref, const MediaBytesKey& key) -> QCoro::Task<Result<QByteArray>> {
      const Attachment attachment = key.attachment;
      const MediaVariant variant = key.variant;
      const std::shared_ptr<MediaMemoryCache> cache = ref.watch(mediaMemoryCacheProvider);
      std::optional<QByteArray> hit = cache->read(attachment, variant);
      // Works one way only: an original can be shown as a thumbnail, but a cut-down picture must
      // not be served as the original.
      if (!hit && variant == MediaVariant::thumbnail) hit = cache->read(attachment, MediaVariant::original);
      if (hit) co_return Ok{*hit};
      const std::shared_ptr<MediaRepository> media = ref.watch(mediaRepositoryProvider);
      auto wait = DownloadWait::create();
      // Nobody watches any more: the download stops.
      ref.onDispose([wait] { wait->cancel(AppFailure::unknown(QStringLiteral("disposed"))); });
      auto downloading = wait->outcome(media->download(attachment, variant));
      Result<QByteArray> result = co_await std::move(downloading);
      const auto* ok = result.ok();
      // Failures leave before the cache write, so only downloaded bytes are kept.
      if (!ok) co_return result;
      QByteArray bytes = ok->value;
      if (variant == MediaVariant::thumbnail) {
        // A thumbnail is often the whole stored picture: what stays in memory
        // is cut down to the size bubbles draw, off the UI thread.
        auto shrinking = QtConcurrent::run(mediaPicturePool(), [bytes, mime = attachment.mimeType,
                                                                side = thumbnailShortSidePixels()] {
          return shrinkThumbnailBytes(bytes, mime, side);
        });
        bytes = co_await shrinking;
      }
      // Written after the shrinking, so a thumbnail entry holds the reduced bytes and not the
      // downloaded ones.
      cache->write(attachment, variant, bytes);
      co_return Ok{std::move(bytes)};
    },
    {.autoDispose = true}};

// The parameters are taken by value because the coroutine still uses them after it resumes, when
// the caller's own may be gone. A local path settles the matter: if that file cannot be read the
// answer is "not found", with no attempt to download instead.
QCoro::Task<Result<QByteArray>> fetchMediaBytes(std::shared_ptr<MediaRepository> media,
                                               std::shared_ptr<MediaMemoryCache> cache, Attachment attachment) {
  if (const auto path = AttachmentOnDevice::localPath(attachment)) {
    auto reading = QtConcurrent::run([path = *path]() -> std::optional<QByteArray> {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
      QByteArray bytes = file.readAll();
      // readAll() has no error result of its own; this check tells a failed read from a file that
      // is really empty.
      if (file.error() != QFileDevice::NoError) return std::nullopt;
      return bytes;
    });
    const std::optional<QByteArray> bytes = co_await reading;
    if (!bytes) co_return Err{AppFailure::notFound()};
    co_return Ok{*bytes};
  }
  if (const auto hit = cache->read(attachment, MediaVariant::original)) co_return Ok{*hit};
  // No handle to the wait is kept here, so unlike the provider's download this one is not
  // cancelled from this function.
  auto downloading = DownloadWait::create()->outcome(media->download(attachment, MediaVariant::original));
  Result<QByteArray> result = co_await std::move(downloading);
  if (const auto* ok = result.ok()) cache->write(attachment, MediaVariant::original, ok->value);
  co_return result;
}

}  // namespace talvio
