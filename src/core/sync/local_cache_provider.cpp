#include "core/sync/local_cache_provider.h"

#include "core/db/talvio_database_provider.h"

namespace talvio {

const Provider<std::shared_ptr<const LocalCacheIdentity>> localCacheIdentityProvider{
    QStringLiteral("localCacheIdentityProvider"), [](Ref&) {
      // Until the session feature fills it: nobody is signed in.
      auto identity = std::make_shared<LocalCacheIdentity>();
      identity->currentUserId = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
      identity->remotePerson = [](QString) -> QCoro::Task<Result<Person>> { co_return Err{AppFailure::network()}; };
      return std::shared_ptr<const LocalCacheIdentity>(identity);
    }};

const Provider<std::shared_ptr<LocalCache>> localCacheProvider{
    QStringLiteral("localCacheProvider"), [](Ref& ref) {
      // A failed opening is handled by whoever waits for the database, not reported here.
      auto database = SharedResult<std::shared_ptr<TalvioDatabase>>::of(ref.watch(talvioDatabaseProvider.future()));
      const auto identity = ref.watch(localCacheIdentityProvider);
      Clock& clock = Clock::current();
      return std::make_shared<LocalCache>(
          database, makeOwnPersonLoader(identity->currentUserId, identity->remotePerson, database, clock), clock);
    }};

}  // namespace talvio
