#include "core/db/local_data_wipe_hooks.h"
#include "features/app_lock/application/app_lock_providers.h"
#include "features/calls/application/call_providers.h"
#include "features/chats/application/chat_list_providers.h"
#include "features/media/application/media_providers.h"
#include "features/media/data/picked_copies.h"
#include "features/media/domain/media_memory_cache.h"
#include "features/media/domain/media_staging.h"
#include "features/messages/application/conversation_state.h"
#include "features/notifications/application/notification_providers.h"
#include "features/voice/application/voice_providers.h"
#include "features/voice/domain/voice_file_store.h"

namespace talvio {

// Features add their hooks here as they arrive.
const SlotFill localDataWipeHooksFill{
    localDataWipeHooksSlot, [](Ref&) -> std::shared_ptr<const LocalDataWipeHooks> {
      auto hooks = std::make_shared<LocalDataWipeHooks>();
      hooks->recentsPrivacy = [](const Ref& ref) { return setRecentsPrivacy(ref.read(recentsPrivacyProvider), false); };
      hooks->clearNotifications = [](const Ref& ref) { return ref.read(notificationPresenterProvider)->clearAll(); };
      hooks->clearPhoneBadge = [](const Ref& ref) { return ref.read(phoneBadgeProvider)->clear(); };
      hooks->wipeMediaStaging = [](const Ref& ref) -> QCoro::Task<> {
        // Picked copies are the previous user's files too.
        wipePickedCopies();
        auto wiping = ref.read(mediaStagingProvider)->wipe();
        co_await std::move(wiping);
      };
      hooks->clearMediaMemoryCache = [](const Ref& ref) { ref.read(mediaMemoryCacheProvider)->clear(); };
      hooks->clearVoiceRecordings = [](const Ref& ref) { return ref.read(voiceFileStoreProvider)->clear(); };
      hooks->invalidatePerUserState = [](const Ref& ref) {
        // Unsent texts are the previous user's too.
        ref.invalidate(chatDraftsProvider);
        // The previous user's search text goes with their chats.
        ref.invalidate(chatListQueryProvider);
        // The new controller finds no PIN.
        ref.invalidate(appLockControllerProvider);
        // A call of the previous user ends with the session.
        ref.invalidate(callControllerProvider);
      };
      return hooks;
    }};

}  // namespace talvio
