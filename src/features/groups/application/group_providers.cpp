/*
 * Wires the group repositories together and derives what a group screen shows from them. The API
 * repository is wrapped by the cached one, whose member stream feeds chatMembersProvider; people
 * and presence are looked up from that list, and groupMemberViewsProvider joins the three with the
 * user's id. A new member list therefore renews the look-ups and the views. Both repositories are
 * disposed through the container, each by its own provider.
 */
#include "features/groups/application/group_providers.h"

#include "core/config/config_providers.h"
#include "core/di/api_providers.h"
#include "shared/realtime/realtime_providers.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/sync/load_failure.h"
#include "shared/local_cache/local_cache_provider.h"
#include "core/sync/sync_providers.h"
#include "features/chats/application/chat_providers.h"
#include "features/groups/data/api_group_repository.h"
#include "features/groups/data/cached_group_repository.h"
#include "features/people/application/current_user_provider.h"
#include "features/people/application/people_providers.h"

#include <QSet>

namespace talvio {

const Provider<std::shared_ptr<ApiGroupRepository>> remoteGroupRepositoryProvider{
    QStringLiteral("remoteGroupRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<ApiGroupRepository> {
      // Checked before anything else is watched, so no part of the API stack is asked for when
      // another backend is configured.
      if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
      auto cache = ref.watch(localCacheProvider);
      ApiGroupRepository::Dependencies deps;
      deps.api = ref.watch(apiClientProvider);
      deps.monitor = ref.watch(connectionMonitorProvider);
      deps.live = ref.watch(liveSignalProvider);
      deps.socket = ref.watch(socketSignalProvider);
      deps.feed = ref.watch(realtimeFeedProvider);
      deps.chats = watchApiChatRepository(ref);
      // The group repository gets this one callback rather than the cache itself; the members it
      // fetches reach the people store through it.
      deps.rememberPeople = [cache](QList<Person> people) { return cache->rememberPeople(std::move(people)); };
      auto repository = ApiGroupRepository::create(std::move(deps));
      // dispose() is a coroutine and this callback cannot await it, so it is spawned. The captured
      // pointer keeps the repository alive until the callback has run.
      ref.onDispose([repository] { spawn(repository->dispose()); });
      return repository;
    }};

// Reads the repository once instead of watching it, so the caller gains no dependency on it. Ids
// without a kept member list are skipped by forgetChats.
void forgetRemovedGroupChats(const Ref& ref, const QSet<QString>& chatIds) {
  std::shared_ptr<ApiGroupRepository> repository;
  try {
    repository = ref.read(remoteGroupRepositoryProvider);
  } catch (...) {
    return;  // no such repository for this backend, or the container is going away
  }
  if (repository) repository->forgetChats(chatIds);
}

const Provider<std::shared_ptr<GroupRepository>> groupRepositoryProvider{
    QStringLiteral("groupRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<GroupRepository> {
      auto remote = ref.watch(remoteGroupRepositoryProvider);
      // The failure callback holds the API repository weakly, so it does not prolong its life;
      // once it is gone, callers get an empty stream instead.
      std::weak_ptr<ApiGroupRepository> weak = remote;
      auto repository =
          CachedGroupRepository::create(remote, ref.watch(localCacheProvider), ref.watch(onlineSignalProvider),
                                        [weak](QString chatId) -> Stream<AppFailure> {
                                          auto api = weak.lock();
                                          return api ? api->memberFailures(chatId) : Stream<AppFailure>::empty();
                                        });
      ref.onDispose([repository] { spawn(repository->dispose()); });
      return repository;
    }};

const StreamFamily<QString, QList<GroupMember>> chatMembersProvider{
    QStringLiteral("chatMembersProvider"),
    [](Ref& ref, const QString& chatId) { return ref.watch(groupRepositoryProvider)->watchMembers(chatId); },
    {.autoDispose = true, .retry = retryUnlessBackendFailed}};

// Waits for the member list, then asks for each distinct user id once, in list order. Both
// dependencies are watched before the first co_await, while the provider is still being built.
const FutureFamily<QString, QHash<QString, Person>> groupPeopleProvider{
    QStringLiteral("groupPeopleProvider"),
    [](Ref& ref, const QString& chatId) -> QCoro::Task<QHash<QString, Person>> {
      auto people = ref.watch(peopleRepositoryProvider);
      auto waiting = ref.watch(chatMembersProvider(chatId).future());
      const QList<GroupMember> members = co_await std::move(waiting);
      QStringList ids;
      QSet<QString> seen;
      for (const GroupMember& member : members) {
        if (seen.contains(member.userId)) continue;
        seen.insert(member.userId);
        ids.append(member.userId);
      }
      QHash<QString, Person> byId;
      if (ids.isEmpty()) co_return byId;
      // The people repository looks the ids up in batches, the store first.
      auto asking = people->getPeople(ids);
      const Result<QList<Person>> found = co_await std::move(asking);
      // A failed look-up is not raised as an error: the map stays empty and the views go without
      // their person.
      if (const auto* ok = found.ok()) {
        for (const Person& person : ok->value) byId.insert(person.id, person);
      }
      co_return byId;
    },
    {.autoDispose = true}};

const StreamFamily<QString, PresenceMap> groupPresenceProvider{
    QStringLiteral("groupPresenceProvider"),
    [](Ref& ref, const QString& chatId) -> Stream<PresenceMap> {
      const AsyncValue<QList<GroupMember>> members = ref.watch(chatMembersProvider(chatId));
      const QList<GroupMember>* list = members.valueOrNull();
      // Until the list is known there is nobody to ask about. A stream that emits nothing keeps
      // presence loading, whereas an empty map would read as a known answer with nobody online.
      if (!list) return Stream<PresenceMap>::never();
      QStringList ids;
      for (const GroupMember& member : *list) ids.append(member.userId);
      ids.removeDuplicates();
      return ref.watch(peopleRepositoryProvider)->watchPresence(ids);
    },
    {.autoDispose = true}};

// Joins by user id. A member without a known person or presence still gets a view, with those
// fields at their defaults, so the result has as many entries as the member list and keeps its
// order.
QList<GroupMemberView> buildMemberViews(const QList<GroupMember>& members, const QHash<QString, Person>& people,
                                        const PresenceMap& presence, const std::optional<QString>& myId) {
  QList<GroupMemberView> views;
  views.reserve(members.size());
  for (const GroupMember& member : members) {
    GroupMemberView view;
    view.member = member;
    if (const auto it = people.constFind(member.userId); it != people.constEnd()) view.person = *it;
    if (const auto it = presence.constFind(member.userId); it != presence.constEnd()) view.presence = *it;
    // Without a known user id no view is marked as the user's own.
    view.isMe = myId && *myId == member.userId;
    views.append(view);
  }
  return views;
}

const Family<QString, AsyncValue<QList<GroupMemberView>>> groupMemberViewsProvider{
    QStringLiteral("groupMemberViewsProvider"),
    [](Ref& ref, const QString& chatId) {
      const AsyncValue<QList<GroupMember>> members = ref.watch(chatMembersProvider(chatId));
      const AsyncValue<QHash<QString, Person>> people = ref.watch(groupPeopleProvider(chatId));
      const AsyncValue<PresenceMap> presence = ref.watch(groupPresenceProvider(chatId));
      const AsyncValue<std::optional<QString>> me = ref.watch(currentUserIdProvider);
      // People, presence and the user's id fall back to empty values, so the list can show as soon
      // as the members are known and fills in as the rest arrives.
      const QHash<QString, Person> known = people.valueOrNull() ? *people.valueOrNull() : QHash<QString, Person>{};
      const PresenceMap seen = presence.valueOrNull() ? *presence.valueOrNull() : PresenceMap{};
      const std::optional<QString> myId = me.valueOrNull() ? *me.valueOrNull() : std::nullopt;
      // The lambda refers to locals of this call, so it must run before the function returns and
      // must not be stored.
      return members.whenData(
          [&](const QList<GroupMember>& list) { return buildMemberViews(list, known, seen, myId); });
    },
    {.autoDispose = true}};

}  // namespace talvio
