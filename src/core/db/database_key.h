#pragma once

#include "core/security/secure_store.h"

#include <QCoroTask>
#include <QString>

struct sqlite3;

namespace talvio {

// The local database's key: 32 random bytes as 64 lower-case hex digits, kept
// only in the secure store under "talvio.db_key.v1". Never logged or shown.
struct DatabaseKey {
  QString hex;
  bool isNew = false;
};

bool isValidDatabaseKey(const QString& key);

// The stored key, or a new one (replacing a missing or invalid value).
QCoro::Task<DatabaseKey> loadOrCreateDatabaseKey(SecureStore& store);

// Keeps SQLCipher's own error log off stderr; runs before the key.
void silenceSqlCipherLog(sqlite3* db);

// Hands SQLCipher the raw key (no key derivation). Throws std::invalid_argument
// "The database key must be 64 hex digits." for an invalid key.
void applyDatabaseKey(sqlite3* db, const QString& key);

// The SQLCipher version; throws SqlCipherUnavailableError when the linked
// SQLite does not encrypt.
QString requireSqlCipher(sqlite3* db);

}  // namespace talvio
