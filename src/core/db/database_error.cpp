/*
 * Turns failures of the store into typed exceptions and sorts them for the code that decides what
 * happens next. SQLite failures keep their full extended code, and every decision here is made on
 * its low byte, so extended variants are treated like their base code. The exception_ptr helpers
 * let QueryExecutor::submit() classify a job's error after it was caught, without a handler of its
 * own.
 */
#include "core/db/database_error.h"

#include <sqlcipher/sqlite3.h>

#include <iterator>

namespace talvio {

DatabaseException::DatabaseException(int extendedCode, const QString& message)
    : std::runtime_error(message.toStdString()), extendedCode_(extendedCode) {}

// Extended codes count as well: 267 is 256 + 11, so its low byte is SQLITE_CORRUPT.
bool DatabaseException::isDamage() const noexcept {
  return primaryCode() == SQLITE_CORRUPT || primaryCode() == SQLITE_NOTADB;
}

bool DatabaseException::isBusy() const noexcept {
  return primaryCode() == SQLITE_BUSY || primaryCode() == SQLITE_LOCKED;
}

QString DatabaseException::codeName() const { return sqliteCodeName(extendedCode_); }

QString sqliteCodeName(int extendedCode) {
  // The position in this table is the primary code itself, so the order must stay: index 5 is
  // SQLITE_BUSY, index 26 SQLITE_NOTADB.
  static const char* const kSqliteCodeNames[] = {
      "SQLITE_OK",       "SQLITE_ERROR",    "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
      "SQLITE_BUSY",     "SQLITE_LOCKED",   "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
      "SQLITE_IOERR",    "SQLITE_CORRUPT",  "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
      "SQLITE_PROTOCOL", "SQLITE_EMPTY",    "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
      "SQLITE_MISMATCH", "SQLITE_MISUSE",   "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
      "SQLITE_RANGE",    "SQLITE_NOTADB",   "SQLITE_NOTICE",   "SQLITE_WARNING",
  };
  // For 517 the low byte is 5, which gives "SQLITE_BUSY (517)"; a plain 5 gives the name alone. A
  // primary code past the table, such as 100, becomes "SQLITE_100".
  const int primary = extendedCode & 0xff;
  const QString name = primary < int(std::size(kSqliteCodeNames))
                           ? QString::fromLatin1(kSqliteCodeNames[primary])
                           : QStringLiteral("SQLITE_%1").arg(primary);
  return extendedCode == primary ? name : QStringLiteral("%1 (%2)").arg(name).arg(extendedCode);
}

bool isStoreBusy(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const DatabaseException& e) {
    return e.isBusy();
  } catch (...) {
    return false;
  }
}

// submit() also calls this after a job that succeeded, with a null pointer. Rethrowing null is
// undefined behaviour, so that case must return first.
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

// Delegates with the one problem that requireSqlCipher() can detect; the other constructor wraps
// any problem text in the same installation advice.
SqlCipherUnavailableError::SqlCipherUnavailableError()
    : SqlCipherUnavailableError(QStringLiteral("PRAGMA cipher_version returned nothing, so it has no encryption")) {}

SqlCipherUnavailableError::SqlCipherUnavailableError(const QString& problem)
    : std::logic_error(QStringLiteral("SqlCipherUnavailableError: %1. Check that SQLCipher 4 (package "
                                      "libsqlcipher1 from bookworm-backports) is installed and not plain SQLite.")
                           .arg(problem)
                           .toStdString()) {}

DatabaseClosedException::DatabaseClosedException() : std::runtime_error("the database is closed") {}

}  // namespace talvio
