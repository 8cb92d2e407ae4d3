/*
 * Formats the failure text once, at construction, so that what() only returns a pointer into
 * stored bytes.
 */
#include "core/security/secure_store_exception.h"

#include <utility>

namespace talvio {

// `what_` is declared last in the class: toString() reads the other three members, which must be
// initialized before it.
SecureStoreException::SecureStoreException(QString operation, QString key, QString detail)
    : operation_(std::move(operation)), key_(std::move(key)), detail_(std::move(detail)), what_(toString().toUtf8()) {}

QString SecureStoreException::toString() const {
  return QStringLiteral("SecureStoreException: ") + operation_ + QStringLiteral(" \"") + key_ +
         QStringLiteral("\" failed: ") + detail_;
}

}  // namespace talvio
