#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace talvio {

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
};

}  // namespace talvio
