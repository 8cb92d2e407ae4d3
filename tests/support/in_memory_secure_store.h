#pragma once

#include "core/security/secure_store.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <set>
#include <utility>

namespace talvio {

// A SecureStore in memory for unit tests of the services built over it. Every
// operation completes at once. Failures can be switched on, either for the next
// operations or for every operation on chosen keys; they raise the same
// SecureStoreException as a failing keyring.
class InMemorySecureStore final : public SecureStore {
 public:
  InMemorySecureStore() = default;
  explicit InMemorySecureStore(QMap<QString, QString> entries) : entries_(std::move(entries)) {}

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;
  QCoro::Task<bool> containsKey(QString key) override;

  // The next `count` operations fail, whatever their key.
  void failNext(int count = 1) { failNext_ = count; }
  // Every operation on `key` fails until clearFailures().
  void failOn(const QString& key) { failingKeys_.insert(key); }
  void clearFailures();

  // The detail of the raised exceptions ("7: simulated keyring failure" by default).
  void setFailureDetail(QString detail) { failureDetail_ = std::move(detail); }

  const QMap<QString, QString>& entries() const noexcept { return entries_; }
  // Every operation asked for, failed ones included, as "read talvio.x.v1"
  // ("read", "write", "delete" or "containsKey", then the key); never a value.
  const QStringList& calls() const noexcept { return calls_; }
  // The keys of the "delete" calls, in order.
  QStringList deletedKeys() const;
  void clearCalls() { calls_.clear(); }

 private:
  // Records the call and throws when a failure is due.
  void enter(const QString& operation, const QString& key);

  QMap<QString, QString> entries_;
  QStringList calls_;
  int failNext_ = 0;
  std::set<QString> failingKeys_;
  QString failureDetail_ = QStringLiteral("7: simulated keyring failure");
};

}  // namespace talvio
