#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {

// One scripted answer of the dev backend for the next request(s) to method + path
// (the path without its query). It runs before the real handler: after delayMs
// the connection is dropped (drop), or the scripted answer is sent (when status,
// body or rawBody is set), or else the real handler answers.
// QNetworkAccessManager resends a request whose connection closed before any
// answer up to three times: a drop that the caller is to see needs times = 4.
struct ScriptedAnswer {
  QString method = QStringLiteral("GET");
  QString path;
  std::optional<int> status{};
  std::optional<nlohmann::json> body{};  // sent as JSON
  std::optional<QByteArray> rawBody{};   // sent as it is (text/plain unless a header says otherwise)
  std::map<std::string, std::string> headers{};
  int delayMs = 0;
  bool drop = false;
  int times = 1;  // how many requests it answers
  // A JSON body of spaces streamed in chunks with no declared length, one chunk
  // every everyMs; without totalBytes it goes on until the client gives up.
  struct Stream {
    int chunkBytes = 65536;
    int everyMs = 0;
    std::optional<qint64> totalBytes{};
  };
  std::optional<Stream> stream{};
};

// The Node dev backend (testing/devserver) running as a child process on free
// loopback ports, with synchronous calls to its control interface. Every failure
// (no node, no certificates, no start-up line, a refused control call) throws
// std::runtime_error with a message that says what to do.
class DevServer {
 public:
  struct Options {
    QString seed = QStringLiteral("demo");  // "demo" or "empty"
    bool tls = true;                        // HTTPS/WSS with the test certificate
    std::optional<int> pingIntervalMs;      // Engine.IO timings; the server's defaults otherwise
    std::optional<int> pingTimeoutMs;
    // Node starts in a second alone, and took over 20 s on two cores shared
    // with the call tests' media.
    std::chrono::milliseconds startTimeout{60000};
    // Generous: a busy machine can hold the backend up for seconds (a frame of
    // tens of megabytes took longer than ten).
    std::chrono::milliseconds callTimeout{30000};
  };

  DevServer();
  explicit DevServer(Options options);
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Launches the server and waits for its "listening" line.
  void start();
  // Stops it (also done by the destructor).
  void stop();
  bool isRunning() const;

  int port() const;
  int controlPort() const;
  // The storage server: its own origin, "https://127.0.0.1:<port>" ("http"
  // without TLS), never the API's.
  int storagePort() const;
  QString storageOrigin() const;
  // "https://localhost:<port>" ("http" without TLS).
  QString baseUrl() const;
  // The WebSocket address the realtime client opens:
  // "wss://localhost:<port>/socket.io/?EIO=4&transport=websocket".
  QUrl socketUrl() const;
  // What the app's own connections use: a dev build trusts the test CA.
  QSslConfiguration sslConfiguration() const;

  // State back to the seed; scripts, sessions, logs and the socket refusal cleared,
  // connected sockets dropped.
  void reset(const QString& seed = {});
  void script(const ScriptedAnswer& answer);
  // Emits an event to one user's sockets, or to all when userId is empty; returns
  // how many sockets it reached.
  int emit(const QString& event, const nlohmann::json& payload, const QString& userId = {});
  // The same with `padField` of the payload made `padBytes` long by the server,
  // for frames too large to post.
  int emitPadded(const QString& event, const nlohmann::json& payload, const QString& userId, const QString& padField,
                 qint64 padBytes);
  // Writes the header of a text frame of `bytes` payload bytes onto each of the
  // user's sockets, then its payload at 2 KiB/s, and answers nothing; returns
  // how many sockets it reached.
  int announceFrame(const QString& userId, qint64 bytes);
  // Drops every socket: closes the WebSocket, or only disconnects the namespace
  // when closeTransport is false. Returns how many sockets there were.
  int dropSockets(bool closeTransport = true);
  // While on, every realtime connect is refused with message (default "refused").
  void refuseSockets(bool refuse, const QString& message = {});
  // A session token that the realtime middleware and the REST endpoints accept.
  QString createSession(const QString& userId);

  // The REST requests the server saw (method, path, query, headers, body), oldest
  // first; optionally only those of one method and/or path.
  nlohmann::json requests(const QString& method = {}, const QString& path = {});
  // Connected sockets: id, userId, connectedAt, headers (of the handshake), rooms.
  nlohmann::json sockets();
  // Every realtime connect attempt: socketId, headers, hasToken, userId, accepted.
  nlohmann::json handshakes();
  // Events the clients emitted: socketId, userId, event, payload.
  nlohmann::json clientEvents();

  // Any control call: verb ("GET", "POST"), path ("/control/..."), JSON body.
  nlohmann::json control(const QByteArray& verb, const QString& path, const nlohmann::json& body = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// GoogleTest fixture base: one dev backend per test suite, reset before each test.
// A suite that needs other options declares its own SetUpTestSuite calling
// startServer(options).
class DevServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  static void startServer(DevServer::Options options);
  static DevServer& server();

  void SetUp() override;

 private:
  static std::unique_ptr<DevServer> server_;
  static std::string startError_;
};

}  // namespace talvio
