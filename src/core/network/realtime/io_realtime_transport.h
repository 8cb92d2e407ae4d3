#pragma once

#include "core/network/realtime/realtime_transport.h"
#include "core/utils/lifetime.h"
#include "core/utils/reactive/stream_controller.h"

#include <QSslConfiguration>

#include <chrono>
#include <memory>
#include <optional>

class QWebSocket;

namespace talvio {

// A RealtimeSocket over QWebSocket: text messages become frames, binary ones
// are dropped.
class IoRealtimeSocket final : public RealtimeSocket {
 public:
  explicit IoRealtimeSocket(std::unique_ptr<QWebSocket> socket);
  ~IoRealtimeSocket() override;

  Stream<QString> frames() override;
  void send(const QString& frame) override;
  void close() override;

 private:
  friend class IoRealtimeTransport;
  struct Channel;
  std::shared_ptr<Channel> channel_;
  std::unique_ptr<QWebSocket> socket_;
};

// Opens IoRealtimeSockets with the backend's TLS trust and a connection time-out.
// The trust is looked up by the first secure connect: even an empty
// QSslConfiguration sets up TLS, which start-up does not need.
class IoRealtimeTransport final : public RealtimeTransport {
 public:
  static constexpr std::chrono::milliseconds defaultConnectTimeout{15000};
  // The largest frame and message the server may send; events are small, and
  // a larger one closes the socket before it is held in memory.
  static constexpr quint64 maxIncomingFrameBytes = 1024 * 1024;
  static constexpr quint64 maxIncomingMessageBytes = 4 * 1024 * 1024;

  explicit IoRealtimeTransport(std::optional<QSslConfiguration> ssl = std::nullopt,
                               std::chrono::milliseconds connectTimeout = defaultConnectTimeout);

  QCoro::Task<std::unique_ptr<RealtimeSocket>> connect(QUrl url, RealtimeHeaders headers) override;
  // Later connects fail.
  void close();

 private:
  std::optional<QSslConfiguration> ssl_;
  std::chrono::milliseconds connectTimeout_;
  bool closed_ = false;
  Lifetime lifetime_;
};

}  // namespace talvio
