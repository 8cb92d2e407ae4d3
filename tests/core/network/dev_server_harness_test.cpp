// Proves the dev backend harness end to end with the same Qt classes the app
// uses: HTTPS through QNetworkAccessManager with the dev trust, scripted answers,
// and the Socket.IO handshake over QWebSocket with custom headers.

#include "support/dev_server.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using nlohmann::json;

// Upper limit in milliseconds for a single wait on the real server. The waits end as soon as their
// condition holds, so a passing test seldom comes near it.
constexpr int kWaitMs = 10000;

// A status of 0 means that no HTTP answer came at all, and error then tells why.
struct HttpAnswer {
  int status = 0;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray body;
  QByteArray retryAfter;
  qint64 elapsedMs = 0;
};

// Sends one GET and runs the event loop until it finishes, so tests can use the network one step
// at a time. The fixed device id lets a test find the header again in the server's request log.
HttpAnswer get(QNetworkAccessManager& network, const QUrl& url, const QSslConfiguration& ssl) {
  QNetworkRequest request(url);
  request.setSslConfiguration(ssl);
  request.setRawHeader("x-device-id", "0f8fad5b-d9cb-469f-a165-70867728950e");
  QElapsedTimer clock;
  // Started before the request is sent, so the elapsed time includes connecting and the TLS
  // handshake.
  clock.start();
  std::unique_ptr<QNetworkReply> reply(network.get(request));
  QSignalSpy finished(reply.get(), &QNetworkReply::finished);
  // The spy counts signals from its creation on. For a reply that had already finished, wait()
  // would sit out the whole limit, hence the check.
  if (!reply->isFinished()) finished.wait(kWaitMs);
  HttpAnswer answer;
  answer.elapsedMs = clock.elapsed();
  // Without an answer the attribute is an invalid QVariant, which toInt() turns into 0.
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  answer.error = reply->error();
  answer.body = reply->readAll();
  answer.retryAfter = reply->rawHeader("retry-after");
  return answer;
}

// A raw Engine.IO client over QWebSocket that records every text frame.
class RawSocket {
 public:
  RawSocket(const DevServer& server, const QByteArray& deviceId) {
    socket_.setProxy(QNetworkProxy::NoProxy);
    socket_.setSslConfiguration(server.sslConfiguration());
    // Connected before open() so that the first frame cannot be missed. "2" is an Engine.IO ping
    // and "3" the pong; neither is recorded, so next() returns just the frames a test cares about.
    QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& frame) {
      // Answer pings so a slow test never loses the connection.
      if (frame == QLatin1String("2"))
        socket_.sendTextMessage(QStringLiteral("3"));
      else
        frames_ << frame;
    });
    QNetworkRequest request(server.socketUrl());
    request.setRawHeader("user-agent", "Talvio/0.1.0 (Linux)");
    request.setRawHeader("x-device-id", deviceId);
    request.setRawHeader("x-device-name", "Linux PC");
    request.setRawHeader("x-platform", "linux");
    socket_.open(request);
  }

  // The next frame not read yet, or an empty text when none came in time.
  QString next() {
    (void)QTest::qWaitFor([this] { return read_ < frames_.size(); }, kWaitMs);
    // The position moves only when a frame is there. After a timeout a late frame is therefore not
    // lost but returned by the next call.
    return read_ < frames_.size() ? frames_[read_++] : QString();
  }

  // Waits for the handshake frame, connects to "/" with the token and returns the answer.
  QString connectWith(const QString& token) {
    // The server speaks first, and its open packet starts with "0". The text returned when it is
    // missing does not start with "4", so a caller's prefix check fails and prints what came
    // instead.
    const auto open = next();
    if (!open.startsWith(QLatin1Char('0'))) return QStringLiteral("no open packet: ") + open;
    // "4" is an Engine.IO message and "0" the Socket.IO connect inside it, followed by the token
    // as JSON.
    send("40" + json{{"token", token.toStdString()}}.dump());
    return next();
  }

  void send(const std::string& frame) { socket_.sendTextMessage(QString::fromStdString(frame)); }

  bool waitForDisconnect() {
    // The state changes while events are processed, so the event loop has to run during the wait.
    return QTest::qWaitFor([this] { return socket_.state() == QAbstractSocket::UnconnectedState; }, kWaitMs);
  }

  QWebSocket& socket() { return socket_; }

 private:
  QWebSocket socket_;
  QStringList frames_;
  qsizetype read_ = 0;
};

// The prefix is the number of packet type digits before the JSON: 1 for "0{...}", 2 for "40{...}"
// or "42[...]". Parsing throws on other text, so check the start of the frame first.
json payloadOf(const QString& frame, int prefix) { return json::parse(frame.mid(prefix).toStdString()); }

class DevServerHarnessTest : public DevServerTest {};

TEST_F(DevServerHarnessTest, ProbeAnswersOverHttpsWithTheDevTrustOnly) {
  QNetworkAccessManager network;
  network.setProxy(QNetworkProxy::NoProxy);

  const auto probe = get(network, QUrl(server().baseUrl() + "/"), server().sslConfiguration());
  ASSERT_EQ(probe.status, 200) << probe.error;
  EXPECT_EQ(json::parse(probe.body.toStdString()).value("status", ""), "ok");

  const auto unknown = get(network, QUrl(server().baseUrl() + "/api/v1/mobile/nothing"), server().sslConfiguration());
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(json::parse(unknown.body.toStdString()).value("code", ""), "NOT_FOUND");

  // Without the test CA the certificate is not trusted: the server really speaks TLS.
  QNetworkAccessManager untrusting;
  // A separate manager has no open connection from the trusted requests above that it could reuse,
  // so it must do its own handshake.
  untrusting.setProxy(QNetworkProxy::NoProxy);
  const auto refused = get(untrusting, QUrl(server().baseUrl() + "/"), QSslConfiguration::defaultConfiguration());
  EXPECT_EQ(refused.status, 0);
  EXPECT_EQ(refused.error, QNetworkReply::SslHandshakeFailedError);
}

TEST_F(DevServerHarnessTest, ScriptedAnswersComeBackInOrderThenTheRealHandler) {
  // Scripts for the same path are used up in the order they are added: one 503, one delayed
  // answer, then four dropped connections.
  server().script({.path = "/",
                   .status = 503,
                   .body = json{{"message", "maintenance"}, {"code", "DOWN_FOR_MAINTENANCE"}},
                   .headers = {{"retry-after", "7"}}});
  // No status is given here, so the request is held back and then answered by the real handler.
  server().script({.path = "/", .delayMs = 400});
  // Qt resends a request whose connection closed before any answer (three times),
  // so the drop covers those retries too.
  server().script({.path = "/", .drop = true, .times = 4});

  QNetworkAccessManager network;
  network.setProxy(QNetworkProxy::NoProxy);
  const auto url = QUrl(server().baseUrl() + "/");

  const auto scripted = get(network, url, server().sslConfiguration());
  EXPECT_EQ(scripted.status, 503);
  EXPECT_EQ(json::parse(scripted.body.toStdString()).value("code", ""), "DOWN_FOR_MAINTENANCE");
  EXPECT_EQ(scripted.retryAfter, "7");

  const auto delayed = get(network, url, server().sslConfiguration());
  EXPECT_EQ(delayed.status, 200) << "a delay-only script lets the real handler answer";
  // The limit lies 50 ms below the scripted 400 ms to leave room for timer inaccuracy.
  EXPECT_GE(delayed.elapsedMs, 350);

  const auto dropped = get(network, url, server().sslConfiguration());
  EXPECT_EQ(dropped.status, 0);
  EXPECT_EQ(dropped.error, QNetworkReply::RemoteHostClosedError);

  // An empty list shows that every script was used, including the four drops taken by one get()
  // call and its three resends.
  EXPECT_TRUE(server().control("GET", QStringLiteral("/control/scripts")).empty());
  const auto log = server().requests(QStringLiteral("GET"), QStringLiteral("/"));
  ASSERT_EQ(log.size(), 6u);  // 503, delayed, four dropped attempts
  EXPECT_EQ(log[0]["headers"].value("x-device-id", ""), "0f8fad5b-d9cb-469f-a165-70867728950e");
}

TEST_F(DevServerHarnessTest, SocketConnectsWithTokenAndHearsEventsForItsUser) {
  // The session ties the token to user-demo, which is how the server knows whose events this
  // socket should get.
  const auto token = server().createSession(QStringLiteral("user-demo"));
  RawSocket client(server(), "3b241101-e2bb-4255-8caf-4136c566a962");

  const auto open = client.next();
  ASSERT_TRUE(open.startsWith(QLatin1Char('0'))) << open.toStdString();
  const auto handshake = payloadOf(open, 1);
  EXPECT_TRUE(handshake["sid"].is_string());
  EXPECT_GT(handshake.value("pingInterval", 0), 0);
  EXPECT_GT(handshake.value("pingTimeout", 0), 0);

  // The connect step is sent by hand instead of through connectWith(), because the contents of the
  // open packet are checked first.
  client.send("40" + json{{"token", token.toStdString()}}.dump());
  const auto accepted = client.next();
  ASSERT_TRUE(accepted.startsWith(QLatin1String("40"))) << accepted.toStdString();
  EXPECT_TRUE(payloadOf(accepted, 2)["sid"].is_string());

  const auto sockets = server().sockets();
  // Stops the test here if the socket is not listed, since the next lines index the first entry.
  ASSERT_EQ(sockets.size(), 1u);
  EXPECT_EQ(sockets[0]["userId"], "user-demo");
  const auto& headers = sockets[0]["headers"];
  EXPECT_EQ(headers.value("user-agent", ""), "Talvio/0.1.0 (Linux)");
  EXPECT_EQ(headers.value("x-device-id", ""), "3b241101-e2bb-4255-8caf-4136c566a962");
  EXPECT_EQ(headers.value("x-platform", ""), "linux");

  // An event for someone else does not arrive; the one for this user does, next.
  EXPECT_EQ(server().emit(QStringLiteral("presence"), {{"userId", "user-anna"}, {"isOnline", true}},
                          QStringLiteral("user-bruno")),
            0);
  const json payload = {{"chatId", "chat-anna"}, {"userId", "user-anna"}, {"seq", 6}};
  // emit() returns how many sockets it reached: 0 for the other user above, 1 here. As this event
  // is the next frame read, the presence event did not slip in before it.
  EXPECT_EQ(server().emit(QStringLiteral("chat.read"), payload, QStringLiteral("user-demo")), 1);
  const auto event = client.next();
  ASSERT_TRUE(event.startsWith(QLatin1String("42"))) << event.toStdString();
  // An event travels as a JSON array with the name first and the payload second.
  EXPECT_EQ(payloadOf(event, 2), json::array({"chat.read", payload}));

  EXPECT_EQ(server().dropSockets(), 1);
  EXPECT_TRUE(client.waitForDisconnect());
  EXPECT_TRUE(server().sockets().empty());
}

TEST_F(DevServerHarnessTest, SocketConnectIsRefusedForABadTokenAndOnRequest) {
  const auto token = server().createSession(QStringLiteral("user-demo"));
  struct Case {
    const char* what;
    bool refuse;
    QString token;
    QString expected;  // the Socket.IO answer: "0" accepted, "4" refused
    std::string message;
  };
  const Case cases[] = {
      {"unknown token", false, QStringLiteral("not-a-session"), QStringLiteral("4"), "unauthorized"},
      {"refused while on", true, token, QStringLiteral("4"), "maintenance"},
      {"accepted once off", false, token, QStringLiteral("0"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the socket opens, and in each case, so that the setting from the previous case
    // does not carry over.
    server().refuseSockets(c.refuse, QStringLiteral("maintenance"));
    RawSocket client(server(), "9c5b94b1-35ad-49bb-b118-8e8fc24abf80");
    const auto answer = client.connectWith(c.token);
    // "40" is an accepted connect and "44" a refused one, whose payload holds the message compared
    // below.
    ASSERT_TRUE(answer.startsWith("4" + c.expected)) << answer.toStdString();
    if (!c.message.empty()) {
      EXPECT_EQ(payloadOf(answer, 2).value("message", ""), c.message);
    }
  }
}

TEST_F(DevServerHarnessTest, TypingIsPassedToTheOtherMembersOfTheChat) {
  RawSocket demo(server(), "11111111-1111-4111-8111-111111111111");
  RawSocket anna(server(), "22222222-2222-4222-8222-222222222222");
  // Both sockets must be connected before the typing event is sent, or anna would not be there to
  // receive it.
  ASSERT_TRUE(demo.connectWith(server().createSession(QStringLiteral("user-demo"))).startsWith(QLatin1String("40")));
  ASSERT_TRUE(anna.connectWith(server().createSession(QStringLiteral("user-anna"))).startsWith(QLatin1String("40")));

  // The frame names no user. The copy anna hears carries userId "user-demo", which the server adds
  // for the sending socket.
  demo.send(R"(42["typing",{"chatId":"chat-anna","isTyping":true}])");
  const auto heard = anna.next();
  ASSERT_TRUE(heard.startsWith(QLatin1String("42"))) << heard.toStdString();
  EXPECT_EQ(payloadOf(heard, 2),
            json::array({"typing", {{"chatId", "chat-anna"}, {"userId", "user-demo"}, {"isTyping", true}}}));

  const auto events = server().clientEvents();
  // The two connects are not counted as client events, so typing is the one entry.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["userId"], "user-demo");
  EXPECT_EQ(events[0]["event"], "typing");
}

}  // namespace
}  // namespace talvio
