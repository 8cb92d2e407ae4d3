/*
 * Opens WebSockets and turns the signals of QWebSocket into a stream of text frames. connect()
 * wraps the socket before opening it, so the signal handlers fill the Channel from the start. The
 * Channel holds frames, an error and the end until the first listen and passes them straight on
 * afterwards. Closing and destroying the wrapper both give the QWebSocket up to Qt's deferred
 * deletion.
 */
#include "core/network/realtime/io_realtime_transport.h"

#include "core/security/tls_trust.h"
#include "core/utils/signal_wait.h"

#include <QNetworkRequest>
#include <QTimer>
#include <QWebSocket>

#include <deque>

namespace talvio {

// Frames that arrive before anyone listens wait here, so none is lost between
// the opening and the first listen.
struct IoRealtimeSocket::Channel {
  StreamController<QString> controller;
  std::deque<QString> early;
  bool listened = false;
  bool endedEarly = false;
  std::exception_ptr earlyError;

  void frame(const QString& text) {
    if (listened)
      controller.add(text);
    else
      early.push_back(text);
  }
  // Before the first listen only the first error is kept; later ones are dropped.
  void fail(std::exception_ptr error) {
    if (listened)
      controller.addError(error);
    else if (!earlyError)
      earlyError = error;
  }
  void end() {
    if (listened)
      controller.close();
    else
      endedEarly = true;
  }
  // Replays what was held in a fixed order: frames, then the error, then the end. The end must
  // come last because it closes the controller.
  void flush() {
    listened = true;
    while (!early.empty()) {
      const QString text = std::move(early.front());
      early.pop_front();
      controller.add(text);
    }
    if (earlyError) controller.addError(std::exchange(earlyError, nullptr));
    if (endedEarly) controller.close();
  }
};

IoRealtimeSocket::IoRealtimeSocket(std::unique_ptr<QWebSocket> socket)
    : channel_(std::make_shared<Channel>()), socket_(std::move(socket)) {
  // The handlers hold the channel weakly, so a socket that outlives its wrapper neither keeps the
  // channel alive nor writes to a dead one.
  std::weak_ptr<Channel> weak = channel_;
  QObject::connect(socket_.get(), &QWebSocket::textMessageReceived, [weak](const QString& text) {
    if (auto channel = weak.lock()) channel->frame(text);
  });
  QObject::connect(socket_.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                   [weak](QAbstractSocket::SocketError code) {
                     if (auto channel = weak.lock()) {
                       channel->fail(std::make_exception_ptr(RealtimeSocketException("websocket error", code)));
                     }
                   });
  QObject::connect(socket_.get(), &QWebSocket::disconnected, [weak] {
    if (auto channel = weak.lock()) channel->end();
  });
}

IoRealtimeSocket::~IoRealtimeSocket() {
  if (!socket_) return;
  // The handlers are cut first, since abort() can emit disconnected, which would report an end to
  // the listeners during destruction.
  QObject::disconnect(socket_.get(), nullptr, nullptr, nullptr);
  socket_->abort();
  // This may run inside one of the socket's own signals.
  socket_.release()->deleteLater();
}

Stream<QString> IoRealtimeSocket::frames() {
  // The stream does not own the channel: listening after the wrapper is gone ends at once instead
  // of waiting for frames.
  std::weak_ptr<Channel> weak = channel_;
  return Stream<QString>([weak](Listener<QString> listener) {
    auto channel = weak.lock();
    if (!channel) {
      listener.onDone();
      return Subscription();
    }
    // The listener must be attached before the flush, which hands out the held frames once and
    // forgets them. Later listeners get no replay.
    auto subscription = channel->controller.stream().listen(std::move(listener));
    if (!channel->listened) channel->flush();
    return subscription;
  });
}

void IoRealtimeSocket::send(const QString& frame) {
  // close() gives the socket away, so sending after it throws here as well.
  if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) {
    throw RealtimeSocketException("the socket is not open", QAbstractSocket::NetworkError);
  }
  socket_->sendTextMessage(frame);
}

void IoRealtimeSocket::close() {
  if (!socket_) return;
  // This cuts the constructor's handlers, so the end is reported once, by the last line, without
  // waiting for the peer. It must come before the deleteLater connection below, which it would
  // otherwise remove.
  QObject::disconnect(socket_.get(), nullptr, nullptr, nullptr);
  // The closing handshake finishes on its own; the socket deletes itself after it.
  QWebSocket* socket = socket_.release();
  QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
  // Covers a peer that never answers the close. With the socket as its context, the timer does
  // nothing if the socket was deleted earlier.
  QTimer::singleShot(std::chrono::seconds(5), socket, &QObject::deleteLater);
  socket->close(QWebSocketProtocol::CloseCodeNormal);
  channel_->end();
}

IoRealtimeTransport::IoRealtimeTransport(std::optional<QSslConfiguration> ssl, std::chrono::milliseconds connectTimeout)
    : ssl_(std::move(ssl)), connectTimeout_(connectTimeout) {}

QCoro::Task<std::unique_ptr<RealtimeSocket>> IoRealtimeTransport::connect(QUrl url, RealtimeHeaders headers) {
  if (closed_) throw RealtimeSocketException("the transport is closed", QAbstractSocket::OperationError);
  if (url.scheme() == QLatin1String("wss") && !ssl_) {
    // The guard is taken before the wait, because `this` may be gone afterwards; the check below
    // therefore tests `alive` before it reads closed_.
    const LifetimeGuard alive = lifetime_.guard();
    auto preparing = awaitBackendSslConfiguration();
    QSslConfiguration ssl = co_await std::move(preparing);
    // The transport may have gone, or closed, while the TLS library loaded.
    if (!alive || closed_) {
      throw RealtimeSocketException("the transport is closed", QAbstractSocket::OperationError);
    }
    // Another connect may have stored a configuration during the wait; the first one stored stays.
    if (!ssl_) ssl_ = std::move(ssl);
  }
  // The wrapper listens before the socket opens: the server's first frame may
  // arrive before this coroutine resumes.
  auto wrapper = std::make_unique<IoRealtimeSocket>(std::make_unique<QWebSocket>());
  // From here on, a throw destroys the wrapper, whose destructor aborts the half-open socket.
  QWebSocket* socket = wrapper->socket_.get();
  socket->setMaxAllowedIncomingFrameSize(maxIncomingFrameBytes);
  socket->setMaxAllowedIncomingMessageSize(maxIncomingMessageBytes);
  if (url.scheme() == QLatin1String("wss")) {
    socket->setSslConfiguration(*ssl_);
  }
  QNetworkRequest request(url);
  for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
    request.setRawHeader(it.key(), it.value());
  }
  // One deadline covers the whole opening, however many state changes it takes: with 15 s and a
  // first change after 4 s, the next wait gets 11 s. This is the last read of a member, so the
  // transport may go away while the socket opens.
  const auto deadline = std::chrono::steady_clock::now() + connectTimeout_;
  socket->open(request);
  while (socket->state() != QAbstractSocket::ConnectedState) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw RealtimeConnectTimeout();
    auto changing = awaitSignal(socket, &QWebSocket::stateChanged, left);
    const auto changed = co_await std::move(changing);
    if (!changed) throw RealtimeConnectTimeout();
    // Other states, such as connecting, go round the loop again; a return to unconnected means the
    // attempt failed.
    if (*changed == QAbstractSocket::UnconnectedState) {
      throw RealtimeSocketException("the websocket did not open", socket->error());
    }
  }
  co_return wrapper;
}

// Only sets the flag: sockets already handed out stay open, and a connect that is past its last
// check of the flag carries on.
void IoRealtimeTransport::close() { closed_ = true; }

}  // namespace talvio
