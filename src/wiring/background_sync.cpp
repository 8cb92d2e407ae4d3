#include "shared/realtime/realtime_providers.h"
#include "core/diagnostics/uncaught_errors.h"
#include "shared/realtime/realtime_connection_manager.h"
#include "core/router/app_gate_inputs.h"
#include "core/sync/sync_providers.h"
#include "features/chats/application/chat_providers.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/data/outbox_sender.h"

namespace talvio {

const SlotFill backgroundSyncFill{backgroundSyncSlot, [](Ref& ref) -> std::monostate {
                                    // The session controller's own gate, before the app lock and the policy refine it.
                                    if (!ref.watch(sessionGateProvider).isSignedIn()) return std::monostate{};
                                    // Starting twice does nothing, so a rebuild while signed in is harmless.
                                    if (auto manager = ref.watch(realtimeConnectionManagerProvider))
                                      spawn(manager->start());
                                    // Building the triggers is all it takes: they listen from then on.
                                    ref.watch(chatRemovalTriggersProvider);
                                    ref.watch(outboxSenderProvider)->start();
                                    return std::monostate{};
                                  }};

}  // namespace talvio
