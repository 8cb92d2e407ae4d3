#pragma once

#include "core/domain/result.h"
#include "core/network/storage_address.h"

#include <QByteArray>
#include <QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace talvio {

// Plain GETs of signed storage addresses that the rule allows: its own
// connections, no API headers, no session token, no redirects, and at most
// `maxBytes` of body.
class StickerImageClient {
 public:
  static constexpr std::chrono::seconds connectTimeout{10};
  static constexpr std::chrono::seconds receiveTimeout{20};

  StickerImageClient(StorageAddressRule rule, qint64 maxBytes);
  ~StickerImageClient();
  StickerImageClient(const StickerImageClient&) = delete;
  StickerImageClient& operator=(const StickerImageClient&) = delete;

  // The bytes; network for no answer (or 502, 503, 504 without an error code),
  // not found for a refused, empty, redirected, oversized or disallowed address,
  // unknown for anything else.
  QCoro::Task<Result<QByteArray>> download(QString address);
  void close();

 private:
  StorageAddressRule rule_;
  qint64 maxBytes_;
  QSslConfiguration ssl_;
  std::unique_ptr<QNetworkAccessManager> network_;
  bool closed_ = false;
};

}  // namespace talvio
