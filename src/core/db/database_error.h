#pragma once

#include "core/diagnostics/developer_log.h"

#include <QString>

#include <exception>
#include <stdexcept>

namespace talvio {

// A failed SQLite call. The message names the step and SQLite's own error text,
// never a bound value; the log names SQLite's code ("SQLITE_BUSY").
class DatabaseException : public std::runtime_error, public ErrorWithCode {
 public:
  DatabaseException(int extendedCode, const QString& message);
  QString codeName() const override;
  int extendedCode() const noexcept { return extendedCode_; }
  // The low 8 bits: 26 is a file the key cannot open.
  int primaryCode() const noexcept { return extendedCode_ & 0xff; }
  // SQLite's "corrupt" (11) or "not a database" (26) on a file that opened:
  // the file itself is damaged and no retry reads it.
  bool isDamage() const noexcept;
  // Another connection holds the file ("busy" or "locked"): the same write
  // may well succeed a moment later.
  bool isBusy() const noexcept;

 private:
  int extendedCode_;
};

// A write refused before any SQL ran: a required column is missing or a
// NOT NULL column was given NULL. `field` is the row field's name (clientId).
class InvalidDataException : public std::runtime_error {
 public:
  InvalidDataException(QString field, const QString& message);
  const QString& field() const noexcept { return field_; }

 private:
  QString field_;
};

// SQLCipher is missing, or the SQLite found does not encrypt: an installation
// fault, never retried.
class SqlCipherUnavailableError : public std::logic_error {
 public:
  SqlCipherUnavailableError();
  explicit SqlCipherUnavailableError(const QString& problem);
};

// Whether `error` is a DatabaseException that says the file is damaged.
bool isStoreDamage(const std::exception_ptr& error);
// Whether `error` is a DatabaseException that says another connection held the file.
bool isStoreBusy(const std::exception_ptr& error);

// SQLite's name of a result code: "SQLITE_BUSY", or "SQLITE_BUSY (517)" for an
// extended code.
QString sqliteCodeName(int extendedCode);

// The query layer was used after close().
class DatabaseClosedException : public std::runtime_error {
 public:
  DatabaseClosedException();
};

}  // namespace talvio
