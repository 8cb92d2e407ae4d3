#include "core/db/database_key.h"

#include "core/db/database_error.h"
#include "core/security/secure_store_keys.h"

#include <QRegularExpression>

#include <openssl/rand.h>
#include <sqlcipher/sqlite3.h>

#include <array>
#include <stdexcept>

namespace talvio {

namespace {

const QRegularExpression& hexKey() {
  static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
  return pattern;
}

void run(sqlite3* db, const QByteArray& sql) {
  char* message = nullptr;
  const int code = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message);
  sqlite3_free(message);
  if (code != SQLITE_OK) throw DatabaseException(sqlite3_extended_errcode(db), QStringLiteral("key setup failed"));
}

}  // namespace

bool isValidDatabaseKey(const QString& key) {
  // QRegularExpression's $ also matches before a final line feed.
  return !key.endsWith(QLatin1Char('\n')) && hexKey().match(key).hasMatch();
}

QCoro::Task<DatabaseKey> loadOrCreateDatabaseKey(SecureStore& store) {
  const std::optional<QString> stored = co_await store.read(SecureStoreKeys::dbKey);
  if (stored && isValidDatabaseKey(*stored)) co_return DatabaseKey{*stored, false};

  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("the secure random source failed");
  }
  const QString hex =
      QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()).toHex());
  co_await store.write(SecureStoreKeys::dbKey, hex);
  co_return DatabaseKey{hex, true};
}

void silenceSqlCipherLog(sqlite3* db) {
  sqlite3_exec(db, "PRAGMA cipher_log_source = NONE;", nullptr, nullptr, nullptr);
}

void applyDatabaseKey(sqlite3* db, const QString& key) {
  if (!isValidDatabaseKey(key)) throw std::invalid_argument("The database key must be 64 hex digits.");
  // The key is validated hex, so it cannot change what the pragma does.
  QByteArray sql = "PRAGMA key = \"x'" + key.toLatin1() + "'\";";
  run(db, sql);
  sql.fill('\0');
}

QString requireSqlCipher(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA cipher_version;", -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    throw SqlCipherUnavailableError();
  }
  QString version;
  if (statement && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) == SQLITE_TEXT) {
    version = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  }
  sqlite3_finalize(statement);
  if (version.isEmpty()) throw SqlCipherUnavailableError();
  return version;
}

}  // namespace talvio
