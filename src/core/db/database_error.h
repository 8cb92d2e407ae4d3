#pragma once

#include <QString>

#include <stdexcept>

namespace talvio {

// A failed SQLite call. The message names the step and SQLite's own error text,
// never a bound value.
class DatabaseException : public std::runtime_error {
 public:
  DatabaseException(int extendedCode, const QString& message);
  int extendedCode() const noexcept { return extendedCode_; }
  // The low 8 bits: 26 is a file the key cannot open.
  int primaryCode() const noexcept { return extendedCode_ & 0xff; }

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

// The linked SQLite does not encrypt: a build fault, never retried.
class SqlCipherUnavailableError : public std::logic_error {
 public:
  SqlCipherUnavailableError();
};

// The query layer was used after close().
class DatabaseClosedException : public std::runtime_error {
 public:
  DatabaseClosedException();
};

}  // namespace talvio
