/*
 * Drives the HTTP client against a development server with scripted answers and checks both ends:
 * the Result the caller gets and the requests the server saw. The fixture connects one client to a
 * session store, a connection monitor and two sources of notices, so a test can sign in, script an
 * answer, send a request and then read the side effects from those objects. An answer has to be
 * scripted before the request meant to receive it. Monitor state and collected notices carry over
 * between the steps of a test. The flood test goes below the client and calls the transport
 * directly.
 */
#include "core/network/api_client.h"

#include "core/network/client_headers.h"
#include "core/network/connection_monitor.h"
#include "core/network/device_identity.h"
#include "core/security/secure_random.h"
#include "core/network/session_notices.h"
#include "core/security/secure_store_keys.h"
#include "core/utils/wait_for.h"
#include "features/auth/data/api_session_store.h"
#include "features/auth/data/auth_interceptor.h"
#include "support/dev_server.h"
#include "support/fake_clock.h"
#include "support/in_memory_secure_store.h"
#include "support/log_capture.h"

#include "network_printing.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTimeZone>

#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A coroutine around a constant, because ClientHeaders awaits its version source. The value shows
// up in the user-agent header as Talvio/1.4.0.
QCoro::Task<QString> version() { co_return QStringLiteral("1.4.0"); }

// Throws when id is absent or not a string. Used as a parser, that makes the client return an
// unknown failure instead of letting the exception out.
QString readId(const ApiResponse& response) {
  return QString::fromStdString(response.body().at("id").get<std::string>());
}

// A client over the dev backend with a real session store, client headers and
// notices. The monitor runs on a fake clock, so no probe runs by itself.
class ApiClientTest : public DevServerTest {
 protected:
  // The base set-up has to run first, as building the client asks server() for its address.
  void SetUp() override {
    DevServerTest::SetUp();
    client = makeClient(server().baseUrl());
  }

  // Builds a client on the fixture's own session store, monitor and notices, so a second client
  // for another address still acts on the same state. The lambda captures identities by value and
  // so keeps that store alive for as long as the headers may call it.
  std::unique_ptr<ApiClient> makeClient(const QString& baseUrl) {
    auto identities =
        std::make_shared<DeviceIdentityStore>(secure, std::make_shared<PluginDeviceDescriber>(QStringLiteral("linux")),
                                              secureRandom16, QStringLiteral("linux"));
    auto headers = std::make_shared<ClientHeaders>([identities] { return identities->read(); }, version);
    return std::make_unique<ApiClient>(baseUrl, gone, headers, monitor, revocations,
                                       std::make_shared<AuthInterceptor>(sessions));
  }

  // Creates a session on the server and stores it locally. The save is waited for, so the next
  // request already finds the token. The token is returned for comparison with headers and
  // notices.
  QString signIn() {
    const QString token = server().createSession(QStringLiteral("user-demo"));
    waitForTask(sessions->save(Session{"user-demo", "s1", token, "", QDateTime::currentDateTimeUtc()}));
    return token;
  }

  // Scripts an answer for the path getX() asks for, unless another path is given. A null body
  // leaves the answer's body unset instead of sending a JSON null.
  void script(int status, json body = nullptr, std::map<std::string, std::string> headers = {},
              QString path = QStringLiteral("/api/v1/mobile/x")) {
    ScriptedAnswer answer{.path = path, .status = status, .headers = std::move(headers)};
    if (!body.is_null()) answer.body = std::move(body);
    server().script(answer);
  }

  template <class T>
  T wait(QCoro::Task<T> task) {
    // Longer than the 10 s connect and send limits that tests set, so the client's own limits can
    // end a request before this wait gives up.
    return waitForTask(std::move(task), milliseconds(15000));
  }

  // Requests the path that script() answers by default and drops the body, which leaves plain
  // success or the mapped failure to compare.
  Result<void> getX(GetOptions options = {}, ApiRecover<void> recover = {}) {
    return wait(client->get(QStringLiteral("/api/v1/mobile/x"), &ApiClient::ignoreBody, std::move(options),
                            std::move(recover)));
  }

  // The order of these members matters, as they are initialised from top to bottom: the clock has
  // to exist before the monitor built on it, and the secure store before the session store that
  // takes it.
  FakeClock monitorClock;
  std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<ApiSessionStore> sessions = std::make_shared<ApiSessionStore>(secure);
  std::shared_ptr<ApiConnectionMonitor> monitor = std::make_shared<ApiConnectionMonitor>(monitorClock);
  std::shared_ptr<SessionRevocations> revocations = std::make_shared<SessionRevocations>();
  std::shared_ptr<ChatsGone> gone = std::make_shared<ChatsGone>();
  // Filled in SetUp(), and declared last so that it is destroyed before the members above.
  std::unique_ptr<ApiClient> client;
};

TEST_F(ApiClientTest, SendsTheClientHeadersTheTokenAndTheQuery) {
  const QString token = signIn();
  int progressCalls = 0;
  const auto result = wait(client->get(QStringLiteral("/api/v1/mobile/users/me"), readId,
                                       {.query = ApiQuery{{"after", std::nullopt}, {"limit", "50"}},
                                        .transfer = {.onReceiveProgress = [&](qint64, qint64) { ++progressCalls; }}}));
  EXPECT_EQ(result, Result<QString>(Ok<QString>{"user-demo"}));
  EXPECT_GT(progressCalls, 0);

  const auto seen = server().requests("GET", "/api/v1/mobile/users/me").at(0);
  // The entry without a value is left out of the query altogether: limit arrives, after does not.
  EXPECT_EQ(seen["query"], json({{"limit", "50"}}));
  const auto& headers = seen["headers"];
  EXPECT_EQ(headers["authorization"], ("Bearer " + token).toStdString());
  EXPECT_EQ(headers["accept"], "application/json");
  EXPECT_EQ(headers["x-platform"], "linux");
  EXPECT_EQ(headers["x-device-name"], "Linux PC");
  // The header has to carry the id kept in the secure store, not one made up for this request
  // alone.
  EXPECT_EQ(headers["x-device-id"], secure->entries().value(SecureStoreKeys::deviceId).toStdString());
  EXPECT_TRUE(QString::fromStdString(headers["user-agent"]).startsWith("Talvio/1.4.0 ("));
}

TEST_F(ApiClientTest, WithoutClientHeadersTheBackendRefusesTheDevice) {
  signIn();
  auto noHeaders = std::make_shared<ClientHeaders>(
      []() -> QCoro::Task<DeviceIdentity> {
        // Makes reading the identity fail. The co_return below is not reached, but it turns the
        // lambda into a coroutine, so the exception travels inside the task and surfaces where it
        // is awaited.
        throw std::runtime_error("no identity");
        co_return DeviceIdentity{};
      },
      version);
  ApiClient bare(server().baseUrl(), gone, noHeaders, monitor, revocations,
                 std::make_shared<AuthInterceptor>(sessions));
  // The request goes out even though the headers could not be built. The refusal comes from the
  // server, as its code in the failure shows.
  const auto result = wait(bare.get(QStringLiteral("/api/v1/mobile/users/me"), readId));
  EXPECT_EQ(result, Result<QString>(Err{AppFailure::unknown(QStringLiteral("DEVICE_ID_REQUIRED"))}));
}

TEST_F(ApiClientTest, MapsEveryStatusAndCode) {
  struct Case {
    int status;
    json body;
    std::map<std::string, std::string> headers;
    AppFailure failure;
    // Tells whether the answer counted as contact with the backend, which is a separate question
    // from the failure it maps to.
    ConnectionStatus monitorAfter;
  };
  const auto online = ConnectionStatus::online;
  const auto connecting = ConnectionStatus::connecting;
  // A known code goes before the status: a 403 with PASSWORD_CHANGE_REQUIRED ends the session,
  // while one with pin_admins_only is merely forbidden. A 503 or 504 without a code counts as no
  // contact and sets the monitor to connecting. A 503 with a code shows that the backend itself
  // spoke, so the monitor stays online even for NOT_IN_TABLE. For the wait, retry-after goes
  // before x-retry-after: 120 beats 5, but -5 is unusable and gives way to 5.
  const std::vector<Case> cases = {
      {400,
       {{"message", {"phone must be longer than or equal to 8 characters"}}},
       {},
       AppFailure::validation("phone", "too_short"),
       online},
      {400, {{"message", {"PIN_LIMIT"}}}, {}, AppFailure::validation("pin", "too_many"), online},
      {422, {{"message", "Name is required"}}, {}, AppFailure::validation("request", "required"), online},
      {401, nullptr, {}, AppFailure::sessionRevoked(), online},
      {403, {{"code", "pin_admins_only"}}, {}, AppFailure::forbidden(), online},
      {403, {{"code", "PASSWORD_CHANGE_REQUIRED"}}, {}, AppFailure::sessionRevoked(), online},
      {404, nullptr, {}, AppFailure::notFound(), online},
      {409, nullptr, {}, AppFailure::conflict(), online},
      {413, {{"limit", 5}}, {}, AppFailure::fileTooLarge(104857600), online},
      {423, {{"error", "SIGN_IN_LOCKED"}}, {{"retry-after", "7"}}, AppFailure::rateLimited(seconds(7)), online},
      {429, nullptr, {{"retry-after", "120"}, {"x-retry-after", "5"}}, AppFailure::rateLimited(seconds(120)), online},
      {429, nullptr, {{"retry-after", "-5"}, {"x-retry-after", "5"}}, AppFailure::rateLimited(seconds(5)), online},
      {429, nullptr, {{"retry-after", "Sun, 06 Nov 1994 08:49:37 GMT"}}, AppFailure::rateLimited(seconds(0)), online},
      {429, {{"retryAfterSeconds", 1.5}}, {}, AppFailure::rateLimited(milliseconds(1500)), online},
      {429, {{"retryAfter", -1}}, {{"retry-after", "soon"}}, AppFailure::rateLimited(), online},
      {500, nullptr, {}, AppFailure::unknown(QStringLiteral("ApiError(status: 500)")), online},
      {503, {{"message", "busy"}}, {}, AppFailure::network(), connecting},
      {503, {{"code", "DEVICE_ID_REQUIRED"}}, {}, AppFailure::unknown(QStringLiteral("DEVICE_ID_REQUIRED")), online},
      {503,
       {{"code", "NOT_IN_TABLE"}},
       {},
       AppFailure::unknown(QStringLiteral("ApiError(status: 503, code: NOT_IN_TABLE)")),
       online},
      {504, nullptr, {}, AppFailure::network(), connecting},
  };
  for (const auto& c : cases) {
    // Each case starts from online, so a connecting seen afterwards comes from this answer and not
    // from an earlier row.
    monitor->reportReachable();
    script(c.status, c.body, c.headers);
    EXPECT_EQ(getX(), Result<void>(Err{c.failure})) << c.status << " " << c.body.dump();
    EXPECT_EQ(monitor->status(), c.monitorAfter) << c.status << " " << c.body.dump();
  }
}

TEST_F(ApiClientTest, ReportsRevocationsOnlyForASentToken) {
  const QString token = signIn();
  std::vector<SessionRevocation> revoked;
  std::vector<QString> passwordChanges;
  auto a = revocations->revoked().listen([&](const SessionRevocation& r) { revoked.push_back(r); });
  auto b = revocations->passwordChangeRequired().listen([&](const QString& t) { passwordChanges.push_back(t); });

  // Of the five requests that follow, the first gives a revocation and the last a password notice.
  // The three between them must stay silent: one has no authentication, one has reporting switched
  // off and one has an empty bearer.
  script(401, {{"code", "SESSION_INACTIVE"}});
  getX();
  script(401);
  getX({.auth = ApiAuth::none});
  script(401);
  getX({.reportRevocation = false});
  script(401);
  getX({.bearer = QString()});  // an empty override sends no token
  script(403, {{"message", "password_change_required"}});
  getX();
  // The notice names the token that was sent, so a listener can compare it with the session it
  // holds now, and passes on the server's code.
  EXPECT_EQ(revoked, (std::vector<SessionRevocation>{{token, "SESSION_INACTIVE"}}));
  EXPECT_EQ(passwordChanges, (std::vector<QString>{token})) << server().requests().dump();

  const auto requests = server().requests("GET", "/api/v1/mobile/x");
  // Requests are listed in sending order: index 1 is the one with ApiAuth::none and index 3 the
  // one with the empty bearer. Index 2 is skipped because it differs only in not reporting.
  EXPECT_FALSE(requests.at(1)["headers"].contains("authorization"));
  EXPECT_FALSE(requests.at(3)["headers"].contains("authorization"));

  // A recover that answers keeps the notice back; the monitor still heard of the answer.
  monitor->reportUnreachable();
  script(401);
  // A returned value takes the place of the mapped failure, here turning a 401 into success.
  // Returning nullopt leaves the error to the normal mapping.
  const auto recovered = getX({}, [](const ApiError& e) -> std::optional<Result<void>> {
    if (e.status == 401) return Result<void>(Ok<void>{});
    return std::nullopt;
  });
  EXPECT_EQ(recovered, Result<void>(Ok<void>{}));
  EXPECT_EQ(revoked.size(), 1u);
  EXPECT_EQ(monitor->status(), ConnectionStatus::online);

  // A recover that throws is passed over.
  LogCapture logs;
  script(401, {}, {}, QStringLiteral("/api/v1/mobile/x"));
  const auto thrown = getX({.reportRevocation = false}, [](const ApiError&) -> std::optional<Result<void>> {
    throw std::logic_error("recover failed");
  });
  // The caller gets the failure it would have got without a recover, and the exception's type is
  // found only in the log.
  EXPECT_EQ(thrown, Result<void>(Err{AppFailure::sessionRevoked()}));
  EXPECT_TRUE(logs.contains("talvio.api", 900, "recover threw std::logic_error"));
}

TEST_F(ApiClientTest, A404OnAChatPathReportsTheChatGone) {
  signIn();
  std::vector<QString> ids;
  auto sub = gone->reported().listen([&](const QString& id) { ids.push_back(id); });
  // apiPath() encodes segment by segment, so the slash inside the id becomes %2F instead of
  // splitting the path.
  const QString path = apiPath({"api", "v1", "mobile", "chats", "c/1", "messages"});
  EXPECT_EQ(path, "/api/v1/mobile/chats/c%2F1/messages");
  // Switching off revocation reports does not silence the chat notice. The notice carries the
  // decoded id, c/1, and not the encoded form from the path.
  EXPECT_EQ(wait(client->get(path, &ApiClient::ignoreBody, {.reportRevocation = false})),
            Result<void>(Err{AppFailure::notFound()}));
  // Neither of these two requests gives a notice: private stands where an id would but is not
  // taken for one, and the other request is sent without the session.
  wait(client->get(QStringLiteral("/api/v1/mobile/chats/private"), &ApiClient::ignoreBody));
  wait(client->get(QStringLiteral("/api/v1/mobile/chats/c2"), &ApiClient::ignoreBody, {.auth = ApiAuth::none}));
  EXPECT_EQ(ids, (std::vector<QString>{"c/1"}));
  // The encoded id stayed one segment on the wire.
  EXPECT_EQ(server().requests("GET").at(0)["path"], "/api/v1/mobile/chats/c%2F1/messages");
}

TEST_F(ApiClientTest, IdsCannotLeadTheRequestElsewhere) {
  signIn();
  // Percent-encoding leaves dots as they are, so these ids would survive as path steps that lead
  // to a parent or the same folder. The client therefore refuses the path itself.
  for (const QString& id : {QStringLiteral(".."), QStringLiteral(".")}) {
    const auto result = wait(client->get(apiPath({"api", "v1", "mobile", "chats", id}), &ApiClient::ignoreBody));
    EXPECT_EQ(result, Result<void>(Err{AppFailure::unknown(QStringLiteral("unsafe request path"))}));
  }
  // The same check covers paths not built by apiPath(): a parent step in plain or encoded form, in
  // either letter case, a query inside the path, and a missing leading slash.
  for (const QString& path :
       {QStringLiteral("/api/v1/mobile/chats/../users/me"), QStringLiteral("/api/v1/mobile/chats/%2e%2E/users/me"),
        QStringLiteral("/api/v1/mobile/chats?x=1"), QStringLiteral("api/v1/mobile/chats")}) {
    EXPECT_TRUE(wait(client->get(path, &ApiClient::ignoreBody)).err()) << path.toStdString();
  }
  // The refusals come before sending, so the server has seen none of these requests.
  EXPECT_TRUE(server().requests().empty());
  // Left as they are, the question mark would start a query and the hash a fragment, and the id
  // would be cut short.
  const QString odd = apiPath({"api", "v1", "mobile", "chats", "a?b#c d"});
  EXPECT_EQ(odd, "/api/v1/mobile/chats/a%3Fb%23c%20d");
}

TEST_F(ApiClientTest, AParserThatThrowsGivesUnknown) {
  signIn();
  LogCapture logs;
  const auto result = wait(client->get(QStringLiteral("/api/v1/mobile/users/me"),
                                       [](const ApiResponse& r) { return r.body().at("missing").get<int>(); }));
  // The failure names just the method and path. What the parser threw goes to the log.
  EXPECT_EQ(result,
            Result<int>(Err{AppFailure::unknown(QStringLiteral("unexpected response: GET /api/v1/mobile/users/me"))}));
  EXPECT_TRUE(logs.contains("talvio.api", 900, "unexpected response to GET /api/v1/mobile/users/me: nlohmann"));
  // A body the parser cannot use is still an answer, so the connection counts as working.
  EXPECT_EQ(monitor->status(), ConnectionStatus::online);
}

TEST_F(ApiClientTest, VerbsSendTheirBodiesAndReadHeaders) {
  signIn();
  server().script({.method = "POST",
                   .path = "/api/v1/mobile/x",
                   .status = 201,
                   .body = json{{"id", "n1"}},
                   .headers = {{"set-auth-token", "t2"}}});
  // The header is scripted as set-auth-token and read as Set-Auth-Token, so the look-up must
  // ignore letter case.
  const auto posted = wait(client->post(
      QStringLiteral("/api/v1/mobile/x"),
      [](const ApiResponse& r) { return readId(r) + QLatin1Char('/') + r.header("Set-Auth-Token").value_or(""); },
      {.body = json{{"text", "hi"}}}));
  EXPECT_EQ(posted, Result<QString>(Ok<QString>{"n1/t2"}));

  // A 204 has no body, and put() called without a parser gives a plain Result<void>.
  server().script({.method = "PUT", .path = "/api/v1/mobile/x", .status = 204});
  EXPECT_EQ(wait(client->put(QStringLiteral("/api/v1/mobile/x"), {.body = json{{"a", 1}}})), Result<void>(Ok<void>{}));
  // A body that is not JSON reaches the parser as a JSON string holding the raw text, so
  // get<std::string>() works on it.
  server().script({.method = "PATCH", .path = "/api/v1/mobile/x", .status = 200, .rawBody = QByteArray("plain")});
  EXPECT_EQ(wait(client->patch(QStringLiteral("/api/v1/mobile/x"),
                               [](const ApiResponse& r) { return QString::fromStdString(r.body().get<std::string>()); },
                               {.body = json::array({1})})),
            Result<QString>(Ok<QString>{"plain"}));
  server().script({.method = "DELETE", .path = "/api/v1/mobile/x", .status = 200, .body = json::object()});
  EXPECT_EQ(wait(client->del(QStringLiteral("/api/v1/mobile/x"), &ApiClient::ignoreBody,
                             {.query = ApiQuery{{"hard", "true"}}})),
            Result<void>(Ok<void>{}));

  const auto seen = server().requests();
  // Stops the test if a request is missing, since the checks below index the four in sending
  // order: POST, PUT, PATCH, DELETE.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0]["body"], json({{"text", "hi"}}));
  EXPECT_EQ(seen[0]["headers"]["content-type"], "application/json");
  EXPECT_EQ(seen[1]["method"], "PUT");
  EXPECT_EQ(seen[1]["body"], json({{"a", 1}}));
  EXPECT_EQ(seen[2]["body"], json::array({1}));
  EXPECT_EQ(seen[3]["query"], json({{"hard", "true"}}));
  EXPECT_TRUE(seen[3]["headers"].contains("authorization")) << seen.dump();
}

TEST_F(ApiClientTest, TimeOutsDropsAndCancellation) {
  // The receive limit of 300 ms is far below the scripted delay of 2000 ms, so this limit is what
  // ends the request.
  client->setTimeouts({.connect = seconds(10), .send = seconds(10), .receive = milliseconds(300)});
  server().script({.path = "/api/v1/mobile/x", .status = 200, .delayMs = 2000});
  EXPECT_EQ(getX(), Result<void>(Err{AppFailure::network()}));
  EXPECT_EQ(monitor->status(), ConnectionStatus::connecting);

  monitor->reportReachable();
  // The drop holds for four requests, so a repeated attempt at the same call would be dropped too.
  server().script({.path = "/api/v1/mobile/x", .drop = true, .times = 4});
  EXPECT_EQ(getX(), Result<void>(Err{AppFailure::network()})) << server().requests().dump();
  EXPECT_EQ(monitor->status(), ConnectionStatus::connecting);

  // A cancelled request tells the monitor nothing.
  monitor->reportReachable();
  // Goes back to the default limits. With 300 ms still set, a slow run could time out before the
  // cancel at 200 ms, and both end as network().
  client->setTimeouts({});
  server().script({.path = "/api/v1/mobile/x", .status = 200, .delayMs = 3000});
  CancelToken cancel;
  auto task = client->get(QStringLiteral("/api/v1/mobile/x"), &ApiClient::ignoreBody, {.transfer = {.cancel = cancel}});
  // The timer fires inside the event loop that wait() runs, while the request is already under
  // way. The lambda cancels its own copy of the token, which works because copies share one state.
  QTimer::singleShot(200, [cancel]() mutable { cancel.cancel(); });
  EXPECT_EQ(wait(std::move(task)), Result<void>(Err{AppFailure::network()}));
  EXPECT_EQ(monitor->status(), ConnectionStatus::online);
  // An already cancelled token sends nothing.
  const auto before = server().requests().size();
  // The token stays cancelled after its first use, so a new request given the same one fails at
  // once.
  EXPECT_EQ(getX({.transfer = {.cancel = cancel}}), Result<void>(Err{AppFailure::network()}));
  EXPECT_EQ(server().requests().size(), before);
}

TEST_F(ApiClientTest, ATricklingServerEndsAtTheDeadline) {
  // One byte every 200 ms keeps the receive timer from ever firing: only the
  // deadline of the whole request ends it.
  client->setTimeouts(
      {.connect = seconds(10), .send = seconds(10), .receive = seconds(1), .total = milliseconds(1500)});
  // About seven bytes have arrived when the total of 1500 ms runs out.
  server().script({.path = "/api/v1/mobile/x", .stream = ScriptedAnswer::Stream{.chunkBytes = 1, .everyMs = 200}});
  LogCapture logs;
  EXPECT_EQ(getX(), Result<void>(Err{AppFailure::network()}));
  EXPECT_EQ(monitor->status(), ConnectionStatus::connecting);
  // The caller just sees network(), so the log entry is what proves that a time-out ended the
  // request.
  EXPECT_TRUE(
      logs.contains(QStringLiteral("talvio.api"), 800, QStringLiteral("GET /api/v1/mobile/x: no answer (time-out)")));
}

TEST_F(ApiClientTest, AnAnswerOverItsBudgetIsCutOffAndFails) {
  const qint64 budget = 1024 * 1024;
  const QByteArray declared = QByteArray(2 * budget, ' ');
  // Two ways to exceed the budget of 1 MiB: a body of 2 MiB whose length is known beforehand, and
  // a stream of 64 KiB chunks. Sixteen chunks fill the budget exactly, and the seventeenth goes
  // over it.
  for (const ScriptedAnswer& answer : {
           ScriptedAnswer{.path = "/api/v1/mobile/x",
          .status = 200,
          .rawBody = declared,
          .headers = {{"content-type", "application/json"}}},
           ScriptedAnswer{.path = "/api/v1/mobile/x", .stream = ScriptedAnswer::Stream{.chunkBytes = 65536}},
       }) {
    server().script(answer);
    // Starting from unreachable gives the online check below its meaning: the client must have
    // reported the server's answer although the call failed.
    monitor->reportUnreachable();
    EXPECT_EQ(getX({.transfer = {.answerBudget = budget}}),
              Result<void>(Err{AppFailure::unknown(QStringLiteral("answer too large: GET /api/v1/mobile/x"))}))
        << answer.rawBody.has_value();
    EXPECT_EQ(monitor->status(), ConnectionStatus::online);
  }

  // A large answer within its budget arrives whole (decoded off the UI thread).
  json list = json::array();
  // At roughly 45 bytes an entry this makes about 900 KB of JSON. The request below sets no
  // budget, so the default one applies.
  for (int i = 0; i < 20000; ++i) list.push_back({{"id", std::to_string(i)}, {"text", std::string(20, 'a')}});
  server().script({.path = "/api/v1/mobile/x", .status = 200, .body = list});
  const auto size =
      wait(client->get(QStringLiteral("/api/v1/mobile/x"), [](const ApiResponse& r) { return r.body().size(); }));
  EXPECT_EQ(size, Result<std::size_t>(Ok<std::size_t>{20000}));
}

TEST_F(ApiClientTest, AFloodStopsWithTheBufferedBytesNearTheBudget) {
  // A server that never stops sending: the transport stops reading it once the
  // budget is passed, so at most one read beyond it is ever held.
  const qint64 budget = 2 * 1024 * 1024;
  server().script({.path = "/flood", .stream = ScriptedAnswer::Stream{.chunkBytes = 256 * 1024}});
  // The transport is called directly because its outcome carries the number of bytes received,
  // which the client's Result does not.
  HttpTransport transport;
  HttpCall call;
  call.method = "GET";
  call.url = QUrl(server().baseUrl() + QStringLiteral("/flood"));
  call.answerBudget = budget;
  const HttpOutcome outcome = wait(transport.send(std::move(call)));
  // An answer over budget is flagged and withheld, so the part already read cannot be mistaken for
  // a whole body.
  EXPECT_TRUE(outcome.tooLarge);
  EXPECT_FALSE(outcome.answer.has_value());
  EXPECT_GT(outcome.receivedBytes, budget);
  // One read past the budget is allowed for with 1 MiB: the count must lie above 2097152 and may
  // reach 3145728.
  EXPECT_LE(outcome.receivedBytes, budget + 1024 * 1024);
}

TEST_F(ApiClientTest, ProbeTellsWhetherTheBackendAnswers) {
  signIn();
  EXPECT_TRUE(wait(client->probe()));
  // The probe asks for the root path and leaves the token out, although a session is stored.
  EXPECT_FALSE(server().requests("GET", "/").at(0)["headers"].contains("authorization"));
  // Even a 401 or 404 proves that the backend is there. A 504 does not, since a gateway sends it
  // when the server behind it gave no answer.
  for (const auto& [status, body, expected] :
       std::vector<std::tuple<int, json, bool>>{{404, nullptr, true}, {401, nullptr, true}, {504, nullptr, false}}) {
    server().script({.path = "/", .status = status, .body = body.is_null() ? std::optional<json>() : body});
    EXPECT_EQ(wait(client->probe()), expected) << status;
  }
  // The answer would come after 1500 ms, but the probe waits 300 ms and reports false.
  server().script({.path = "/", .status = 200, .delayMs = 1500});
  EXPECT_FALSE(wait(client->probe(milliseconds(300))));

  // A refused connection: a port where nothing listens any more.
  QTcpServer holder;
  // Without a port given, the system picks a free one. After close() nothing listens there, so
  // connecting fails unless another process takes the port in between.
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost));
  const quint16 port = holder.serverPort();
  holder.close();
  auto refused = makeClient(QStringLiteral("https://localhost:%1").arg(port));
  EXPECT_FALSE(wait(refused->probe()));
  EXPECT_EQ(wait(refused->get(QStringLiteral("/api/v1/mobile/x"), &ApiClient::ignoreBody)),
            Result<void>(Err{AppFailure::network()}));

  // A closed client reports false although the server is still running.
  client->close();
  EXPECT_FALSE(wait(client->probe()));
}

}  // namespace
}  // namespace talvio
