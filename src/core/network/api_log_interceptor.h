#pragma once

#include "core/network/api_request.h"

namespace talvio {

// A request-logging step for debugging sessions. It passes every request on
// unchanged (a request carries tokens and payloads, which never go to the
// log); the client does not install it.
class ApiLogInterceptor final : public ApiInterceptor {
 public:
  QCoro::Task<ApiRequest> onRequest(ApiRequest request) override { co_return request; }
};

}  // namespace talvio
