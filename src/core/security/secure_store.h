#pragma once

#include "core/utils/reactive/value_stream.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace talvio {

// Where the platform store stands, for the screens that explain a wait:
// ready; waiting for the user (the desktop asks to unlock or create a
// keyring); or unusable (its last operation failed).
enum class SecureStoreState { ready, waitingForUser, unusable };

// The per-user secure key-value store that keeps the session, the database key,
// the device id and other small private values across restarts. Keys are listed
// in core/security/secure_store_keys.h. Every operation may fail with
// SecureStoreException; an unusable store is always a failure, never an absent key.
// Used from the UI thread only.
class SecureStore {
 public:
  virtual ~SecureStore() = default;

  // The stored text, or nothing when the key is absent.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  // Stores `value`, replacing any earlier one.
  virtual QCoro::Task<> write(QString key, QString value) = 0;
  // Removes the key; removing an absent key succeeds.
  virtual QCoro::Task<> remove(QString key) = 0;
  virtual QCoro::Task<bool> containsKey(QString key) = 0;

  // Stays ready for stores that never wait on anyone.
  const ValueStream<SecureStoreState>& state() const { return *state_; }

  // The user asked to try again after the store became unusable: a prompt
  // they dismissed before may open again. Until then a dismissal stands as
  // their answer, and no operation opens the prompt a second time.
  virtual void askAgain() {}

 protected:
  // Shared, so that an operation still running may report after the store is gone.
  std::shared_ptr<ValueStream<SecureStoreState>> stateHolder() const { return state_; }

 private:
  std::shared_ptr<ValueStream<SecureStoreState>> state_ =
      std::make_shared<ValueStream<SecureStoreState>>(SecureStoreState::ready);
};

}  // namespace talvio
