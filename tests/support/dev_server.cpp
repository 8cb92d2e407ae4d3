/*
 * Runs the Node.js dev server as a child process and steers it from tests through JSON requests to
 * its control port. start() checks the prerequisites, launches the process and reads one line of
 * JSON from its output, which carries the three ports that the URL methods and control calls
 * depend on. The methods that script, emit, drop or inspect go through control() to Impl::call(),
 * which blocks on a local event loop and turns failures into exceptions. DevServerTest shares one
 * server among the tests of a suite and resets it before each test.
 */
#include "support/dev_server.h"

#include "core/security/tls_trust.h"
#include "support/test_paths.h"

#include <stdexcept>

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrlQuery>

namespace talvio {

namespace {

// Returns the exception rather than throwing it, so that call sites say `throw` themselves and the
// compiler sees that control ends there.
std::runtime_error failure(const QString& message) {
  return std::runtime_error(("dev server: " + message).toStdString());
}

QString devServerDir() { return QDir(QStringLiteral(TALVIO_SOURCE_DIR)).filePath(QStringLiteral("testing/devserver")); }

// TALVIO_NODE wins over PATH and is taken as it is. When neither gives a program the result is
// empty, which checkPrerequisites() reports.
QString nodeProgram() {
  const auto fromEnv = qEnvironmentVariable("TALVIO_NODE");
  if (!fromEnv.isEmpty()) return fromEnv;
  return QStandardPaths::findExecutable(QStringLiteral("node"));
}

nlohmann::json scriptJson(const ScriptedAnswer& answer) {
  nlohmann::json out = {
      {"method", answer.method.toStdString()},
      {"path", answer.path.toStdString()},
      {"headers", answer.headers},
      {"delayMs", answer.delayMs},
      {"drop", answer.drop},
      {"times", answer.times},
  };
  // Optional fields are sent only when they are set, so the receiver can tell "not given" from an
  // explicit 0 or null.
  if (answer.status) out["status"] = *answer.status;
  if (answer.body) out["body"] = *answer.body;
  if (answer.rawBody) out["rawBody"] = answer.rawBody->toStdString();
  if (answer.stream) {
    out["stream"] = {{"chunkBytes", answer.stream->chunkBytes}, {"everyMs", answer.stream->everyMs}};
    if (answer.stream->totalBytes) out["stream"]["totalBytes"] = *answer.stream->totalBytes;
  }
  return out;
}

}  // namespace

// The ports are 0 until start() has read them and again after stop(). The network manager is
// created by the first control call.
struct DevServer::Impl {
  Options options;
  std::unique_ptr<QProcess> process;
  std::unique_ptr<QNetworkAccessManager> network;
  int port = 0;
  int controlPort = 0;
  int storagePort = 0;

  // Runs before the launch so that a missing program, package or certificate is reported with the
  // script that provides it, instead of as a process that exits early.
  void checkPrerequisites(const QString& node) const {
    if (node.isEmpty()) {
      throw failure(QStringLiteral("node was not found on PATH (set TALVIO_NODE or run scripts/install-deps)"));
    }
    const QDir dir(devServerDir());
    if (!QFileInfo::exists(dir.filePath(QStringLiteral("server.js")))) {
      throw failure("no server.js in " + dir.path());
    }
    if (!QFileInfo::exists(dir.filePath(QStringLiteral("node_modules/socket.io/package.json")))) {
      throw failure(
          QStringLiteral("its node packages are missing: run scripts/install-deps "
                         "(npm ci in testing/devserver)"));
    }
    if (options.tls) {
      const QDir certs(QStringLiteral(TALVIO_CERT_DIR));
      for (const auto* name : {"server.pem", "server.key"}) {
        if (!QFileInfo::exists(certs.filePath(QLatin1String(name)))) {
          throw failure(
              QStringLiteral("no %1 in %2: run scripts/make-test-certs").arg(QLatin1String(name), certs.path()));
        }
      }
    }
  }

  QStringList arguments() const {
    const QDir certs(QStringLiteral(TALVIO_CERT_DIR));
    // Port 0 asks the system for a free port, so several servers can run side by side. The real
    // numbers come back in the start-up line.
    QStringList args{QDir(devServerDir()).filePath(QStringLiteral("server.js")),
                     QStringLiteral("--port"),
                     QStringLiteral("0"),
                     QStringLiteral("--control-port"),
                     QStringLiteral("0"),
                     QStringLiteral("--storage-port"),
                     QStringLiteral("0"),
                     QStringLiteral("--seed"),
                     options.seed};
    if (options.tls) {
      args << QStringLiteral("--cert") << certs.filePath(QStringLiteral("server.pem")) << QStringLiteral("--key")
           << certs.filePath(QStringLiteral("server.key"));
    }
    if (options.pingIntervalMs) args << QStringLiteral("--ping-interval") << QString::number(*options.pingIntervalMs);
    if (options.pingTimeoutMs) args << QStringLiteral("--ping-timeout") << QString::number(*options.pingTimeoutMs);
    return args;
  }

  // Reads stdout up to the first complete line, or gives up at the deadline or
  // when the process ends.
  QByteArray readFirstLine() {
    QByteArray buffer;
    const QDeadlineTimer deadline(options.startTimeout);
    // The line may arrive in pieces, so reads are gathered until a newline shows up. Output that
    // comes after the newline in the same read is dropped.
    while (!buffer.contains('\n')) {
      if (process->state() == QProcess::NotRunning || deadline.hasExpired()) break;
      // waitForReadyRead() takes -1 as "no limit", so the wait is held to at least 1 ms, also when
      // the deadline passes just after the check above.
      process->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
      buffer += process->readAllStandardOutput();
    }
    const auto end = buffer.indexOf('\n');
    // An unfinished line counts as no line, so start() reports a timeout or an exit rather than
    // trying to parse half a JSON object.
    return end < 0 ? QByteArray() : buffer.left(end);
  }

  // Ends with `process` null whatever state it was in, so a second call does nothing. It can block
  // for about 7 seconds: 5 after the polite request and 2 more after the kill.
  void terminate() {
    if (!process) return;
    if (process->state() != QProcess::NotRunning) {
      // A closed stdin alone stops it; SIGTERM makes sure.
      process->closeWriteChannel();
      process->terminate();
      if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(2000);
      }
    }
    process.reset();
  }

  // Waits for the answer in a local event loop, so timers and sockets on this thread, including
  // those of the code under test, go on working meanwhile. It throws when the server is not
  // running, on a timeout, on a network error, on a status outside 200 to 299 and on text that is
  // not JSON. An empty answer is returned as JSON null.
  nlohmann::json call(const QByteArray& verb, const QString& path, const nlohmann::json& body) {
    if (!process || process->state() != QProcess::Running) {
      throw failure("control call " + QString::fromLatin1(verb) + " " + path + " while the server is not running");
    }
    if (!network) {
      network = std::make_unique<QNetworkAccessManager>();
      // Keeps these loopback requests from being sent to a proxy set for the system or the
      // application.
      network->setProxy(QNetworkProxy::NoProxy);
    }
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(controlPort).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A null body sends no bytes, as the GET calls do, while an empty object still sends "{}".
    const auto data = body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump());
    std::unique_ptr<QNetworkReply> reply(network->sendCustomRequest(request, verb, data));

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(options.callTimeout);
    // finished is emitted once; entering the loop after that would wait for the timer instead.
    if (!reply->isFinished()) loop.exec();

    const auto what = QString::fromLatin1(verb) + " " + path;
    if (!reply->isFinished()) {
      reply->abort();
      throw failure("control call " + what + " got no answer within " + QString::number(options.callTimeout.count()) +
                    " ms");
    }
    const auto status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto answer = reply->readAll();
    // Status 0 means that no HTTP response came, for instance after a refused connection, so only
    // the network error text can explain it. The range test below would also catch 0, but with a
    // message that says less.
    if (status == 0) throw failure("control call " + what + " failed: " + reply->errorString());
    if (status < 200 || status >= 300) {
      throw failure("control call " + what + " answered " + QString::number(status) + ": " + QString::fromUtf8(answer));
    }
    if (answer.isEmpty()) return nullptr;
    try {
      return nlohmann::json::parse(answer.toStdString());
    } catch (const nlohmann::json::exception&) {
      throw failure("control call " + what + " answered with text that is not JSON");
    }
  }
};

DevServer::DevServer() : DevServer(Options{}) {}

DevServer::DevServer(Options options) : d_(std::make_unique<Impl>()) { d_->options = std::move(options); }

DevServer::~DevServer() { stop(); }

// Returns only after the server has reported its ports, so a caller can connect at once; if it is
// already running, nothing happens. When a step after the launch fails, the process is ended
// before the exception leaves, and start() can be called again.
void DevServer::start() {
  if (isRunning()) return;
  const auto node = nodeProgram();
  d_->checkPrerequisites(node);

  d_->process = std::make_unique<QProcess>();
  auto& process = *d_->process;
  process.setProgram(node);
  process.setArguments(d_->arguments());
  process.setWorkingDirectory(devServerDir());
  // Its error output goes straight to ours: nothing has to drain it, and a crash
  // trace shows up beside the failing test.
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start();
  if (!process.waitForStarted(10000)) {
    // Copied first, because the reset destroys the object that `process` refers to.
    const auto reason = process.errorString();
    d_->process.reset();
    throw failure("could not launch " + node + ": " + reason);
  }

  const auto line = d_->readFirstLine();
  if (line.isEmpty()) {
    // The state and the exit code have to be read before terminate(), which deletes the process
    // and would make a server that hangs look like one that exited.
    const bool exited = process.state() == QProcess::NotRunning;
    const auto code = process.exitCode();
    d_->terminate();
    if (exited) {
      throw failure("exited with code " + QString::number(code) + " before listening (its error output is above)");
    }
    throw failure("did not report listening within " + QString::number(d_->options.startTimeout.count()) + " ms");
  }
  // Stays null when parsing throws, so the is_object() test below rejects bad JSON and wrong JSON
  // with the same message.
  nlohmann::json listening;
  try {
    listening = nlohmann::json::parse(line.toStdString());
  } catch (const nlohmann::json::exception&) {
  }
  // is_object() has to come first, since value() throws on anything else. On an object, operator[]
  // adds a null for a missing key, and that null then fails is_number_integer().
  if (!listening.is_object() || listening.value("event", "") != "listening" || !listening["port"].is_number_integer() ||
      !listening["controlPort"].is_number_integer() || !listening["storagePort"].is_number_integer()) {
    d_->terminate();
    throw failure("unexpected start-up line: " + QString::fromUtf8(line));
  }
  d_->port = listening["port"].get<int>();
  d_->controlPort = listening["controlPort"].get<int>();
  d_->storagePort = listening["storagePort"].get<int>();
}

// The destructor calls this too. Dropping the network manager also drops connections it may still
// hold to the old control port; a later start() gets new ports.
void DevServer::stop() {
  if (!d_) return;
  d_->terminate();
  d_->network.reset();
  d_->port = 0;
  d_->controlPort = 0;
  d_->storagePort = 0;
}

bool DevServer::isRunning() const { return d_->process && d_->process->state() == QProcess::Running; }

int DevServer::port() const { return d_->port; }

int DevServer::controlPort() const { return d_->controlPort; }

int DevServer::storagePort() const { return d_->storagePort; }

QString DevServer::storageOrigin() const {
  return QStringLiteral("%1://127.0.0.1:%2").arg(d_->options.tls ? "https" : "http").arg(d_->storagePort);
}

QString DevServer::baseUrl() const {
  return QStringLiteral("%1://localhost:%2").arg(d_->options.tls ? "https" : "http").arg(d_->port);
}

QUrl DevServer::socketUrl() const {
  QUrl url;
  url.setScheme(d_->options.tls ? QStringLiteral("wss") : QStringLiteral("ws"));
  url.setHost(QStringLiteral("localhost"));
  url.setPort(d_->port);
  url.setPath(QStringLiteral("/socket.io/"));
  QUrlQuery query;
  // EIO=4 names the Engine.IO protocol revision, and the websocket transport connects directly
  // instead of beginning with HTTP polling.
  query.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
  query.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
  url.setQuery(query);
  return url;
}

QSslConfiguration DevServer::sslConfiguration() const { return backendSslConfiguration(); }

void DevServer::reset(const QString& seed) {
  nlohmann::json body = nlohmann::json::object();
  // An empty seed is left out, and the body is then "{}".
  if (!seed.isEmpty()) body["seed"] = seed.toStdString();
  control("POST", QStringLiteral("/control/reset"), body);
}

void DevServer::script(const ScriptedAnswer& answer) {
  control("POST", QStringLiteral("/control/script"), scriptJson(answer));
}

int DevServer::emit(const QString& event, const nlohmann::json& payload, const QString& userId) {
  nlohmann::json body = {{"event", event.toStdString()}, {"payload", payload}};
  if (!userId.isEmpty()) body["userId"] = userId.toStdString();
  // An answer without "delivered" counts as 0, but an empty answer is JSON null, on which value()
  // throws.
  return control("POST", QStringLiteral("/control/emit"), body).value("delivered", 0);
}

// Sends only the name of the field to pad and the number of bytes, so a test can ask for a huge
// event with a small control request.
int DevServer::emitPadded(const QString& event, const nlohmann::json& payload, const QString& userId,
                          const QString& padField, qint64 padBytes) {
  nlohmann::json body = {{"event", event.toStdString()},
                         {"payload", payload},
                         {"pad", {{"field", padField.toStdString()}, {"bytes", padBytes}}}};
  if (!userId.isEmpty()) body["userId"] = userId.toStdString();
  return control("POST", QStringLiteral("/control/emit"), body).value("delivered", 0);
}

int DevServer::announceFrame(const QString& userId, qint64 bytes) {
  return control("POST", QStringLiteral("/control/sockets/frame-header"),
                 {{"userId", userId.toStdString()}, {"bytes", bytes}})
      .value("reached", 0);
}

int DevServer::dropSockets(bool closeTransport) {
  return control("POST", QStringLiteral("/control/sockets/drop"), {{"close", closeTransport}}).value("dropped", 0);
}

void DevServer::refuseSockets(bool refuse, const QString& message) {
  nlohmann::json body = {{"refuse", refuse}};
  if (!message.isEmpty()) body["message"] = message.toStdString();
  control("POST", QStringLiteral("/control/sockets/refuse"), body);
}

QString DevServer::createSession(const QString& userId) {
  const auto answer = control("POST", QStringLiteral("/control/sessions"), {{"userId", userId.toStdString()}});
  // at() throws when the token is missing, unlike the counts above, which fall back to 0.
  return QString::fromStdString(answer.at("token").get<std::string>());
}

nlohmann::json DevServer::requests(const QString& method, const QString& path) {
  QUrlQuery query;
  if (!method.isEmpty()) query.addQueryItem(QStringLiteral("method"), method);
  if (!path.isEmpty()) query.addQueryItem(QStringLiteral("path"), path);
  // With the method GET and no path the query is "?method=GET"; with no filter not even the
  // question mark is added. Full encoding keeps spaces and the like valid in the URL.
  const auto text = query.isEmpty() ? QString() : "?" + query.toString(QUrl::FullyEncoded);
  return control("GET", "/control/requests" + text);
}

nlohmann::json DevServer::sockets() { return control("GET", QStringLiteral("/control/sockets")); }

nlohmann::json DevServer::handshakes() { return control("GET", QStringLiteral("/control/handshakes")); }

nlohmann::json DevServer::clientEvents() { return control("GET", QStringLiteral("/control/client-events")); }

nlohmann::json DevServer::control(const QByteArray& verb, const QString& path, const nlohmann::json& body) {
  return d_->call(verb, path, body);
}

// --- fixture -----------------------------------------------------------------

std::unique_ptr<DevServer> DevServerTest::server_;
std::string DevServerTest::startError_;

void DevServerTest::SetUpTestSuite() { startServer(DevServer::Options{}); }

// A failed start is caught here and kept as text, with the server dropped, so that SetUp() can
// fail each test with the reason instead of an exception leaving the suite's set-up.
void DevServerTest::startServer(DevServer::Options options) {
  server_ = std::make_unique<DevServer>(std::move(options));
  startError_.clear();
  try {
    server_->start();
  } catch (const std::exception& e) {
    startError_ = e.what();
    server_.reset();
  }
}

void DevServerTest::TearDownTestSuite() { server_.reset(); }

DevServer& DevServerTest::server() {
  if (!server_) throw std::runtime_error("dev server: not started");
  return *server_;
}

void DevServerTest::SetUp() {
  // startError_ is empty when the server started and ended later, hence the second message.
  // ASSERT_TRUE returns from SetUp() on failure, so reset() is not reached without a running
  // server, and GoogleTest then skips the test body.
  ASSERT_TRUE(server_ && server_->isRunning()) << (startError_.empty() ? "dev server: stopped" : startError_);
  server_->reset();
}

}  // namespace talvio
