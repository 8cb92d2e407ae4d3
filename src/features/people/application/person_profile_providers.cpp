/*
 * Serves a profile with one person and that person's presence, both through the people repository
 * that the app reads.
 */
#include "features/people/application/person_profile_providers.h"

#include "core/sync/load_failure.h"
#include "features/people/application/people_providers.h"

namespace talvio {

const FutureFamily<QString, Result<Person>> personProfileProvider{
    QStringLiteral("personProfileProvider"),
    [](Ref& ref, const QString& userId) -> QCoro::Task<Result<Person>> {
      // The local pointer keeps the repository alive until the answer is in, even if the provider
      // is rebuilt meanwhile.
      const std::shared_ptr<PeopleRepository> people = ref.watch(peopleRepositoryProvider);
      auto asking = people->getPerson(userId);
      co_return co_await std::move(asking);
    },
    {.autoDispose = true}};

const StreamFamily<QString, std::optional<Presence>> personPresenceProvider{
    QStringLiteral("personPresenceProvider"),
    [](Ref& ref, const QString& userId) {
      // Presence comes as a map even for one id; a map without this user gives none.
      return ref.watch(peopleRepositoryProvider)->watchPresence({userId}).map([userId](const PresenceMap& map) {
        const auto found = map.constFind(userId);
        return found == map.constEnd() ? std::optional<Presence>() : std::optional<Presence>(*found);
      });
    },
    {.autoDispose = true}};

}  // namespace talvio
