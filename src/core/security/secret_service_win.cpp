#include "core/security/secret_service.h"

namespace talvio {

// The Credential Manager is always open for the signed-in user.
QCoro::Task<KeyringReadiness> prepareDefaultKeyring(std::chrono::milliseconds, std::function<void()>) {
  co_return KeyringReadiness::noService;
}

}  // namespace talvio
