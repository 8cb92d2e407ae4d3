#pragma once

#include "core/domain/app_failure.h"
#include "features/messages/domain/attachment.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <variant>

namespace talvio {

struct UploadInProgress {
  qint64 sentBytes = 0;
  qint64 totalBytes = 0;
  bool operator==(const UploadInProgress&) const = default;
};
struct UploadDone {
  // The attachment now on the server.
  Attachment attachment;
  bool operator==(const UploadDone&) const = default;
};
struct UploadFailed {
  AppFailure failure;
  bool operator==(const UploadFailed&) const = default;
};
// One event of an upload: zero or more in progress, then done or failed.
using UploadProgress = std::variant<UploadInProgress, UploadDone, UploadFailed>;

struct DownloadInProgress {
  qint64 receivedBytes = 0;
  // None while unknown.
  std::optional<qint64> totalBytes;
  bool operator==(const DownloadInProgress&) const = default;
};
struct DownloadDone {
  // The bytes; empty for a download that went to a file.
  QByteArray bytes;
  bool operator==(const DownloadDone&) const = default;
};
struct DownloadFailed {
  AppFailure failure;
  bool operator==(const DownloadFailed&) const = default;
};
// One event of a download: zero or more in progress, then done or failed.
using DownloadProgress = std::variant<DownloadInProgress, DownloadDone, DownloadFailed>;

// "UploadInProgress(3/10)", "UploadDone(Attachment(...))", "UploadFailed(network)".
QString toString(const UploadProgress& progress);
QString toString(const DownloadProgress& progress);

}  // namespace talvio
