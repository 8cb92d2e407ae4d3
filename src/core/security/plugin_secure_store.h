#pragma once

#include "core/security/secure_store.h"

#include <QLatin1String>

namespace talvio {

// The secure store over the desktop's keyring through QtKeychain (the Secret
// Service on Linux, the Credential Manager on Windows). It never falls back to
// plain files, never retries and never logs: every platform error becomes a
// SecureStoreException and the callers decide.
//
// A keyring without a usable collection (locked, or never created) answers
// "entry not found" to reads and success to deletes. Before the first such
// answer is trusted, a write-read-delete probe of "talvio.self_check" shows that
// the keyring really keeps data. A passed probe holds for the rest of the
// process; a failed one makes the operation fail and is tried again next time.
class PluginSecureStore final : public SecureStore {
 public:
  static constexpr QLatin1String defaultService{"talvio"};

  // Entries are kept under `service` in the keyring.
  explicit PluginSecureStore(QString service = defaultService);

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;
  QCoro::Task<bool> containsKey(QString key) override;

  const QString& service() const noexcept { return service_; }

 private:
  QString service_;
};

}  // namespace talvio
