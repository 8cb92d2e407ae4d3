#pragma once

#include "core/domain/result.h"
#include "features/media/domain/local_file.h"
#include "features/media/domain/media_kind.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

namespace talvio {

// Where outgoing files wait until their message is sent: one private folder per
// outgoing message, named after its client id, each file under a safe name.
class MediaStaging {
 public:
  virtual ~MediaStaging() = default;

  // The path of the safe `fileName` inside the client id's folder, creating the
  // folders first. Throws when there is no cache directory.
  virtual QCoro::Task<QString> pathFor(QString clientId, QString fileName) = 0;
  // Copies a regular file into the client id's folder under its safe fileName:
  // the file with `path` set to the copy and `sizeBytes` to the copy's length.
  // At most maxBytes + 1 bytes are copied, so a file over its limit is seen as
  // such without copying all of it. A file-system failure (or a source that is
  // not a regular file) gives validation "file"/"unreadable"; no cache
  // directory throws.
  virtual QCoro::Task<Result<LocalFile>> copyIn(QString clientId, LocalFile file,
                                                qint64 maxBytes = kFileLimitBytes) = 0;
  // Deletes the client id's folder with everything in it. Never fails.
  virtual QCoro::Task<> release(QString clientId) = 0;
  // Deletes every staged file. Never fails.
  virtual QCoro::Task<> wipe() = 0;
  // Deletes the folders of every client id but these, except folders changed
  // lately (a message being staged now is not queued yet). Never fails.
  virtual QCoro::Task<> releaseAllExcept(QSet<QString> clientIds) = 0;
  // Whether `path` names an existing file inside the staging area (links
  // resolved): a file this app staged, not one a message merely names.
  virtual bool holds(const QString& path) const = 0;
};

}  // namespace talvio
