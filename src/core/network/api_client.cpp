/*
 * Takes one REST request from its description to its outcome. requestFor builds an ApiRequest from
 * the ApiCall, dispatch checks its path, runs the interceptors and hands it to the transport, and
 * send sorts the outcome into parsed, recovered or failed. An error goes through failed, which
 * tells the monitor, offers the error to the caller's recover, and only then reports notices and
 * maps it to an AppFailure. The working state sits in a shared Impl that a running request holds,
 * so a request can outlive the client object. probe calls dispatch directly and leaves the monitor
 * and the notices alone.
 */
#include "core/network/api_client.h"

#include "core/diagnostics/developer_log.h"
#include "core/network/api_error_mapper.h"
#include "core/network/client_headers.h"
#include "core/network/connection_monitor.h"
#include "core/network/session_notices.h"

#include <QUrl>

namespace talvio {

namespace {

const QString kApiClientLog = QStringLiteral("talvio.api");

// Used in log lines and failure texts; it takes the path without the query, so query values stay
// out of both.
QString requestName(const detail::ApiCall& call) {
  return QString::fromLatin1(call.method) + QLatin1Char(' ') + call.path;
}

// A path the client sends: absolute, without a query or fragment of its own,
// and without dot segments (a server would resolve them to another endpoint).
bool isSafePath(const QString& path) {
  if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('?')) || path.contains(QLatin1Char('#')) ||
      path.contains(QLatin1Char('\\'))) {
    return false;
  }
  // Each segment is decoded before the comparison, so "%2e%2E" is refused just like "..". Only a
  // whole segment counts: "a..b" passes, and so do the empty segments of "/", which probe sends.
  for (const QString& segment : path.split(QLatin1Char('/'))) {
    const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
    if (decoded == QLatin1String(".") || decoded == QLatin1String("..")) return false;
  }
  return true;
}

// Gives "name=value" pairs joined by "&", both sides percent-encoded, so a "&" or "=" inside a
// value cannot split it. An entry with an empty value stays as "name="; one without a value is
// dropped. An empty result makes dispatch leave the URL's query unset.
QString encodedQuery(const std::optional<ApiQuery>& query) {
  if (!query) return {};
  QStringList parts;
  for (const auto& [name, value] : *query) {
    if (!value) continue;
    parts.append(QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(*value)));
  }
  return parts.join(QLatin1Char('&'));
}

}  // namespace

QString toString(ApiAuth auth) {
  return auth == ApiAuth::session ? QStringLiteral("ApiAuth.session") : QStringLiteral("ApiAuth.none");
}

QString apiPath(std::initializer_list<QString> segments) {
  QString path;
  for (const QString& segment : segments) {
    // The encoding also covers "/", so the segments "chats" and "a/b" give "/chats/a%2Fb". Dots
    // are not encoded: a ".." segment comes out unchanged and isSafePath refuses it later.
    path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
  }
  return path;
}

// The reference points into this response's body, or to a shared null value when there is none, so
// a parser must copy what it wants to keep.
const nlohmann::json& ApiResponse::body() const {
  static const nlohmann::json kNull;
  return bodyValue ? *bodyValue : kNull;
}

// Header names are stored in lower case, hence the lowered lookup. Of several values only the
// first is given.
std::optional<QString> ApiResponse::header(const QString& name) const {
  const auto it = headers.constFind(name.toLower());
  if (it == headers.constEnd() || it->isEmpty()) return std::nullopt;
  return it->first();
}

// Shared by the client and its running requests. The clock is held by reference and must outlive
// them all, not just the client.
struct ApiClient::Impl {
  QUrl baseUrl;
  std::shared_ptr<ChatsGone> chatsGone;
  std::shared_ptr<ApiConnectionMonitor> monitor;
  std::shared_ptr<SessionRevocations> revocations;
  QList<std::shared_ptr<ApiInterceptor>> interceptors;
  Clock& clock;
  HttpTransport transport;
  RequestTimeouts timeouts;
  bool closed = false;

  explicit Impl(Clock& c) : clock(c), transport(c) {}

  // Runs the interceptors and sends; nothing when the path is refused.
  QCoro::Task<std::optional<HttpOutcome>> dispatch(ApiRequest& request, ApiTransfer transfer) {
    if (!isSafePath(request.path)) {
      developerLog(kApiClientLog, LogLevel::warning,
                   QStringLiteral("refused a %1 request with an unsafe path").arg(QString::fromLatin1(request.method)));
      co_return std::nullopt;
    }
    // The interceptors run in the order they were appended, each getting the request the one
    // before returned. The result is written back through the reference, because failed later
    // reads from the extras which token was sent.
    for (const auto& interceptor : interceptors) request = co_await interceptor->onRequest(std::move(request));

    HttpCall call;
    call.method = request.method;
    call.url = baseUrl;
    // Trailing slashes go because the request path brings its own leading one: a base path "/app/"
    // and "/chats" give "/app/chats", not "/app//chats".
    QString basePath = baseUrl.path(QUrl::FullyEncoded);
    while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
    // The path is already percent-encoded. Tolerant mode keeps "%2F" as it is, where the default
    // decoded mode would turn it into "%252F".
    call.url.setPath(basePath + request.path, QUrl::TolerantMode);
    if (!request.query.isEmpty()) call.url.setQuery(request.query, QUrl::TolerantMode);
    call.headers = request.headers();
    if (request.body) call.body = QByteArray::fromStdString(request.body->dump());
    call.timeouts = request.timeouts;
    call.plainText = request.plainText;
    // A budget set by the caller for this transfer wins over the request's own.
    call.answerBudget = transfer.answerBudget.value_or(request.answerBudget);
    call.cancel = std::move(transfer.cancel);
    call.onSendProgress = std::move(transfer.onSendProgress);
    call.onReceiveProgress = std::move(transfer.onReceiveProgress);
    co_return co_await transport.send(std::move(call));
  }

  ApiRequest requestFor(const detail::ApiCall& call) const {
    ApiRequest request;
    request.method = call.method;
    request.path = call.path;
    request.query = encodedQuery(call.query);
    request.body = call.body;
    request.timeouts = timeouts;
    request.setHeader("accept", "application/json");
    if (call.body) request.setHeader("content-type", "application/json");
    // The token itself is not set here: these extras only say whether one is wanted and whether
    // the caller supplied another, and the interceptors act on them in dispatch.
    request.extras.insert(RequestExtras::sendToken, call.auth == ApiAuth::session);
    if (call.bearer) request.extras.insert(RequestExtras::tokenOverride, *call.bearer);
    return request;
  }

  // Any status shows that the backend answered, even 401 or 500, except a 502, 503 or 504 without
  // a code. Without a status the backend counts as unreachable, unless the caller cancelled, which
  // says nothing about the connection.
  void tellMonitor(const ApiError& error) {
    if (!error.status) {
      if (!error.cancelled) monitor->reportUnreachable();
    } else if (error.isGatewayFailure()) {
      monitor->reportUnreachable();
    } else {
      monitor->reportReachable();
    }
  }

  // The failure path: monitor, recover, notices, mapping.
  detail::ApiCallEnd failed(const detail::ApiCall& call, const ApiRequest& request, const HttpOutcome& outcome,
                            const std::function<bool(const ApiError&)>& recover) {
    const ApiError error = ApiError::fromHttpFailure(outcome.failure(), clock.now());
    if (!error.status && !outcome.cancelled) {
      developerLog(
          kApiClientLog, LogLevel::info,
          QStringLiteral("%1: no answer (%2)")
              .arg(requestName(call), outcome.timedOut ? QStringLiteral("time-out") : networkErrorName(outcome.error)));
    }
    // Comes before recover, so the monitor hears of the answer even when the caller handles the
    // error itself.
    tellMonitor(error);

    // A handled error ends here, without notices or mapping. A recover that throws counts as one
    // that passed, and the error takes the normal path below.
    if (recover) {
      try {
        if (recover(error)) return {.recovered = true};
      } catch (...) {
        developerLog(kApiClientLog, LogLevel::warning,
                     QStringLiteral("recover threw ") + errorTypeName(std::current_exception()));
      }
    }

    // Notices are sent only if a token really went out. The token is passed along, so the receiver
    // can tell which session the answer was about, even if another has started since.
    const QVariant sent = request.extras.value(RequestExtras::sentToken);
    const bool tokenSent = sent.typeId() == QMetaType::QString && !sent.toString().isEmpty();
    if (tokenSent && call.reportRevocation && revocations) {
      if (error.status == 401) {
        revocations->report(sent.toString(), error.code);
      } else if (error.status == 403 && error.hasCode(QStringLiteral("PASSWORD_CHANGE_REQUIRED"))) {
        revocations->reportPasswordChangeRequired(sent.toString());
      }
    }
    // A 404 on a chat's path is reported whatever reportRevocation says; that flag covers only the
    // session notices above.
    if (tokenSent && error.status == 404 && chatsGone) {
      if (const auto chatId = chatOfApiPath(call.path)) chatsGone->report(*chatId);
    }

    const AppFailure failure = ApiErrorMapper::map(error);
    // Only errors the mapper has no specific failure for are logged here. ApiError::toString
    // leaves out the server's message texts.
    if (failure.is<AppFailureUnknown>()) {
      developerLog(kApiClientLog, LogLevel::warning, requestName(call) + QStringLiteral(": ") + error.toString());
    }
    return {.failure = failure};
  }
};

ApiClient::ApiClient(QString baseUrl, std::shared_ptr<ChatsGone> chatsGone, std::shared_ptr<ClientHeaders> headers,
                     std::shared_ptr<ApiConnectionMonitor> monitor, std::shared_ptr<SessionRevocations> revocations,
                     std::shared_ptr<ApiInterceptor> authInterceptor, Clock& clock)
    : impl_(std::make_shared<Impl>(clock)) {
  impl_->baseUrl = QUrl(baseUrl.trimmed());
  impl_->chatsGone = std::move(chatsGone);
  impl_->monitor = std::move(monitor);
  impl_->revocations = std::move(revocations);
  // The client headers are appended first, so the auth interceptor sees a request that already
  // carries them.
  impl_->interceptors.append(std::make_shared<ClientHeadersInterceptor>(std::move(headers)));
  if (authInterceptor) impl_->interceptors.append(std::move(authInterceptor));
}

ApiClient::~ApiClient() = default;

void ApiClient::setTimeouts(RequestTimeouts timeouts) { impl_->timeouts = timeouts; }

// Checked only when a request starts; requests already under way run to their end.
void ApiClient::close() { impl_->closed = true; }

QCoro::Task<detail::ApiCallEnd> ApiClient::send(detail::ApiCall call, std::function<void(const ApiResponse&)> parse,
                                                std::function<bool(const ApiError&)> recover) {
  // Keeps the transport alive while this request runs.
  const std::shared_ptr<Impl> impl = impl_;
  // From here on only the local impl may be used, not impl_: the client can be destroyed while the
  // coroutine is suspended.
  if (impl->closed) co_return detail::ApiCallEnd{.failure = AppFailure::network()};

  ApiRequest request = impl->requestFor(call);
  const std::optional<HttpOutcome> outcome = co_await impl->dispatch(request, call.transfer);
  if (!outcome) {
    co_return detail::ApiCallEnd{.failure = AppFailure::unknown(QStringLiteral("unsafe request path"))};
  }
  // Tested before succeeded(), so an oversized answer reaches neither the parser nor recover, and
  // sends no notices.
  if (outcome->tooLarge) {
    // The server answered, but with more than any answer of this kind may carry.
    impl->monitor->reportReachable();
    developerLog(kApiClientLog, LogLevel::warning, requestName(call) + QStringLiteral(": answer over its size budget"));
    co_return detail::ApiCallEnd{.failure =
                                     AppFailure::unknown(QStringLiteral("answer too large: ") + requestName(call))};
  }
  if (!outcome->succeeded()) co_return impl->failed(call, request, *outcome, recover);

  impl->monitor->reportReachable();
  // A parser rejects an answer by throwing. The exception stops here and becomes an unknown
  // failure, while the backend still counts as reachable because it did answer.
  try {
    parse(ApiResponse{outcome->answer->body, outcome->answer->headers});
  } catch (...) {
    developerLog(kApiClientLog, LogLevel::warning,
                 QStringLiteral("unexpected response to %1: %2")
                     .arg(requestName(call), errorTypeName(std::current_exception())));
    co_return detail::ApiCallEnd{.failure =
                                     AppFailure::unknown(QStringLiteral("unexpected response: ") + requestName(call))};
  }
  co_return detail::ApiCallEnd{};
}

QCoro::Task<Result<void>> ApiClient::put(QString path, BodyOptions options) {
  // The values fill ApiCall's fields by position, so a field added or moved there must be matched
  // here and in the header's verbs.
  return run<void>(detail::ApiCall{"PUT", std::move(path), ApiAuth::session, std::nullopt, std::nullopt,
                                   std::move(options.body), true, std::move(options.transfer)},
                   &ApiClient::ignoreBody, ApiRecover<void>{});
}

QCoro::Task<bool> ApiClient::probe(std::chrono::milliseconds timeout) {
  const std::shared_ptr<Impl> impl = impl_;
  if (impl->closed) co_return false;
  ApiRequest request;
  request.method = "GET";
  request.path = QStringLiteral("/");
  request.plainText = true;
  request.timeouts = RequestTimeouts{impl->timeouts.connect, timeout, timeout, impl->timeouts.connect + timeout};
  // The probe only needs to know that something answered.
  request.answerBudget = 64 * 1024;
  request.setHeader("accept", "application/json");
  request.extras.insert(RequestExtras::sendToken, false);
  const std::optional<HttpOutcome> outcome = co_await impl->dispatch(request, {});
  if (!outcome) co_return false;
  // Any answer will do, even one cut off by the small budget. Below, a 401 or 404 also gives true,
  // while a 503 without a code or no answer at all gives false.
  if (outcome->succeeded() || outcome->tooLarge) co_return true;
  const ApiError error = ApiError::fromHttpFailure(outcome->failure(), impl->clock.now());
  co_return error.status && !error.isGatewayFailure();
}

}  // namespace talvio
