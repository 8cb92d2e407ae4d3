/*
 * Fills the error's two copies of one message, QString and UTF-8.
 */
#include "core/config/app_config_error.h"

namespace talvio {

// utf8_ reads message_, not the moved-from parameter, so message_ must stay declared before utf8_.
// Storing the bytes keeps the pointer from what() valid as long as the error lives.
AppConfigError::AppConfigError(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}

QString AppConfigError::toString() const { return QStringLiteral("AppConfigError: ") + message_; }

}  // namespace talvio
