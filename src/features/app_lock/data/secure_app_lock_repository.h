#pragma once

#include "core/di/provider.h"
#include "features/app_lock/domain/app_lock_repository.h"

#include <memory>

namespace talvio {

class SecureStore;

// The app lock records under "talvio.app_lock.v1" and "talvio.app_lock_attempts.v1".
// An unreadable record is logged and left in place (the sign-out wipe removes it),
// so that a restart cannot take it for "no PIN" or "no wrong PINs".
class SecureAppLockRepository final : public AppLockRepository {
 public:
  explicit SecureAppLockRepository(std::shared_ptr<SecureStore> store);

  QCoro::Task<std::optional<AppLockSettings>> readSettings() override;
  QCoro::Task<> writeSettings(AppLockSettings settings) override;
  QCoro::Task<PinAttempts> readAttempts() override;
  QCoro::Task<> writeAttempts(PinAttempts attempts) override;
  QCoro::Task<> clear() override;

 private:
  std::shared_ptr<SecureStore> store_;
};

extern const Provider<std::shared_ptr<AppLockRepository>> appLockRepositoryProvider;

}  // namespace talvio
