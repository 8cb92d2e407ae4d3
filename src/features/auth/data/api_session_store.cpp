/*
 * Keeps the session in memory and mirrors it to the secure store, with loaded_ marking the memory
 * as the valid answer even when it is empty. read() fills the memory from the store, while save()
 * and clear() change it before their first store call. A session held for a password change is
 * never written and takes precedence in bearerToken().
 */
#include "features/auth/data/api_session_store.h"

#include "core/diagnostics/developer_log.h"
#include "core/security/secure_store_keys.h"
#include "features/auth/data/guarded_secure_store.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace talvio {

ApiSessionStore::ApiSessionStore(std::shared_ptr<SecureStore> store) : store_(std::move(store)) {}

QCoro::Task<std::optional<Session>> ApiSessionStore::read() {
  if (loaded_) co_return std::as_const(cached_);
  const QString key = SecureStoreKeys::session;
  const auto stored = co_await guardedStore::read(*store_, key);
  // A save or clear while we waited wins over the older stored value.
  if (loaded_) co_return std::as_const(cached_);
  // Set before parsing, so a missing or unreadable value also counts as loaded and later reads
  // answer none without going to the store.
  loaded_ = true;
  if (!stored) co_return std::nullopt;
  try {
    const auto json = nlohmann::json::parse(stored->toStdString());
    if (json.is_object()) {
      cached_ = Session::fromJson(json);
      co_return std::as_const(cached_);
    }
  } catch (const std::exception&) {
    developerLog(kAuthLog, LogLevel::warning, QStringLiteral("could not read \"") + key + QStringLiteral("\": "),
                 std::current_exception());
  }
  // Reached when parsing threw and also for valid JSON that is not an object, such as "[]".
  co_await guardedStore::remove(*store_, key);
  co_return std::nullopt;
}

QCoro::Task<> ApiSessionStore::save(Session session) {
  held_.reset();
  cached_ = session;
  loaded_ = true;
  changes_.add(true);
  co_await guardedStore::write(*store_, SecureStoreKeys::session, QString::fromStdString(session.toJson().dump()));
}

QCoro::Task<> ApiSessionStore::clear() {
  // Taken before the resets below, which would make it false every time.
  const bool hadSomething = cached_.has_value() || held_.has_value();
  cached_.reset();
  held_.reset();
  loaded_ = true;
  if (hadSomething) changes_.add(false);
  // A sign-out may outlive this object (the container goes at shutdown): the
  // removals hold the store themselves and touch nothing of ours.
  const std::shared_ptr<SecureStore> store = store_;
  for (const auto& key : SecureStoreKeys::sessionClearKeys) {
    co_await guardedStore::remove(*store, key);
  }
}

HeldPasswordChange ApiSessionStore::holdForPasswordChange(Session session, QString password) {
  held_ = HeldPasswordChange{std::move(session), std::move(password)};
  return *held_;
}

QCoro::Task<std::optional<QString>> ApiSessionStore::bearerToken() {
  if (held_) co_return std::as_const(held_->session.accessToken);
  const auto session = co_await read();
  if (session) co_return session->accessToken;
  co_return std::nullopt;
}

}  // namespace talvio
