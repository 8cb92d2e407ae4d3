/*
 * Turns transfer events into short text, with one lambda per variant alternative and no catch-all,
 * so a new alternative fails to compile until it is handled here.
 */
#include "features/media/domain/media_transfer.h"

#include "core/utils/overloaded.h"

namespace talvio {

QString toString(const UploadProgress& progress) {
  return std::visit(Overloaded{
                        [](const UploadInProgress& p) {
                          return QStringLiteral("UploadInProgress(%1/%2)").arg(p.sentBytes).arg(p.totalBytes);
                        },
                        [](const UploadDone& p) { return QStringLiteral("UploadDone(%1)").arg(p.attachment.toString()); },
                        [](const UploadFailed& p) { return QStringLiteral("UploadFailed(%1)").arg(p.failure.toString()); },
                    },
                    progress);
}

// A download that went to a file prints "DownloadDone(0 bytes)", because its event carries no
// bytes.
QString toString(const DownloadProgress& progress) {
  return std::visit(
      Overloaded{
          [](const DownloadInProgress& p) {
            // With 3 bytes received, an unknown total gives "DownloadInProgress(3/?)" and a total
            // of 10 gives "DownloadInProgress(3/10)".
            return QStringLiteral("DownloadInProgress(%1/%2)")
                .arg(p.receivedBytes)
                .arg(p.totalBytes ? QString::number(*p.totalBytes) : QStringLiteral("?"));
          },
          [](const DownloadDone& p) { return QStringLiteral("DownloadDone(%1 bytes)").arg(p.bytes.size()); },
          [](const DownloadFailed& p) { return QStringLiteral("DownloadFailed(%1)").arg(p.failure.toString()); },
      },
      progress);
}

}  // namespace talvio
