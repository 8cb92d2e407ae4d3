#pragma once

#include "core/security/secure_store.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace talvio {

// Secure-store calls of the auth stores: a SecureStoreException is logged under
// "talvio.auth" ("secure store read \"<key>\" failed") and read as no result;
// other errors pass through.
namespace guardedStore {

// The value, none when absent; `failed` tells a failed read from an absent key.
QCoro::Task<std::optional<QString>> read(SecureStore& store, QString key, bool* failed = nullptr);
// False when the write failed.
QCoro::Task<bool> write(SecureStore& store, QString key, QString value);
QCoro::Task<bool> remove(SecureStore& store, QString key);

}  // namespace guardedStore

inline const QString kAuthLog = QStringLiteral("talvio.auth");

}  // namespace talvio
