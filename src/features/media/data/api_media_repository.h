#pragma once

#include "core/network/http_transport.h"
#include "core/utils/clock.h"
#include "features/media/data/media_mappers.h"
#include "features/media/data/media_storage_client.h"
#include "features/media/domain/media_repository.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace talvio {

class ApiClient;
class VideoPosterMaker;

// The largest download accepted for an attachment's variant: a video's poster
// 1 MiB, another thumbnail a photo's 10 MiB, a voice message 10 MiB, any other
// original 100 MiB.
qint64 downloadLimitOf(const Attachment& attachment, MediaVariant variant);

// Turns one storage request's outcome into the failure callers see: no answer
// is a network failure, and so is a gateway's 502 to 504 without an error
// code; 401 and 403 forbidden; 404 not found; 413 file too large with the
// purpose's own limit; a download over its limit file too large with that
// limit; anything else unknown.
AppFailure storageFailureOf(const StorageOutcome& outcome, qint64 limit);

// MediaRepository over the REST API (the upload request and signed addresses,
// with the session) and storage (the bytes, without it).
class ApiMediaRepository final : public MediaRepository, public std::enable_shared_from_this<ApiMediaRepository> {
 public:
  static constexpr qint64 kPosterLimitBytes = 1'048'576;
  // A cached signed address is used until this long before it expires.
  static constexpr std::chrono::seconds kUrlMargin{60};

  struct Inputs {
    std::shared_ptr<ApiClient> api;
    // Makes a video's poster; without one every video upload fails for lack of it.
    std::shared_ptr<VideoPosterMaker> posters{};
    MediaStorageClient::Options storage{};
    Clock* clock = nullptr;
    // The most signed addresses kept; the least recently used goes first.
    int maxCachedUrls = 512;
  };

  static std::shared_ptr<ApiMediaRepository> create(Inputs inputs);
  ~ApiMediaRepository() override;

  Stream<UploadProgress> upload(LocalFile file, UploadPurpose purpose, QList<double> waveform = {}) override;
  Stream<DownloadProgress> download(Attachment attachment, MediaVariant variant) override;
  Stream<DownloadProgress> downloadToFile(Attachment attachment, QString path) override;
  QCoro::Task<Result<QUrl>> resolveDownload(Attachment attachment) override;
  void forgetUrls(const QSet<QString>& mediaIds) override;

  // Cancels every live transfer; later ones end without an event.
  void dispose();

  // How many signed addresses are cached now (expired ones included until met).
  int cachedUrlCount() const { return int(urls_.size()); }

 private:
  template <class E>
  struct Run;
  struct CachedUrl {
    SignedMediaUrl url;
    std::uint64_t used = 0;
  };
  // An upload the backend has answered whose bytes did not all arrive: the
  // same file is sent again to the same media id while its addresses hold,
  // instead of a new media id at every attempt.
  struct UnfinishedUpload {
    CreateMediaResponseDto answer;
    UploadPurpose purpose = UploadPurpose::file;
    qint64 size = 0;
    QDateTime modified;
    std::optional<QByteArray> poster;
    std::uint64_t made = 0;
  };

  explicit ApiMediaRepository(Inputs inputs);

  template <class E, class Job>
  Stream<E> transfer(Job job, QString failureWord);
  std::optional<CancelToken> enlist(std::uint64_t& id);
  void release(std::uint64_t id);

  QCoro::Task<> uploadJob(std::shared_ptr<Run<UploadProgress>> run, LocalFile file, UploadPurpose purpose,
                          QList<double> waveform);
  QCoro::Task<> downloadJob(std::shared_ptr<Run<DownloadProgress>> run, Attachment attachment, MediaVariant variant,
                            std::optional<QString> path);
  QCoro::Task<Result<SignedMediaUrl>> signedUrlOf(QString mediaId, bool fresh);
  bool isFresh(const SignedMediaUrl& url) const;
  void remember(const QString& mediaId, SignedMediaUrl url);
  std::optional<UnfinishedUpload> unfinishedOf(const LocalFile& file, UploadPurpose purpose);
  void keepUnfinished(const LocalFile& file, UploadPurpose purpose, const CreateMediaResponseDto& answer,
                      const std::optional<QByteArray>& poster);

  Inputs in_;
  Clock& clock_;
  MediaStorageClient storage_;
  std::map<std::uint64_t, CancelToken> live_;
  std::uint64_t nextId_ = 0;
  QHash<QString, CachedUrl> urls_;
  // By the staged file's path.
  QHash<QString, UnfinishedUpload> unfinished_;
  std::uint64_t useCounter_ = 0;
  bool disposed_ = false;
};

}  // namespace talvio
