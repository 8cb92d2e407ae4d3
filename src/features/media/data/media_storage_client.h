#pragma once

#include "core/network/http_transport.h"
#include "core/network/storage_address.h"
#include "core/utils/clock.h"
#include "features/media/data/api/dto/media_upload_dtos.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace talvio {

// Limits of one storage request. The connection is up within `connect`;
// after that the request ends when no byte has moved for `send` while the body
// goes out, or for `receive` while the answer is awaited or comes, so a slow
// link that keeps moving is never cut. Between a body handed over whole and
// the answer nothing shows how far the bytes got, and a link that moves a byte
// now and then must not hold a request for ever either: the whole request ends
// by `connect` + `receive` plus its bytes at `slowestBytesPerSecond`.
struct StorageTimeouts {
  std::chrono::milliseconds connect{15000};
  std::chrono::milliseconds send{120000};
  std::chrono::milliseconds receive{120000};
  qint64 slowestBytesPerSecond = 16 * 1024;

  // The whole request's limit for a body or answer of `bytes`.
  std::chrono::milliseconds overallFor(qint64 bytes) const;
};

// What came of one storage request.
struct StorageOutcome {
  // The status of an answer, none without one.
  std::optional<int> status;
  // An error answer's body (for its error code), or a download's bytes.
  QByteArray body;
  bool cancelled = false;
  bool timedOut = false;
  // The answer was longer than the download may be; it was cut off.
  bool tooLarge = false;
  // The address (or a redirect) is not one the rule allows, or the headers
  // the backend named cannot be sent: nothing, or nothing more, was requested.
  bool refused = false;
  // Writing a download to its file failed.
  bool writeFailed = false;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;

  bool succeeded() const { return status && *status >= 200 && *status < 300 && !refused && !writeFailed; }
};

// Headers from the backend's answer as they may go to storage: none with CR,
// LF or NUL or a name that is not a header token (none at all then); Host,
// Connection, Transfer-Encoding and Content-Length are dropped, since the
// transport and our own length decide those.
std::optional<StringMap> storageHeadersToSend(const StringMap& given);

// Bytes done so far and the total.
using StorageProgress = std::function<void(qint64 done, qint64 total)>;

// The HTTP client of storage: its own connections and cookies-free requests,
// never the API's headers or the session token, only addresses the rule
// allows (redirects included), deadlines per phase, and bodies streamed from
// and to files.
class MediaStorageClient {
 public:
  struct Options {
    StorageAddressRule rule{};
    // None: the backend's trust (the system store, plus the test authority of
    // a dev build).
    std::optional<QSslConfiguration> ssl{};
    StorageTimeouts timeouts{};
    Clock* clock = nullptr;
  };

  explicit MediaStorageClient(Options options);
  ~MediaStorageClient();
  MediaStorageClient(const MediaStorageClient&) = delete;
  MediaStorageClient& operator=(const MediaStorageClient&) = delete;

  // Sends `size` bytes of the file at `path` with `method` (no redirects
  // followed); the file is read as it goes, never held whole. A file of
  // another size than `size` is refused before anything is sent.
  QCoro::Task<StorageOutcome> upload(QByteArray method, QUrl url, StringMap headers, QString path, qint64 size,
                                     StorageProgress progress, std::optional<CancelToken> cancel);
  // Sends bytes held in memory (a poster).
  QCoro::Task<StorageOutcome> uploadBytes(QByteArray method, QUrl url, StringMap headers, QByteArray bytes,
                                          std::optional<CancelToken> cancel);
  // GETs the address into memory; more than `maxBytes` (declared or arriving)
  // ends it at once as too large.
  QCoro::Task<StorageOutcome> download(QUrl url, qint64 maxBytes, StorageProgress progress,
                                       std::optional<CancelToken> cancel);
  // GETs the address into the file at `path`, which appears only once the
  // whole answer is there; the bytes never sit in memory whole.
  QCoro::Task<StorageOutcome> downloadToFile(QUrl url, QString path, qint64 maxBytes, StorageProgress progress,
                                             std::optional<CancelToken> cancel);

  // Later requests are refused as cancelled; those in flight are aborted.
  void close();

 private:
  struct Request;
  QCoro::Task<StorageOutcome> run(std::shared_ptr<Request> request);

  Options options_;
  Clock& clock_;
  std::unique_ptr<QNetworkAccessManager> network_;
  std::optional<QSslConfiguration> ssl_;
  CancelToken closing_;
};

}  // namespace talvio
