#pragma once

#include "core/utils/reactive/stream.h"

#include <QAbstractSocket>
#include <QCoroTask>
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace talvio {

// Header name to value, sent on the opening request of the socket (the client
// headers' own map type).
using RealtimeHeaders = QMap<QByteArray, QByteArray>;

// A failure of the realtime socket: opening, sending or the connection itself.
class RealtimeSocketException : public std::runtime_error {
 public:
  RealtimeSocketException(const char* what, QAbstractSocket::SocketError code)
      : std::runtime_error(what), code_(code) {}
  QAbstractSocket::SocketError code() const noexcept { return code_; }

 private:
  QAbstractSocket::SocketError code_;
};

// The socket did not open within the transport's connection time-out.
class RealtimeConnectTimeout : public RealtimeSocketException {
 public:
  RealtimeConnectTimeout() : RealtimeSocketException("connection timed out", QAbstractSocket::SocketTimeoutError) {}
};

// An open realtime socket.
class RealtimeSocket {
 public:
  virtual ~RealtimeSocket() = default;
  // Text frames in arrival order; an error reports a failed socket, the end a closed one.
  virtual Stream<QString> frames() = 0;
  // Hands one text frame to the socket; throws RealtimeSocketException when it cannot.
  virtual void send(const QString& frame) = 0;
  // Closes with status 1000 without waiting for the peer.
  virtual void close() = 0;
};

// Opens realtime sockets.
class RealtimeTransport {
 public:
  virtual ~RealtimeTransport() = default;
  // Opens a WebSocket to `url` with `headers` on the opening request; fails with
  // RealtimeSocketException (or the time-out) when it cannot.
  virtual QCoro::Task<std::unique_ptr<RealtimeSocket>> connect(QUrl url, RealtimeHeaders headers) = 0;
};

}  // namespace talvio
