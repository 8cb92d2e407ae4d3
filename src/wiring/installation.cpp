/*
 * Supplies the sign-out for a leftover session as a function that holds the repository itself, so
 * calling it later needs no provider lookup.
 */
#include "core/config/installation_check.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/domain/auth_repository.h"

namespace talvio {

const SlotFill leftoverSessionSignOutFill{leftoverSessionSignOutSlot, [](Ref& ref) -> LeftoverSessionSignOut {
                                            auto repository = ref.watch(authRepositoryProvider);
                                            return [repository] { return repository->signOut(); };
                                          }};

}  // namespace talvio
