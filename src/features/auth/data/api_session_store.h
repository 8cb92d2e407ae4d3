#pragma once

#include "core/utils/reactive/stream_controller.h"
#include "features/auth/domain/bearer_token_source.h"
#include "features/auth/domain/session.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace talvio {

class SecureStore;

// Keeps the signed-in session in memory and under "talvio.session.v1" in the
// secure store. Secure-store failures are logged and read as no session.
class ApiSessionStore final : public BearerTokenSource {
 public:
  explicit ApiSessionStore(std::shared_ptr<SecureStore> store);

  // The stored session; the first call reads the secure store, later calls
  // answer from memory. An unreadable stored value is deleted.
  QCoro::Task<std::optional<Session>> read();
  // Makes `session` the current one at once, then stores it.
  QCoro::Task<> save(Session session);
  // The current session's access token.
  QCoro::Task<std::optional<QString>> bearerToken() override;

  // True after every save. No replay of the current state.
  Stream<bool> signedInChanges() const { return signedInChanges_.stream(); }

 private:
  std::shared_ptr<SecureStore> store_;
  std::optional<Session> session_;
  bool loaded_ = false;
  StreamController<bool> signedInChanges_;
};

}  // namespace talvio
