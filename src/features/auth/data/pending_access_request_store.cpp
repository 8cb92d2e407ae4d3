/*
 * Keeps one pending request in memory in front of the secure store. The first conclusive read
 * fills the cache and later reads are answered from it, while saving and clearing change the cache
 * before they touch the store. Since calls can interleave at each co_await, `loaded_` marks when
 * the cache is authoritative.
 */
#include "features/auth/data/pending_access_request_store.h"

#include "core/diagnostics/developer_log.h"
#include "core/security/secure_store_keys.h"
#include "features/auth/data/guarded_secure_store.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace talvio {

PendingAccessRequestStore::PendingAccessRequestStore(std::shared_ptr<SecureStore> store) : store_(std::move(store)) {}

QCoro::Task<std::optional<PendingAccessRequest>> PendingAccessRequestStore::read() {
  if (loaded_) co_return std::as_const(cached_);
  const QString key = SecureStoreKeys::accessRequest;
  bool failed = false;
  const auto stored = co_await guardedStore::read(*store_, key, &failed);
  // `loaded_` stays false so the next call tries again; the cache may already hold a value saved
  // during the wait.
  if (failed) co_return std::as_const(cached_);
  // A save or clear that ran during the wait is newer than the value just read, so it wins.
  if (loaded_) co_return std::as_const(cached_);
  loaded_ = true;
  if (!stored) co_return std::nullopt;
  try {
    const auto json = nlohmann::json::parse(stored->toStdString());
    if (json.is_object()) {
      const auto request = json.find("request");
      const auto password = json.find("password");
      if (request != json.end() && request->is_object() && password != json.end() && password->is_string()) {
        cached_ = PendingAccessRequest{AccessRequest::fromJson(*request),
                                       QString::fromStdString(password->get<std::string>())};
        co_return std::as_const(cached_);
      }
    }
  } catch (const std::exception&) {
    developerLog(kAuthLog, LogLevel::warning, QStringLiteral("could not read \"") + key + QStringLiteral("\": "),
                 std::current_exception());
  }
  // Both a wrong shape and a parse error end up here; co_await is not allowed inside a catch
  // handler.
  co_await clear();
  co_return std::nullopt;
}

QCoro::Task<> PendingAccessRequestStore::save(PendingAccessRequest pending) {
  cached_ = pending;
  loaded_ = true;
  nlohmann::ordered_json json;
  json["request"] = pending.request.toJson();
  json["password"] = pending.password.toStdString();
  co_await guardedStore::write(*store_, SecureStoreKeys::accessRequest, QString::fromStdString(json.dump()));
}

QCoro::Task<> PendingAccessRequestStore::clear() {
  cached_.reset();
  loaded_ = true;
  co_await guardedStore::remove(*store_, SecureStoreKeys::accessRequest);
}

}  // namespace talvio
