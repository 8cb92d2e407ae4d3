/*
 * Provides the store's encryption key and sets it on a connection. The opener loads or creates the
 * key once, then on each connection silences the cipher log, applies the key and checks for
 * SQLCipher, in that order, before it reads the file. The same validity check guards the key read
 * from the secure store and the key placed into SQL.
 */
#include "core/db/database_key.h"

#include "core/db/database_error.h"
#include "core/db/sqlite_library.h"
#include "core/security/crypto_library.h"
#include "core/security/secure_store_keys.h"

#include <QRegularExpression>

#include <array>
#include <stdexcept>

namespace talvio {

namespace {

const QRegularExpression& hexKey() {
  static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
  return pattern;
}

// SQLite's own message is freed unread; the exception carries a fixed text and the extended code.
void run(sqlite3* db, const QByteArray& sql) {
  char* message = nullptr;
  const int code = sqlite().exec(db, sql.constData(), nullptr, nullptr, &message);
  sqlite().free(message);
  if (code != SQLITE_OK) throw DatabaseException(sqlite().extendedErrcode(db), QStringLiteral("key setup failed"));
}

}  // namespace

bool isValidDatabaseKey(const QString& key) {
  // QRegularExpression's $ also matches before a final line feed.
  return !key.endsWith(QLatin1Char('\n')) && hexKey().match(key).hasMatch();
}

QCoro::Task<DatabaseKey> loadOrCreateDatabaseKey(SecureStore& store) {
  const std::optional<QString> stored = co_await store.read(SecureStoreKeys::dbKey);
  // A stored value of the wrong form is treated like a missing one and overwritten below.
  if (stored && isValidDatabaseKey(*stored)) co_return DatabaseKey{*stored, false};

  std::array<unsigned char, 32> bytes{};
  if (crypto().randomBytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("the secure random source failed");
  }
  const QString hex =
      QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()).toHex());
  // The key is stored before it is returned: if this write throws, no file gets encrypted with a
  // key that was not kept. The true flag then makes openTalvioDatabase() delete existing files.
  co_await store.write(SecureStoreKeys::dbKey, hex);
  co_return DatabaseKey{hex, true};
}

void silenceSqlCipherLog(sqlite3* db) {
  sqlite().exec(db, "PRAGMA cipher_log_source = NONE;", nullptr, nullptr, nullptr);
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
  if (sqlite().prepareV2(db, "PRAGMA cipher_version;", -1, &statement, nullptr) != SQLITE_OK) {
    sqlite().finalize(statement);
    throw SqlCipherUnavailableError();
  }
  QString version;
  if (statement && sqlite().step(statement) == SQLITE_ROW && sqlite().columnType(statement, 0) == SQLITE_TEXT) {
    version = QString::fromUtf8(reinterpret_cast<const char*>(sqlite().columnText(statement, 0)));
  }
  // The column text belongs to the statement, so it is copied into version before this call.
  sqlite().finalize(statement);
  if (version.isEmpty()) throw SqlCipherUnavailableError();
  return version;
}

}  // namespace talvio
