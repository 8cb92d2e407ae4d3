#pragma once

#include "core/di/provider.h"

#include <QCoroTask>

#include <memory>

namespace talvio {

// Removes the previous user's local data when the session ends: the database
// key (without which the encrypted file is unreadable), the app-lock values,
// and the per-user state of other features (through LocalDataWipeHooks). It
// reads every service from the container at the moment of the wipe.
class LocalDataWiper {
 public:
  explicit LocalDataWiper(Ref ref) : ref_(std::move(ref)) {}

  // Completes once the database and the per-user state are invalidated; the
  // clearing steps it only starts may still run.
  QCoro::Task<> wipe();

 private:
  Ref ref_;
};

extern const Provider<std::shared_ptr<LocalDataWiper>> localDataWiperProvider;

}  // namespace talvio
