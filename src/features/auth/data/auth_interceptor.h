#pragma once

#include "core/network/api_request.h"
#include "features/auth/domain/bearer_token_source.h"

#include <memory>

namespace talvio {

// Attaches the bearer token to every request that is to carry one and records
// which token went out. Never fails a request.
class AuthInterceptor final : public ApiInterceptor {
 public:
  explicit AuthInterceptor(std::shared_ptr<BearerTokenSource> tokens);
  QCoro::Task<ApiRequest> onRequest(ApiRequest request) override;

 private:
  std::shared_ptr<BearerTokenSource> tokens_;
};

}  // namespace talvio
