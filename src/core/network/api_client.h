#pragma once

#include "core/domain/result.h"
#include "core/network/api_error.h"
#include "core/network/api_request.h"
#include "core/network/api_response.h"
#include "core/network/http_transport.h"
#include "core/utils/clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>
#include <utility>

namespace talvio {

class ApiConnectionMonitor;
class ChatsGone;
class ClientHeaders;
class SessionRevocations;

// How a request authenticates.
enum class ApiAuth {
  // The session's bearer token is attached.
  session,
  // No token is attached.
  none,
};

// "ApiAuth.session".
QString toString(ApiAuth auth);

// Query parameters in order; entries without a value are left out.
using ApiQuery = QList<std::pair<QString, std::optional<QString>>>;

// A caller's hold on one transfer: cancellation, progress and, for an answer
// that is larger by its nature, a budget of its own.
struct ApiTransfer {
  std::optional<CancelToken> cancel{};
  ProgressCallback onSendProgress{};
  ProgressCallback onReceiveProgress{};
  std::optional<qint64> answerBudget{};
};

struct GetOptions {
  ApiAuth auth = ApiAuth::session;
  // A token to send instead of the session's.
  std::optional<QString> bearer{};
  std::optional<ApiQuery> query{};
  // False keeps a 401 or 403 from being reported as a session notice.
  bool reportRevocation = true;
  ApiTransfer transfer{};
};

struct PostOptions {
  ApiAuth auth = ApiAuth::session;
  std::optional<QString> bearer{};
  std::optional<nlohmann::json> body{};
  bool reportRevocation = true;
  ApiTransfer transfer{};
};

struct DeleteOptions {
  std::optional<nlohmann::json> body{};
  std::optional<ApiQuery> query{};
  ApiTransfer transfer{};
};

struct BodyOptions {
  std::optional<nlohmann::json> body{};
  ApiTransfer transfer{};
};

// Handles a failed request's error with a result of its own, or passes (nothing).
template <class T>
using ApiRecover = std::function<std::optional<Result<T>>(const ApiError&)>;

// A path under the base URL from its segments, each percent-encoded as one
// segment: apiPath({"api", "v1", "mobile", "chats", chatId}). Ids from the
// server go into paths only this way.
QString apiPath(std::initializer_list<QString> segments);

namespace detail {

// One request as the client's shared path runs it.
struct ApiCall {
  QByteArray method;
  QString path;
  ApiAuth auth = ApiAuth::session;
  std::optional<QString> bearer{};
  std::optional<ApiQuery> query{};
  std::optional<nlohmann::json> body{};
  bool reportRevocation = true;
  ApiTransfer transfer{};
};

// How the typed verbs hear of the outcome: the parser ran, recover answered,
// or the failure.
struct ApiCallEnd {
  bool recovered = false;
  std::optional<AppFailure> failure{};
};

}  // namespace detail

// The one gateway to the backend's REST API. Every call gives a Result: a
// transport failure, an error status or an unreadable answer never throws.
// Requests keep the client's internals alive until they end.
class ApiClient {
 public:
  // Parsers are functions from ApiResponse to the caller's value.
  static void ignoreBody(const ApiResponse&) {}

  // `authInterceptor` runs after the client headers (the session layer's, which
  // attaches the token). `chatsGone` and `revocations` may be null.
  ApiClient(QString baseUrl, std::shared_ptr<ChatsGone> chatsGone, std::shared_ptr<ClientHeaders> headers,
            std::shared_ptr<ApiConnectionMonitor> monitor, std::shared_ptr<SessionRevocations> revocations,
            std::shared_ptr<ApiInterceptor> authInterceptor, Clock& clock = Clock::current());
  ~ApiClient();
  ApiClient(const ApiClient&) = delete;
  ApiClient& operator=(const ApiClient&) = delete;

  template <class F, class T = std::invoke_result_t<F&, const ApiResponse&>>
  QCoro::Task<Result<T>> get(QString path, F parser, GetOptions options = {}, ApiRecover<T> recover = {}) {
    return run<T>(
        detail::ApiCall{"GET", std::move(path), options.auth, std::move(options.bearer), std::move(options.query),
                        std::nullopt, options.reportRevocation, std::move(options.transfer)},
        std::move(parser), std::move(recover));
  }

  template <class F, class T = std::invoke_result_t<F&, const ApiResponse&>>
  QCoro::Task<Result<T>> post(QString path, F parser, PostOptions options = {}, ApiRecover<T> recover = {}) {
    return run<T>(detail::ApiCall{"POST", std::move(path), options.auth, std::move(options.bearer), std::nullopt,
                                  std::move(options.body), options.reportRevocation, std::move(options.transfer)},
                  std::move(parser), std::move(recover));
  }

  // DELETE (a keyword in C++): always with the session, reporting revocations.
  template <class F, class T = std::invoke_result_t<F&, const ApiResponse&>>
  QCoro::Task<Result<T>> del(QString path, F parser, DeleteOptions options = {}, ApiRecover<T> recover = {}) {
    return run<T>(detail::ApiCall{"DELETE", std::move(path), ApiAuth::session, std::nullopt, std::move(options.query),
                                  std::move(options.body), true, std::move(options.transfer)},
                  std::move(parser), std::move(recover));
  }

  template <class F, class T = std::invoke_result_t<F&, const ApiResponse&>>
  QCoro::Task<Result<T>> patch(QString path, F parser, BodyOptions options = {}) {
    return run<T>(detail::ApiCall{"PATCH", std::move(path), ApiAuth::session, std::nullopt, std::nullopt,
                                  std::move(options.body), true, std::move(options.transfer)},
                  std::move(parser), ApiRecover<T>{});
  }

  QCoro::Task<Result<void>> put(QString path, BodyOptions options = {});

  // Whether the backend answers at all: GET "/" without a token.
  QCoro::Task<bool> probe(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // Later requests fail as network failures without going out.
  void close();

  // Time-outs of every request (tests shorten them).
  void setTimeouts(RequestTimeouts timeouts);

 private:
  struct Impl;

  template <class T, class F>
  QCoro::Task<Result<T>> run(detail::ApiCall call, F parser, ApiRecover<T> recover);

  // The shared path of all verbs; `parse` throws when the answer is unusable,
  // `recover` returns true when it handled the error.
  QCoro::Task<detail::ApiCallEnd> send(detail::ApiCall call, std::function<void(const ApiResponse&)> parse,
                                       std::function<bool(const ApiError&)> recover);

  std::shared_ptr<Impl> impl_;
};

template <class T, class F>
QCoro::Task<Result<T>> ApiClient::run(detail::ApiCall call, F parser, ApiRecover<T> recover) {
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
  std::optional<Result<T>> recovered;
  auto parse = [&](const ApiResponse& response) {
    if constexpr (std::is_void_v<T>) {
      parser(response);
      value = true;
    } else {
      value.emplace(parser(response));
    }
  };
  std::function<bool(const ApiError&)> handle;
  if (recover) {
    handle = [&](const ApiError& error) {
      auto answer = recover(error);
      if (!answer) return false;
      recovered.emplace(std::move(*answer));
      return true;
    };
  }
  const detail::ApiCallEnd end = co_await send(std::move(call), parse, handle);
  if (end.recovered) co_return std::move(*recovered);
  if (end.failure) co_return Err{*end.failure};
  if constexpr (std::is_void_v<T>) {
    co_return Ok<void>{};
  } else {
    co_return Ok<T>{std::move(*value)};
  }
}

}  // namespace talvio
