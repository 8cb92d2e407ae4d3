#pragma once

#include "core/network/api_request.h"
#include "core/network/bearer_token_source.h"

#include <memory>

namespace talvio {

// Attaches the bearer token to every request that is to carry one and records
// which token went out. The token goes only to the API itself: a request whose
// path is not a plain path under the base URL (a full address of storage or
// anywhere else) never carries it. Never fails a request.
class AuthInterceptor final : public ApiInterceptor {
 public:
  explicit AuthInterceptor(std::shared_ptr<BearerTokenSource> tokens);
  QCoro::Task<ApiRequest> onRequest(ApiRequest request) override;

  // True for "/api/...": a path the client puts under the base URL.
  static bool isApiPath(const QString& path);

 private:
  std::shared_ptr<BearerTokenSource> tokens_;
};

}  // namespace talvio
