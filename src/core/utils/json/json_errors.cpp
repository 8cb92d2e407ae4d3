/*
 * Builds the what() text of the JSON exceptions.
 */
#include "core/utils/json/json_errors.h"

namespace talvio {

// The base is initialized first, so the text is joined before the members move the strings away.
JsonFieldError::JsonFieldError(QString typeName, QString key, QString message)
    : std::runtime_error((typeName + QLatin1Char('.') + key + QStringLiteral(": ") + message).toStdString()),
      typeName_(std::move(typeName)),
      key_(std::move(key)),
      message_(std::move(message)) {}

JsonFormatError::JsonFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}

}  // namespace talvio
