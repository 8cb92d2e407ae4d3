// What a chat's removal tells the features that keep traces of it: the
// media's caches and staged files, the messages' and the groups' state. The
// hooks read the repositories when a removal happens, so the chat repository
// can watch the removal without a cycle through them.

#include "features/chats/application/chat_providers.h"
#include "features/chats/data/chat_removal.h"
#include "features/groups/application/group_providers.h"
#include "features/media/application/media_providers.h"
#include "features/media/domain/media_memory_cache.h"
#include "features/media/domain/media_repository.h"
#include "features/media/domain/media_staging.h"
#include "features/messages/application/message_providers.h"

namespace talvio {

const SlotFill chatRemovalHooksFill{
  chatRemovalHooksSlot, [](Ref& ref) -> ChatRemovalHooks {
    ChatRemovalHooks hooks;
    const Ref self = ref;
    hooks.evictMedia = [self](const QSet<QString>& ids) { self.read(mediaMemoryCacheProvider)->evict(ids); };
    hooks.forgetUrls = [self](const QSet<QString>& ids) {
      std::shared_ptr<MediaRepository> media;
      try {
        media = self.read(mediaRepositoryProvider);
      } catch (...) {
        return;  // no media repository for this backend, or the container is going away
      }
      media->forgetUrls(ids);
    };
    hooks.releaseStaged = [self](QString clientId) -> QCoro::Task<> {
      auto releasing = self.read(mediaStagingProvider)->release(clientId);
      co_await std::move(releasing);
    };
    hooks.listeners.append([ref](const QSet<QString>& ids) { forgetRemovedMessageChats(ref, ids); });
    hooks.listeners.append([ref](const QSet<QString>& ids) { forgetRemovedGroupChats(ref, ids); });
    return hooks;
  }};

}  // namespace talvio
