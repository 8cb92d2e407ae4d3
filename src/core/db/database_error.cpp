#include "core/db/database_error.h"

#include <sqlcipher/sqlite3.h>

namespace talvio {

DatabaseException::DatabaseException(int extendedCode, const QString& message)
    : std::runtime_error(message.toStdString()), extendedCode_(extendedCode) {}

bool DatabaseException::isDamage() const noexcept {
  return primaryCode() == SQLITE_CORRUPT || primaryCode() == SQLITE_NOTADB;
}

bool isStoreDamage(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const DatabaseException& e) {
    return e.isDamage();
  } catch (...) {
    return false;
  }
}

InvalidDataException::InvalidDataException(QString field, const QString& message)
    : std::runtime_error(message.toStdString()), field_(std::move(field)) {}

SqlCipherUnavailableError::SqlCipherUnavailableError()
    : std::logic_error(
          "SqlCipherUnavailableError: PRAGMA cipher_version returned nothing, so the linked SQLite has no "
          "encryption. Check that the build links the sqlcipher library (pkg-config module \"sqlcipher\") "
          "and not plain SQLite.") {}

DatabaseClosedException::DatabaseClosedException() : std::runtime_error("the database is closed") {}

}  // namespace talvio
