#pragma once

#include "core/network/poller.h"
#include "shared/realtime/realtime_event.h"
#include "core/network/storage_address.h"
#include "core/utils/reactive/stream.h"
#include "features/stickers/data/sticker_dtos.h"
#include "features/stickers/data/sticker_image_cache.h"
#include "features/stickers/domain/sticker_repository.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace talvio {

class ApiClient;
class RealtimeFeed;
class StickerImageClient;
template <typename T>
class SharedLoad;

struct StickerApiPaths {
  inline static const QString mySets = QStringLiteral("/api/v1/mobile/me/sticker-sets");
  inline static const QString catalog = QStringLiteral("/api/v1/mobile/sticker-sets");
  inline static const QString recent = QStringLiteral("/api/v1/mobile/me/stickers/recent");
  static QString set(const QString& setId);
  static QString mySet(const QString& setId);
};

// A sticker's signed image address and when it stops working.
struct SignedStickerUrl {
  QString url;
  std::optional<QDateTime> expiresAt;

  // True from 30 s before the expiry on; never without one.
  bool expiredAt(const QDateTime& now) const;
};

// Stickers over the REST API: packs and recent stickers polled while watched
// and refreshed by "stickers.changed", images through signed storage addresses
// fetched without the session and kept in a bounded memory cache.
class ApiStickerRepository final : public StickerRepository,
                                   public std::enable_shared_from_this<ApiStickerRepository> {
 public:
  static constexpr std::chrono::seconds interval{300};
  static constexpr int catalogPageSize = 50;
  static constexpr int catalogMaxPages = 20;

  struct Inputs {
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<ConnectionMonitor> monitor;
    std::shared_ptr<ForegroundSignal> foreground;
    std::shared_ptr<RealtimeFeed> realtime{};
    std::shared_ptr<SocketSignal> socket{};
    // Which signed addresses from the backend's answers may be fetched.
    StorageAddressRule storageRule{};
    int maxImages = 300;
    qint64 maxCachedBytes = 24 * 1024 * 1024;
    qint64 maxImageBytes = 1024 * 1024;
    Clock* clock = nullptr;
  };

  static std::shared_ptr<ApiStickerRepository> create(Inputs inputs);
  ~ApiStickerRepository() override;

  Stream<QList<StickerPack>> watchPacks() override;
  Stream<QList<Sticker>> watchRecentStickers() override;
  QCoro::Task<Result<QByteArray>> stickerImage(QString uri) override;
  QCoro::Task<Result<void>> setPackEnabled(QString packId, bool enabled) override;
  QCoro::Task<> dispose() override;

  const StickerImageCache& imageCache() const { return cache_; }
  std::optional<SignedStickerUrl> signedUrlOf(const QString& stickerId) const;
  // The pack of one set object, remembering its stickers' signed addresses.
  StickerPack packOf(const StickerSetDto& set, bool enabled);

 private:
  explicit ApiStickerRepository(Inputs inputs);
  void start();
  void onRealtime(const RealtimeEvent& event);
  void remember(const QString& stickerId, const StickerDto& sticker);
  QCoro::Task<Result<QList<StickerPack>>> fetchPacks();
  QCoro::Task<Result<QList<Sticker>>> fetchRecent();
  QCoro::Task<Result<StickerSetDto>> fetchSet(QString setId);
  QCoro::Task<Result<QByteArray>> loadSticker(QString packId, QString stickerId);
  QCoro::Task<Result<QByteArray>> loadAndCache(QString key, QString packId, QString stickerId);
  void pollPacksSoon();

  Inputs in_;
  Clock& clock_;
  std::unique_ptr<StickerImageClient> images_;
  std::unique_ptr<Poller<QList<StickerPack>>> packs_;
  std::vector<std::weak_ptr<Poller<QList<Sticker>>>> recentPollers_;
  QHash<QString, SignedStickerUrl> signed_;
  StickerImageCache cache_;
  QHash<QString, std::shared_ptr<SharedLoad<Result<QByteArray>>>> pending_;
  Subscription realtime_;
  bool disposed_ = false;
};

}  // namespace talvio
