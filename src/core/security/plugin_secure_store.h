#pragma once

#include "core/security/secure_store.h"

#include <QLatin1String>

#include <chrono>

namespace talvio {

// The secure store over the desktop's keyring through QtKeychain (the Secret
// Service on Linux, the Credential Manager on Windows). It never falls back to
// plain files, never retries and never logs: every platform error becomes a
// SecureStoreException and the callers decide.
//
// A keyring without a usable collection (locked, or never created) answers
// "entry not found" to reads and success to deletes, and stops a write at a
// prompt. So before its first operation the store asks the Secret Service
// whether the default keyring is open, without writing anything; a locked or
// missing one is opened through the desktop's prompt while state() says
// waitingForUser. A prompt the user dismissed is their answer: every
// operation fails at once, with no prompt, until askAgain(). Keyrings not
// reached through a Secret Service are proven by a write-read-delete of
// "talvio.self_check" instead. A passed check holds for the rest of the
// process; a failed one makes the operation fail and is tried again next time.
// Every keyring call that does not answer within the answer limit fails. The
// keyring is called from a thread of its own; results come back on the
// caller's thread, which must run an event loop.
class PluginSecureStore final : public SecureStore {
 public:
  static constexpr QLatin1String defaultService{"talvio"};
  static constexpr std::chrono::milliseconds defaultAnswerLimit{10'000};

  // Entries are kept under `service` in the keyring.
  explicit PluginSecureStore(QString service = defaultService);

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;
  QCoro::Task<bool> containsKey(QString key) override;
  void askAgain() override;

  const QString& service() const noexcept { return service_; }

  // For every store of the process; tests shorten it.
  static void setAnswerLimit(std::chrono::milliseconds limit);

  // Loads the keyring's client and opens its connection and session on a
  // thread of its own; the first operation waits for them (at most the answer
  // limit) and goes through them. Otherwise the keyring's thread makes both
  // while the first window waits for the stored theme. Call it on the UI
  // thread; later calls do nothing.
  static void startOpeningKeyring();

 private:
  QString service_;
};

}  // namespace talvio
