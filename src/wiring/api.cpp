/*
 * Fills two API slots from one session store: the interceptor is built around it, while the token
 * slot receives the store itself. Both watch its provider, so a replaced store reaches both.
 */
#include "core/di/api_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/data/api_session_store.h"
#include "features/auth/data/auth_interceptor.h"

namespace talvio {

const SlotFill apiAuthInterceptorFill{apiAuthInterceptorSlot, [](Ref& ref) -> std::shared_ptr<ApiInterceptor> {
                                        return std::make_shared<AuthInterceptor>(ref.watch(apiSessionStoreProvider));
                                      }};

const SlotFill sessionTokensFill{sessionTokensSlot, [](Ref& ref) -> std::shared_ptr<SessionTokens> {
                                   return ref.watch(apiSessionStoreProvider);
                                 }};

}  // namespace talvio
