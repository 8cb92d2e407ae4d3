/*
 * Builds the error text from the record's key, without its content.
 */
#include "features/app_lock/domain/app_lock_repository.h"

namespace talvio {

UnreadableAppLockRecord::UnreadableAppLockRecord(const QString& key)
    : std::runtime_error("unreadable app lock record " + key.toStdString()) {}

}  // namespace talvio
