/*
 * Keeps the app lock settings and the wrong-PIN count as JSON text in the secure store, each under
 * its own key. Reads go through one helper that separates three outcomes: absent, readable and
 * unreadable. An unreadable settings record reaches the caller as an exception, while an
 * unreadable count becomes a nearly used-up one. Errors of the store itself pass through
 * unchanged.
 */
#include "features/app_lock/data/secure_app_lock_repository.h"

#include "core/diagnostics/developer_log.h"
#include "core/security/secure_store.h"
#include "core/security/secure_store_keys.h"
#include "core/security/secure_store_provider.h"
#include "features/app_lock/domain/app_lock_rules.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {

const QString kSecureAppLockRepositoryLog = QStringLiteral("talvio.app_lock");

// The record under `key`: nothing when absent; logs and rethrows when unreadable.
template <class T>
QCoro::Task<std::optional<T>> readRecord(SecureStore& store, QString key) {
  // Stays outside the try, so a store that fails to answer is not reported as an unreadable
  // record.
  const std::optional<QString> text = co_await store.read(key);
  if (!text) co_return std::nullopt;
  try {
    const nlohmann::json json = nlohmann::json::parse(text->toStdString());
    co_return T::fromJson(json);
  } catch (...) {
    developerLog(kSecureAppLockRepositoryLog, LogLevel::warning, QStringLiteral("could not read \"%1\": ").arg(key),
                 std::current_exception());
  }
  // Replaces the parsing error with the one type that readAttempts catches and that callers can
  // tell from a store error.
  throw UnreadableAppLockRecord(key);
}

QString jsonText(const nlohmann::json& json) { return QString::fromStdString(json.dump()); }

}  // namespace

SecureAppLockRepository::SecureAppLockRepository(std::shared_ptr<SecureStore> store) : store_(std::move(store)) {}

QCoro::Task<std::optional<AppLockSettings>> SecureAppLockRepository::readSettings() {
  co_return co_await readRecord<AppLockSettings>(*store_, SecureStoreKeys::appLock);
}

QCoro::Task<> SecureAppLockRepository::writeSettings(AppLockSettings settings) {
  const QString text = jsonText(settings.toJson());
  co_await store_->write(SecureStoreKeys::appLock, text);
}

QCoro::Task<PinAttempts> SecureAppLockRepository::readAttempts() {
  try {
    co_return (co_await readRecord<PinAttempts>(*store_, SecureStoreKeys::appLockAttempts)).value_or(PinAttempts{});
  } catch (const UnreadableAppLockRecord&) {
    // One more wrong PIN signs out; the right one still opens.
    co_return PinAttempts{AppLockRules::signOutAtAttempt - 1, std::nullopt};
  }
}

QCoro::Task<> SecureAppLockRepository::writeAttempts(PinAttempts attempts) {
  // Removing the key is enough, because readAttempts turns an absent record into the empty one.
  if (attempts.isEmpty()) {
    co_await store_->remove(SecureStoreKeys::appLockAttempts);
  } else {
    const QString text = jsonText(attempts.toJson());
    co_await store_->write(SecureStoreKeys::appLockAttempts, text);
  }
}

QCoro::Task<> SecureAppLockRepository::clear() {
  // The settings go first: if the second removal fails, a count without a PIN is left over, never
  // a PIN whose wrong tries have been forgotten.
  co_await store_->remove(SecureStoreKeys::appLock);
  co_await store_->remove(SecureStoreKeys::appLockAttempts);
}

const Provider<std::shared_ptr<AppLockRepository>> appLockRepositoryProvider{
    QStringLiteral("appLockRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<AppLockRepository> {
      return std::make_shared<SecureAppLockRepository>(ref.watch(secureStoreProvider));
    }};

}  // namespace talvio
