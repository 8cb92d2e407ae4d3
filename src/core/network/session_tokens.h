#pragma once

#include "core/utils/reactive/stream.h"
#include "core/network/bearer_token_source.h"

namespace talvio {

// The stored session as other features' repositories need it: the bearer token
// to send, and its sign-ins and sign-outs as they happen.
class SessionTokens : public BearerTokenSource {
 public:
  // True after every save, false after a clear that found a session; no replay.
  virtual Stream<bool> signedInChanges() const = 0;
};

}  // namespace talvio
