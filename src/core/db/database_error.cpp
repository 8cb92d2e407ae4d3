#include "core/db/database_error.h"

namespace talvio {

DatabaseException::DatabaseException(int extendedCode, const QString& message)
    : std::runtime_error(message.toStdString()), extendedCode_(extendedCode) {}

InvalidDataException::InvalidDataException(QString field, const QString& message)
    : std::runtime_error(message.toStdString()), field_(std::move(field)) {}

SqlCipherUnavailableError::SqlCipherUnavailableError()
    : std::logic_error(
          "SqlCipherUnavailableError: PRAGMA cipher_version returned nothing, so the linked SQLite has no "
          "encryption. Check that the build links the sqlcipher library (pkg-config module \"sqlcipher\") "
          "and not plain SQLite.") {}

DatabaseClosedException::DatabaseClosedException() : std::runtime_error("the database is closed") {}

}  // namespace talvio
