#pragma once

#include "features/media/domain/media_staging.h"

#include <QString>

#include <chrono>

#include <functional>

namespace talvio {

// A file or folder name as it may go into a staging path: trimmed; "/", "\",
// ":" and control characters become "_"; a run of leading dots becomes one
// "_"; empty becomes "file"; cut to at most 255 bytes of UTF-8, keeping a short
// extension.
QString safeStagingName(const QString& name);

// The staging area under "outbox-media" in the application's cache directory.
// Its folders are this user's only (0700) and its files 0600. Copies, deletions
// and wipes run on a worker thread.
class AppMediaStaging final : public MediaStaging {
 public:
  // Gives the cache directory, or throws when the platform names none.
  using DirectoryLookup = std::function<QString()>;

  explicit AppMediaStaging(DirectoryLookup cacheDirectory);

  QCoro::Task<QString> pathFor(QString clientId, QString fileName) override;
  QCoro::Task<Result<LocalFile>> copyIn(QString clientId, LocalFile file, qint64 maxBytes = kFileLimitBytes) override;
  QCoro::Task<> release(QString clientId) override;
  QCoro::Task<> wipe() override;
  QCoro::Task<> releaseAllExcept(QSet<QString> clientIds) override;
  bool holds(const QString& path) const override;

  // How long a folder must have been left alone before a sweep may delete it.
  static constexpr std::chrono::minutes kSweepAfter{10};

  // The base folder ("…/outbox-media"); throws like the lookup.
  QString baseFolder() const;

 private:
  DirectoryLookup cacheDirectory_;
};

// The platform's cache directory of the application; throws std::runtime_error
// when it names none.
QString applicationCacheDirectory();

}  // namespace talvio
