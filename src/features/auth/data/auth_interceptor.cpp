/*
 * Decides, for an outgoing request, whether a bearer token goes with it. The request's extras are
 * consulted before the path, and the token source is asked only when no override was given.
 */
#include "features/auth/data/auth_interceptor.h"

namespace talvio {

AuthInterceptor::AuthInterceptor(std::shared_ptr<BearerTokenSource> tokens) : tokens_(std::move(tokens)) {}

// "/api/x" passes; "//host/x" is refused because a URL starting with two slashes names another
// host.
bool AuthInterceptor::isApiPath(const QString& path) {
  return path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1String("//")) &&
         !path.contains(QLatin1String("://")) && !path.contains(QLatin1Char('\\'));
}

QCoro::Task<ApiRequest> AuthInterceptor::onRequest(ApiRequest request) {
  const QVariant send = request.extras.value(RequestExtras::sendToken);
  // A missing extra gives an invalid QVariant, not a Bool, so the token is sent by default.
  if (send.typeId() == QMetaType::Bool && !send.toBool()) co_return request;
  if (!isApiPath(request.path)) co_return request;

  std::optional<QString> token;
  const QVariant override = request.extras.value(RequestExtras::tokenOverride);
  // An override counts even when empty: then no token goes out.
  if (override.typeId() == QMetaType::QString) {
    token = override.toString();
  } else {
    token = co_await tokens_->bearerToken();
  }
  if (token && !token->isEmpty()) {
    request.setHeader("authorization", "Bearer " + token->toUtf8());
    request.extras.insert(RequestExtras::sentToken, *token);
  }
  co_return request;
}

}  // namespace talvio
