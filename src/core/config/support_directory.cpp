/*
 * Turns Qt's empty answer for a missing per-user data location into an exception, so a returned
 * path is not empty.
 */
#include "core/config/support_directory.h"

#include <QStandardPaths>

#include <stdexcept>

namespace talvio {

QString applicationSupportDirectory() {
  const QString directory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (directory.isEmpty()) throw std::runtime_error("the platform names no application data location");
  return directory;
}

}  // namespace talvio
