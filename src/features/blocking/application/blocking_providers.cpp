/*
 * Provides the list of blocked people with the user's own recent changes laid over it.
 * BlockActions keeps those changes as overrides, one flag per user id: change() sets it before the
 * request, a failure removes it, and a success holds it until the watched list agrees. tokens_
 * tells the newest change for a user from older ones, and held_ keeps the subscriptions that wait
 * for the list. Further providers combine list and overrides into the people shown, their count
 * and the set of blocked ids.
 */
#include "features/blocking/application/blocking_providers.h"

#include "core/config/app_config.h"
#include "core/config/config_providers.h"
#include "shared/store/daos/people_dao.h"
#include "core/di/api_providers.h"
#include "shared/realtime/realtime_providers.h"
#include "core/network/backend_capabilities.h"
#include "core/sync/load_failure.h"
#include "shared/local_cache/local_cache_provider.h"
#include "features/blocking/data/api_block_repository.h"

#include <algorithm>

namespace talvio {

const Provider<std::shared_ptr<ApiBlockRepository>> apiBlockRepositoryProvider{
    QStringLiteral("apiBlockRepositoryProvider"), [](Ref& ref) {
      std::shared_ptr<LocalCache> cache = ref.watch(localCacheProvider);
      // Looks people up in the local cache for the repository. ids is taken by value because it is
      // used after the first wait, when a caller's list could be gone. An id without a cached
      // person is simply absent from the result.
      auto known = [cache](QStringList ids) -> QCoro::Task<QHash<QString, Person>> {
        auto opening = cache->database();
        const auto db = co_await std::move(opening);
        auto reading = db->peopleDao().people(QSet<QString>(ids.begin(), ids.end()));
        const QList<Person> people = co_await std::move(reading);
        QHash<QString, Person> byId;
        for (const Person& person : people) byId.insert(person.id, person);
        co_return byId;
      };
      auto repository = std::make_shared<ApiBlockRepository>(
          ref.watch(apiClientProvider), ref.watch(connectionMonitorProvider), ref.watch(foregroundSignalProvider),
          std::move(known), ref.watch(socketSignalProvider));
      // The callback holds its own reference, so the repository still exists when it is disposed
      // of.
      ref.onDispose([repository] { repository->dispose(); });
      return repository;
    }};

// Goes straight to the API repository, without the backend check of blockRepositoryProvider. It
// uses read(), so the caller does not come to depend on the repository.
void noteBlockedByMe(const Ref& ref, const QString& userId, bool blockedByMe) {
  ref.read(apiBlockRepositoryProvider)->noteBlockedByMe(userId, blockedByMe);
}

const Provider<std::shared_ptr<BlockRepository>> blockRepositoryProvider{
    QStringLiteral("blockRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<BlockRepository> {
      if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
      return ref.watch(apiBlockRepositoryProvider);
    }};

const StreamProvider<QList<BlockedPerson>> blockedFromBackendProvider{
    QStringLiteral("blockedFromBackendProvider"),
    [](Ref& ref) { return ref.watch(blockRepositoryProvider)->watchBlocked(); },
    {.autoDispose = true, .retry = retryUnlessBackendFailed}};

namespace {

bool listsUser(const QList<BlockedPerson>& people, const QString& userId) {
  return std::any_of(people.begin(), people.end(), [&](const BlockedPerson& p) { return p.userId == userId; });
}

}  // namespace

// Starts without overrides. Clearing tokens_ also cuts off requests still under way: their answers
// find no token of their own and leave the new state alone.
BlockOverrides BlockActions::build(Ref& ref) {
  repository_ = ref.watch(blockRepositoryProvider);
  // A new repository (or disposal) starts over: late answers find no token.
  for (const auto& subscription : std::as_const(held_)) subscription->cancel();
  held_.clear();
  tokens_.clear();
  ref.onDispose([this] {
    lifetime_.renew();
    for (const auto& subscription : std::as_const(held_)) subscription->cancel();
    held_.clear();
    tokens_.clear();
  });
  return {};
}

QCoro::Task<Result<void>> BlockActions::block(QString userId) { return change(std::move(userId), true); }

QCoro::Task<Result<void>> BlockActions::unblock(QString userId) { return change(std::move(userId), false); }

// Shows the change at once and settles it when the answer comes. The caller gets the result in
// each case, even when a newer change has made it irrelevant to the state. The local repository
// pointer keeps the object alive across the wait.
QCoro::Task<Result<void>> BlockActions::change(QString userId, bool blocked) {
  const std::shared_ptr<BlockRepository> repository = repository_;
  const LifetimeGuard alive = lifetime_.guard();
  auto token = std::make_shared<Token>();
  // Replaces the token of an earlier change for the same user. Block, then unblock before the
  // first answer: the block's answer finds the second token and leaves the override at false.
  tokens_.insert(userId, token);
  release(userId);
  BlockOverrides next = state();
  next.insert(userId, blocked);
  setState(next);

  auto request = blocked ? repository->block(userId) : repository->unblock(userId);
  const Result<void> result = co_await std::move(request);
  // alive has to be tested first, since the other two conditions use this object, which may be
  // gone after the wait.
  if (!alive || !mounted() || tokens_.value(userId) != token) co_return result;
  if (result.ok()) {
    hold(userId, blocked, token);
  } else {
    // The request failed, so the override goes and the backend's list counts again.
    forget(userId);
  }
  co_return result;
}

// Keeps the override after a success, because the list can lag behind the answer; dropping it now
// would show the old state for a while. The first list that agrees ends it. An error in the stream
// is ignored and leaves the override standing.
void BlockActions::hold(const QString& userId, bool blocked, const std::shared_ptr<Token>& token) {
  std::weak_ptr<Token> weakToken = token;
  auto subscription = std::make_shared<Subscription>();
  *subscription = repository_->watchBlocked().listen(
      lifetime_.bind([this, weakToken, userId, blocked](const QList<BlockedPerson>& list) {
        // The test for expiry is needed because a missing entry in tokens_ is null too: two nulls
        // would compare equal and pass for the current change.
        if (weakToken.expired() || tokens_.value(userId) != weakToken.lock()) return;
        if (listsUser(list, userId) == blocked) forget(userId);
      }),
      [](std::exception_ptr) {});
  // The held list may already agree: then the override is gone by now.
  if (tokens_.value(userId) == token) {
    held_.insert(userId, subscription);
  } else {
    // forget() ran inside listen(), before held_ had an entry to release, so the subscription has
    // to be cancelled here.
    subscription->cancel();
  }
}

void BlockActions::release(const QString& userId) {
  // take() gives null for a user without a subscription, so this can be called whether or not one
  // is held.
  if (const auto subscription = held_.take(userId)) subscription->cancel();
}

// Ends a change altogether: subscription, token and override. With the token gone, a late answer
// or list for it has no effect.
void BlockActions::forget(const QString& userId) {
  release(userId);
  tokens_.remove(userId);
  // State is set only when there is something to remove, so forgetting twice does not publish an
  // unchanged map.
  if (state().contains(userId)) {
    BlockOverrides next = state();
    next.remove(userId);
    setState(next);
  }
}

QCoro::Task<Result<void>> BlockActions::refresh() {
  const std::shared_ptr<BlockRepository> repository = repository_;
  try {
    // A stream that ended in an error is started anew, since refreshing the repository alone would
    // not clear it. Reading the provider can itself throw, which is treated the same way.
    if (ref().read(blockedFromBackendProvider).hasError()) ref().invalidate(blockedFromBackendProvider);
  } catch (...) {
    ref().invalidate(blockedFromBackendProvider);
  }
  auto refreshing = repository->refresh();
  co_return co_await std::move(refreshing);
}

const NotifierProvider<BlockActions> blockActionsProvider{QStringLiteral("blockActionsProvider")};

// Hides people whose unblocking is under way or not yet in the list, and adds nobody: an override
// holds an id and a flag, too little for an entry. With the list a, b and the overrides b false, c
// true, only a is shown.
const Provider<AsyncValue<QList<BlockedPerson>>> blockedPeopleProvider{
    QStringLiteral("blockedPeopleProvider"),
    [](Ref& ref) -> AsyncValue<QList<BlockedPerson>> {
      const AsyncValue<QList<BlockedPerson>> backend = ref.watch(blockedFromBackendProvider);
      const BlockOverrides overrides = ref.watch(blockActionsProvider);
      const QList<BlockedPerson>* list = backend.valueOrNull();
      if (!list) return backend;
      const bool unblocking = std::any_of(overrides.begin(), overrides.end(), [](bool blocked) { return !blocked; });
      // Without an unblocking the backend's value passes through as it is, as it does above when
      // there is no list yet.
      if (!unblocking) return backend;
      QList<BlockedPerson> shown;
      for (const BlockedPerson& person : *list) {
        // The default of true keeps people who have no override.
        if (overrides.value(person.userId, true)) shown.append(person);
      }
      return AsyncValue<QList<BlockedPerson>>::data(shown);
    },
    {.autoDispose = true}};

// nullopt means that no list is known, which differs from a known empty list with its 0. Someone
// just blocked is counted once the backend lists them.
const Provider<std::optional<int>> blockedCountProvider{
    QStringLiteral("blockedCountProvider"), [](Ref& ref) -> std::optional<int> {
      const AsyncValue<QList<BlockedPerson>> people = ref.watch(blockedPeopleProvider);
      if (const QList<BlockedPerson>* list = people.valueOrNull()) return int(list->size());
      return std::nullopt;
    }};

// Here overrides work both ways, as ids are all that is needed: the list a, b with b false and c
// true gives a and c. Overrides count even before a list has arrived.
const Provider<QSet<QString>> blockedUserIdsProvider{QStringLiteral("blockedUserIdsProvider"),
                                                     [](Ref& ref) {
                                                       const AsyncValue<QList<BlockedPerson>> backend =
                                                           ref.watch(blockedFromBackendProvider);
                                                       const BlockOverrides overrides = ref.watch(blockActionsProvider);
                                                       QSet<QString> ids;
                                                       if (const QList<BlockedPerson>* list = backend.valueOrNull()) {
                                                         for (const BlockedPerson& person : *list)
                                                           ids.insert(person.userId);
                                                       }
                                                       for (auto it = overrides.begin(); it != overrides.end(); ++it) {
                                                         if (it.value()) {
                                                           ids.insert(it.key());
                                                         } else {
                                                           ids.remove(it.key());
                                                         }
                                                       }
                                                       return ids;
                                                     },
                                                     {.autoDispose = true}};

const Family<QString, bool> isBlockedProvider{
    QStringLiteral("isBlockedProvider"),
    [](Ref& ref, const QString& userId) { return ref.watch(blockedUserIdsProvider).contains(userId); },
    {.autoDispose = true}};

const Provider<bool> blockingOfferedProvider{QStringLiteral("blockingOfferedProvider"),
                                             [](Ref& ref) { return ref.watch(backendCapabilitiesProvider).blocking; },
                                             {.autoDispose = true}};

bool watchBlockingOffered(Ref& ref) { return ref.watch(blockingOfferedProvider); }

bool watchIsBlocked(Ref& ref, const QString& userId) {
  // Returns before watching the user, so where blocking is not offered this call does not start
  // the backend list.
  if (!watchBlockingOffered(ref)) return false;
  return ref.watch(isBlockedProvider(userId));
}

const Family<QString, bool> shownBlockedProvider{
    QStringLiteral("shownBlockedProvider"),
    [](Ref& ref, const QString& userId) { return watchIsBlocked(ref, userId); },
    {.autoDispose = true}};

}  // namespace talvio
