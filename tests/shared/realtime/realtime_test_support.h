/*
 * Gives realtime tests two transports that keep a shared record, a Wire, for each socket they
 * open, and a collector for what a connection publishes. The scripted transport answers with a
 * socket whose incoming frames the test pushes itself; the recording one wraps the real transport
 * and notes frames as they pass. The transport and the socket share ownership of the Wire, so a
 * test can still read it after the connection has let its socket go.
 */
#pragma once

#include "core/network/client_headers.h"
#include "core/network/realtime/io_realtime_transport.h"
#include "shared/realtime/realtime_connection.h"
#include "core/network/realtime/realtime_transport.h"
#include "core/utils/reactive/stream_controller.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace talvio::testing {

// A fixed header map for the scripted sockets.
inline RealtimeHeaders testClientHeaders() { return {{"user-agent", "Talvio/0.1.0 (Linux)"}, {"x-platform", "linux"}}; }

// The map lives in the lambda, so the source can be called again for each new connect. The
// coroutine reads it through the lambda object, which must therefore outlive the task.
inline RealtimeConnection::HeaderSource fixedHeaders(RealtimeHeaders headers = testClientHeaders()) {
  // co_return of a named value moves from it in QCoro, so a copy goes out.
  return [headers]() -> QCoro::Task<RealtimeHeaders> { co_return RealtimeHeaders(headers); };
}

// The app's client headers for a fixed device.
inline RealtimeConnection::HeaderSource deviceHeaders() {
  // Shared with the returned lambda, which keeps this object alive after the function returns;
  // repeated calls read from the same one.
  auto headers = std::make_shared<ClientHeaders>(
      []() -> QCoro::Task<DeviceIdentity> {
        DeviceIdentity identity;
        identity.deviceId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
        identity.deviceName = QStringLiteral("Linux PC");
        identity.platformKey = QStringLiteral("linux");
        identity.systemName = QStringLiteral("Debian 12");
        co_return identity;
      },
      []() -> QCoro::Task<QString> { co_return QStringLiteral("0.1.0"); });
  return [headers] { return headers->read(); };
}

// Every frame one socket carried, both ways.
struct Wire {
  StreamController<QString> incoming;
  // Filled by RecordingSocket only; frames a test pushes into a scripted socket are not listed
  // here.
  QStringList received;
  QStringList sent;
  // Set when our side calls close(), not when the server ends the connection.
  bool closed = false;

  // Delivers a frame from the "server".
  void push(const QString& frame) { incoming.add(frame); }
  // Compares the whole text, so the same JSON with other spacing counts as a different frame.
  int countSent(const QString& frame) const { return int(sent.count(frame)); }
};

// A socket whose frames the test writes (for what a real server never sends).
class ScriptedSocket final : public RealtimeSocket {
 public:
  explicit ScriptedSocket(std::shared_ptr<Wire> wire) : wire_(std::move(wire)) {}
  Stream<QString> frames() override { return wire_->incoming.stream(); }
  void send(const QString& frame) override {
    // Thrown before the frame is noted, so sent holds only what went out while the socket was
    // open.
    if (wire_->closed) throw RealtimeSocketException("closed", QAbstractSocket::NetworkError);
    wire_->sent << frame;
  }
  void close() override { wire_->closed = true; }

 private:
  std::shared_ptr<Wire> wire_;
};

// Opens ScriptedSockets at once; keeps the wire of each.
class ScriptedTransport final : public RealtimeTransport {
 public:
  QCoro::Task<std::unique_ptr<RealtimeSocket>> connect(QUrl, RealtimeHeaders headers) override {
    // Overwritten by each connect, so after a reconnect it holds the headers of the newest
    // attempt.
    lastHeaders = headers;
    wires.push_back(std::make_shared<Wire>());
    co_return std::make_unique<ScriptedSocket>(wires.back());
  }
  // Null until the first connect; after a reconnect it is the newest socket's wire, with the older
  // ones still in wires.
  std::shared_ptr<Wire> last() const { return wires.empty() ? nullptr : wires.back(); }

  std::vector<std::shared_ptr<Wire>> wires;
  RealtimeHeaders lastHeaders;
};

// A real socket whose frames are also written down.
class RecordingSocket final : public RealtimeSocket {
 public:
  RecordingSocket(std::unique_ptr<RealtimeSocket> inner, std::shared_ptr<Wire> wire)
      : inner_(std::move(inner)), wire_(std::move(wire)) {}
  Stream<QString> frames() override {
    // Captures the Wire and not this socket, so the mapping stays valid if the stream outlives the
    // socket.
    return inner_->frames().map([wire = wire_](const QString& frame) {
      wire->received << frame;
      return frame;
    });
  }
  void send(const QString& frame) override {
    // Sent first and noted after, so a send that throws leaves no trace in sent.
    inner_->send(frame);
    wire_->sent << frame;
  }
  void close() override {
    wire_->closed = true;
    inner_->close();
  }

 private:
  std::unique_ptr<RealtimeSocket> inner_;
  std::shared_ptr<Wire> wire_;
};

// The real transport, recording each socket's frames.
class RecordingTransport final : public RealtimeTransport {
 public:
  QCoro::Task<std::unique_ptr<RealtimeSocket>> connect(QUrl url, RealtimeHeaders headers) override {
    // If this throws, no wire is added, so wires counts the sockets that opened and not the
    // attempts.
    auto socket = co_await inner.connect(url, headers);
    wires.push_back(std::make_shared<Wire>());
    co_return std::make_unique<RecordingSocket>(std::move(socket), wires.back());
  }
  // Sums over all sockets: a frame that came once before and once after a reconnect gives 2.
  int countReceived(const QString& frame) const {
    int n = 0;
    for (const auto& wire : wires) n += int(wire->received.count(frame));
    return n;
  }
  int countSent(const QString& frame) const {
    int n = 0;
    for (const auto& wire : wires) n += wire->countSent(frame);
    return n;
  }

  IoRealtimeTransport inner;
  std::vector<std::shared_ptr<Wire>> wires;
};

// Everything a connection published.
struct Published {
  // The listeners hold this, so the object has to stay where it was built; a copy or a move would
  // leave them writing to the old one.
  explicit Published(const RealtimeConnection& connection) {
    subscriptions.add(connection.events().listen([this](const RealtimeEvent& e) { events.push_back(e); }));
    subscriptions.add(
        connection.sessionProblems().listen([this](const RealtimeSessionProblem& p) { problems.push_back(p); }));
    subscriptions.add(connection.reconnected().listen([this](std::monostate) { ++reconnects; }));
    subscriptions.add(connection.watchState().listen([this](RealtimeState s) { states.push_back(s); }));
  }
  std::vector<RealtimeEvent> events;
  std::vector<RealtimeSessionProblem> problems;
  std::vector<RealtimeState> states;
  int reconnects = 0;
  // Declared last and so destroyed first, while the lists the listeners write to still exist.
  SubscriptionBag subscriptions;
};

}  // namespace talvio::testing
