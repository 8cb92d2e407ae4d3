#include "shared/local_cache/local_cache_provider.h"

#include "shared/store/talvio_database_provider.h"

namespace talvio {

constinit BuildSlot<std::shared_ptr<const LocalCacheIdentity>> localCacheIdentitySlot{"localCacheIdentitySlot"};

const Provider<std::shared_ptr<const LocalCacheIdentity>> localCacheIdentityProvider{
    QStringLiteral("localCacheIdentityProvider"), [](Ref& ref) { return localCacheIdentitySlot(ref); }};

const Provider<std::shared_ptr<LocalCache>> localCacheProvider{
    QStringLiteral("localCacheProvider"), [](Ref& ref) {
      // A failed opening is handled by whoever waits for the database, not reported here.
      auto database = SharedResult<std::shared_ptr<TalvioDatabase>>::of(ref.watch(talvioDatabaseProvider.future()));
      const auto identity = ref.watch(localCacheIdentityProvider);
      Clock& clock = Clock::current();
      auto cache = std::make_shared<LocalCache>(
          database, makeOwnPersonLoader(identity->currentUserId, identity->remotePerson, database, clock), clock);
      // Disposed before the store it reads: work still under way ends there.
      ref.onDispose([cache] { cache->close(); });
      return cache;
    }};

}  // namespace talvio
