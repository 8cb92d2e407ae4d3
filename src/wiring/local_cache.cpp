#include "shared/local_cache/local_cache_provider.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/domain/auth_repository.h"
#include "features/people/application/people_providers.h"

namespace talvio {

const SlotFill localCacheIdentityFill{
    localCacheIdentitySlot, [](Ref& ref) -> std::shared_ptr<const LocalCacheIdentity> {
      auto identity = std::make_shared<LocalCacheIdentity>();
      std::shared_ptr<AuthRepository> auth = ref.watch(authRepositoryProvider);
      identity->currentUserId = [auth]() -> QCoro::Task<std::optional<QString>> {
        auto reading = auth->currentSession();
        const std::optional<Session> session = co_await std::move(reading);
        if (!session) co_return std::nullopt;
        co_return session->userId;
      };
      // Read when asked: the people repository reads the local cache for its
      // known people, so watching it here would make a cycle.
      identity->remotePerson = [wiring = Ref(ref)](QString userId) -> QCoro::Task<Result<Person>> {
        const std::shared_ptr<PeopleRepository> remote = wiring.read(remotePeopleRepositoryProvider);
        auto asking = remote->getPerson(std::move(userId));
        co_return co_await std::move(asking);
      };
      return identity;
    }};

}  // namespace talvio
