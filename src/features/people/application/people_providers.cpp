/*
 * Builds the people repository in layers: the API repository, the backend check over it, and the
 * cached repository that the app reads. Each layer watches the one below, so a rebuild travels
 * upwards. The local cache is watched only by the top layer, so a new cache replaces the cached
 * repository and leaves the API repository with its live subscriptions in place.
 */
#include "features/people/application/people_providers.h"

#include "core/config/app_config.h"
#include "core/config/config_providers.h"
#include "core/di/api_providers.h"
#include "shared/realtime/realtime_providers.h"
#include "shared/local_cache/local_cache_provider.h"
#include "features/auth/application/auth_providers.h"
#include "features/people/data/api/api_people_repository.h"
#include "features/people/data/cached_people_repository.h"

namespace talvio {

// constinit has the slot ready before any code runs, so filling it does not depend on the order in
// which source files are initialized.
constinit BuildSlot<std::function<void(const QString&, bool)>> blockedByMeNoteSlot{"blockedByMeNoteSlot"};

const Provider<std::shared_ptr<ApiPeopleRepository>> apiPeopleRepositoryProvider{
    QStringLiteral("apiPeopleRepositoryProvider"), [](Ref& ref) {
      auto tokens = watchSessionTokens(ref);
      auto myId = watchOwnUserId(ref);
      ApiPeopleRepository::Inputs inputs;
      inputs.api = ref.watch(apiClientProvider);
      inputs.monitor = ref.watch(connectionMonitorProvider);
      inputs.live = ref.watch(liveSignalProvider);
      inputs.socket = ref.watch(socketSignalProvider);
      inputs.feed = ref.watch(realtimeFeedProvider);
      inputs.tokens = std::move(tokens);
      inputs.myId = std::move(myId);
      // Both read when asked (the slot's fill too): the local cache and the
      // block repository are rebuilt on sign-out, this repository is not.
      inputs.known = KnownPeople([wiring = Ref(ref)] { return wiring.read(localCacheProvider); });
      inputs.noteBlockedByMe = blockedByMeNoteSlot(ref);
      auto repository = std::make_shared<ApiPeopleRepository>(std::move(inputs));
      // Others may still hold the shared pointer when the provider goes, so the repository is
      // stopped explicitly instead of by its last owner.
      ref.onDispose([repository] { repository->dispose(); });
      return repository;
    }};

const Provider<std::shared_ptr<PeopleRepository>> remotePeopleRepositoryProvider{
    QStringLiteral("remotePeopleRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<PeopleRepository> {
      if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
      return ref.watch(apiPeopleRepositoryProvider);
    }};

const Provider<std::shared_ptr<PeopleRepository>> peopleRepositoryProvider{
    QStringLiteral("peopleRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<PeopleRepository> {
      auto ownId = watchOwnUserId(ref);
      // Watched, unlike in the API repository above: this object is tied to one cache and must be
      // replaced with it.
      return std::make_shared<CachedPeopleRepository>(ref.watch(remotePeopleRepositoryProvider),
                                                      ref.watch(localCacheProvider), std::move(ownId));
    }};

}  // namespace talvio
