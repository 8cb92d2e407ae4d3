#pragma once

#include "core/security/secure_store.h"
#include "core/utils/reactive/stream_controller.h"
#include "core/network/session_tokens.h"
#include "features/auth/domain/session.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace talvio {

// The signed-in session: in memory once loaded, and under "talvio.session.v1" in
// the secure store. Also holds, in memory only, the session of a user who must
// change the password before it may be stored. Secure-store failures never reach
// callers: they are logged and read as no session. UI thread only; memory state
// changes before any secure-store call, so bearerToken() and read() see a change
// at once.
class ApiSessionStore final : public SessionTokens {
 public:
  explicit ApiSessionStore(std::shared_ptr<SecureStore> store);

  // The current session; the first call reads the secure store. Unreadable JSON is
  // deleted and reads as none.
  QCoro::Task<std::optional<Session>> read();
  // Makes `session` current (dropping a held change), announces true, then stores it.
  QCoro::Task<> save(Session session);
  // Forgets the session and the held change (announcing false when one was in
  // memory) and deletes the session keys one after the other.
  QCoro::Task<> clear();

  HeldPasswordChange holdForPasswordChange(Session session, QString password);
  const std::optional<HeldPasswordChange>& heldChange() const { return held_; }
  void dropHeldChange() { held_.reset(); }

  // The held change's token, else the stored session's, else none.
  QCoro::Task<std::optional<QString>> bearerToken() override;

  // True after every save, false after a clear that found something in memory; no replay.
  Stream<bool> signedInChanges() const override { return changes_.stream(); }

 private:
  std::shared_ptr<SecureStore> store_;
  std::optional<Session> cached_;
  std::optional<HeldPasswordChange> held_;
  bool loaded_ = false;
  StreamController<bool> changes_;
};

}  // namespace talvio
