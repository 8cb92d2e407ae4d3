#include "features/auth/data/api_session_store.h"

#include "core/diagnostics/developer_log.h"
#include "core/security/secure_store.h"
#include "core/security/secure_store_exception.h"
#include "core/security/secure_store_keys.h"

namespace talvio {

namespace {

const QString kLog = QStringLiteral("talvio.auth");

QString quoted(const QString& key) { return QLatin1Char('"') + key + QLatin1Char('"'); }

void logStoreFailure(const QString& operation, const SecureStoreException& e) {
  developerLog(kLog, LogLevel::warning,
               QStringLiteral("secure store %1 %2 failed").arg(operation, quoted(e.key())));
}

}  // namespace

ApiSessionStore::ApiSessionStore(std::shared_ptr<SecureStore> store) : store_(std::move(store)) {}

QCoro::Task<std::optional<Session>> ApiSessionStore::read() {
  if (loaded_) co_return std::optional<Session>(session_);
  std::optional<QString> stored;
  try {
    stored = co_await store_->read(SecureStoreKeys::session);
  } catch (const SecureStoreException& e) {
    logStoreFailure(QStringLiteral("read"), e);
  }
  // A save made while the read waited wins over the older stored value.
  if (loaded_) co_return std::optional<Session>(session_);
  loaded_ = true;
  if (!stored) co_return std::nullopt;

  const auto json = nlohmann::json::parse(stored->toStdString(), nullptr, false);
  if (json.is_discarded()) {
    developerLog(kLog, LogLevel::warning,
                 QStringLiteral("could not read %1: nlohmann::json::parse_error").arg(quoted(SecureStoreKeys::session)));
  }
  if (json.is_object()) {
    if (auto session = Session::fromJson(json)) {
      session_ = session;
      co_return session;
    }
    developerLog(kLog, LogLevel::warning,
                 QStringLiteral("could not read %1: unreadable session").arg(quoted(SecureStoreKeys::session)));
  }
  try {
    co_await store_->remove(SecureStoreKeys::session);
  } catch (const SecureStoreException& e) {
    logStoreFailure(QStringLiteral("delete"), e);
  }
  co_return std::nullopt;
}

QCoro::Task<> ApiSessionStore::save(Session session) {
  session_ = session;
  loaded_ = true;
  signedInChanges_.add(true);
  try {
    co_await store_->write(SecureStoreKeys::session, QString::fromStdString(session.toJson().dump()));
  } catch (const SecureStoreException& e) {
    // The session still serves this run.
    logStoreFailure(QStringLiteral("write"), e);
  }
}

QCoro::Task<std::optional<QString>> ApiSessionStore::bearerToken() {
  const auto session = co_await read();
  if (!session) co_return std::nullopt;
  co_return session->accessToken;
}

}  // namespace talvio
