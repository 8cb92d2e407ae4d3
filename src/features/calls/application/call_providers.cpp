/*
 * Wires the call signalling, the history and the controller to the rest of the app. The signalling
 * repository is the centre: it gets its outside knowledge (peer names, direct chats, the bearer
 * token) through callbacks, and the history is built over its call log. Watched dependencies
 * rebuild a provider and whatever watches it, so what must not end a running call is read inside
 * the callbacks instead. Without call support in the backend, do-nothing repositories take over
 * and the history follows suit. The last part tells the system call bridge whether it may be used.
 */
#include "features/calls/application/call_providers.h"

#include "core/di/api_providers.h"
#include "shared/realtime/realtime_providers.h"
#include "core/network/backend_capabilities.h"
#include "core/utils/reactive/stream_await.h"
#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "shared/store/daos/chats_dao.h"
#include "shared/store/daos/people_dao.h"
#include "shared/store/talvio_database.h"
#include "shared/local_cache/local_cache_provider.h"
#include "features/auth/application/auth_providers.h"
#include "features/calls/application/call_media_providers.h"
#include "features/calls/data/api/api_call_signaling_repository.h"
#include "features/calls/data/history/local_call_history_repository.h"
#include "features/chats/application/chat_providers.h"
#include "features/chats/domain/chat_repository.h"
#include "features/people/application/people_providers.h"
#include "features/people/domain/people_repository.h"

namespace talvio {

const Provider<CallTimings> callTimingsProvider{QStringLiteral("callTimingsProvider"),
                                                [](Ref&) { return CallTimings{}; }};

const Provider<std::shared_ptr<CallClock>> callClockProvider{
    QStringLiteral("callClockProvider"), [](Ref&) -> std::shared_ptr<CallClock> {
      return std::make_shared<SystemCallClock>();
    }};

namespace {

const QString kCallProvidersLog = QStringLiteral("talvio.calls");

// Trimming only decides whether the name is blank; the name itself comes back untouched. "   "
// gives nullopt, while " Ann " stays " Ann ".
std::optional<QString> callNameIfAny(const QString& name) {
  if (name.trimmed().isEmpty()) return std::nullopt;
  return name;
}

}  // namespace

// Goes from the cheapest source to the dearest and returns at the first usable name, so the
// backend is asked only when the cache has no sure answer. The arguments are taken by value
// because the coroutine still needs them after it has been suspended.
QCoro::Task<std::optional<QString>> callPeerName(std::shared_ptr<LocalCache> cache,
                                                 std::shared_ptr<PeopleRepository> people, QString personId,
                                                 QString chatId) {
  // A name that may belong to the call but is not surely this person's; it is used only once the
  // backend has given none.
  std::optional<QString> fallback;
  try {
    auto opening = cache->database();
    const std::shared_ptr<TalvioDatabase> db = co_await std::move(opening);
    auto readingPerson = db->peopleDao().person(personId);
    const std::optional<Person> person = co_await std::move(readingPerson);
    if (person && callNameIfAny(person->name)) co_return person->name;
    auto readingChat = db->chatsDao().chat(chatId);
    const std::optional<Chat> chat = co_await std::move(readingChat);
    if (chat) {
      if (const auto* direct = chat->kind.as<DirectChatKind>()) {
        // The chat's peer name is final only when the ids match. For person "u2", a chat with peer
        // "u2" named "Ann" returns "Ann" at once; a chat with peer "u3" named "Bob" keeps "Bob" as
        // the fallback and goes on to ask the backend about "u2".
        if (direct->peerId == personId && callNameIfAny(direct->peerName)) co_return direct->peerName;
        fallback = callNameIfAny(direct->peerName);
      } else if (const auto* group = chat->kind.as<GroupChatKind>()) {
        fallback = callNameIfAny(group->title);
      }
    }
  } catch (...) {
    // A cache that fails to open or to read is no reason to leave the call without a name: the
    // error is logged and the backend is asked next.
    developerLog(kCallProvidersLog, LogLevel::info,
                 QStringLiteral("no cached name for a call: ") + errorTypeName(std::current_exception()));
    fallback.reset();
  }
  auto asking = people->getPerson(personId);
  const Result<Person> answer = co_await std::move(asking);
  // A failed request and a blank name are treated alike: both end in the fallback, which may
  // itself be empty.
  if (const auto* ok = answer.ok(); ok && callNameIfAny(ok->value.name)) co_return ok->value.name;
  co_return fallback;
}

const Provider<std::shared_ptr<CallSignalingRepository>> callSignalingRepositoryProvider{
    QStringLiteral("callSignalingRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<CallSignalingRepository> {
      if (!ref.watch(backendCapabilitiesProvider).calls) return std::make_shared<NoCallSignalingRepository>();
      const std::shared_ptr<SessionTokens> tokens = watchSessionTokens(ref);
      // The chats, the people and the local cache are read when an operation
      // runs: their rebuilds (a wipe, a new store) must not rebuild this
      // repository, whose rebuild ends the call that is going on.
      const Ref wiring(ref);
      // The captures of a coroutine lambda live in the lambda object, not in the coroutine's
      // frame. The three lambdas here use `wiring` only before their first co_await; keep it so,
      // or copy what is needed into a local first.
      auto nameLookup = [wiring](QString personId, QString chatId) -> QCoro::Task<std::optional<QString>> {
        // The repository can call this after the provider has been rebuilt or disposed, when
        // nothing may be read through `wiring` any more; the call then simply has no name.
        if (!wiring.mounted()) co_return std::nullopt;
        auto looking = callPeerName(wiring.read(localCacheProvider), wiring.read(peopleRepositoryProvider),
                                    std::move(personId), std::move(chatId));
        co_return co_await std::move(looking);
      };
      auto chatForPeer = [wiring](QString personId) -> QCoro::Task<Result<QString>> {
        // Unlike a missing name, a missing chat stops the operation, so this case is reported as a
        // failure.
        if (!wiring.mounted()) co_return Err{AppFailure::unknown(QStringLiteral("the call services were rebuilt"))};
        auto opening = wiring.read(chatRepositoryProvider)->getOrCreateDirectChat(personId);
        const Result<Chat> chat = co_await std::move(opening);
        co_return chat.map([](const Chat& c) { return c.id; });
      };
      // Everything watched in this argument list rebuilds the repository when it changes, and so
      // ends a running call. Add a dependency here only if that is wanted; otherwise read it in a
      // callback. The token is passed as a function, so the repository can ask for the current
      // one.
      auto repository = std::make_shared<ApiCallSignalingRepository>(
          ref.watch(apiClientProvider), watchOwnUserId(ref), ref.watch(foregroundSignalProvider),
          std::move(nameLookup), std::move(chatForPeer), ref.watch(realtimeFeedProvider), tokens->signedInChanges(),
          [tokens]() { return tokens->bearerToken(); });
      repository->setDirectChatCheck([wiring](QString chatId, QString personId) -> QCoro::Task<bool> {
        // A chat not cached yet is taken as it comes: the backend names it.
        if (!wiring.mounted()) co_return true;
        auto reading = firstOf(wiring.read(chatRepositoryProvider)->watchChat(chatId));
        const std::optional<Chat> chat = co_await std::move(reading);
        if (!chat) co_return true;
        // A group chat has no direct kind, so `direct` is null and the answer is false. A direct
        // chat with peer "u2" gives true for person "u2" and false for "u3".
        const auto* direct = chat->kind.as<DirectChatKind>();
        co_return direct && direct->peerId == personId;
      });
      // The direct chat check is set before attach() and recover(), so neither runs without it.
      // Recovery is spawned: the provider returns the repository without waiting for it.
      repository->attach();
      spawn(repository->recover());
      ref.onDispose([repository] { repository->dispose(); });
      return repository;
    }};

const Provider<std::shared_ptr<CallHistoryRepository>> callHistoryRepositoryProvider{
    QStringLiteral("callHistoryRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<CallHistoryRepository> {
      // Only the api repository has a call log, so a failed cast means calls are off. As the
      // signalling is watched, its rebuild also makes a new history over the new log.
      auto signaling = std::dynamic_pointer_cast<ApiCallSignalingRepository>(ref.watch(callSignalingRepositoryProvider));
      if (!signaling) return std::make_shared<NoCallHistoryRepository>();
      auto history = std::make_shared<LocalCallHistoryRepository>(signaling->callLog(), signaling->sessionResets());
      ref.onDispose([history] { history->dispose(); });
      return history;
    }};

const NotifierProvider<CallController> callControllerProvider{QStringLiteral("callControllerProvider")};

const Provider<bool> callsAvailableProvider{QStringLiteral("callsAvailableProvider"),
                                            [](Ref& ref) { return ref.watch(backendCapabilitiesProvider).calls; }};

const Provider<std::optional<bool>> systemCallsEnabledProvider{
    QStringLiteral("systemCallsEnabledProvider"), [](Ref& ref) -> std::optional<bool> {
      // The value is not used; the watch only makes this provider depend on whether calls are
      // offered.
      ref.watch(callsAvailableProvider);
      // The desktop never hands calls to the operating system's call screen.
      return false;
    }};

// The stream goes when nobody listens any more, but the repository behind it is not auto-disposed,
// so the entries are still there for the next listener.
const StreamProvider<QList<CallHistoryEntry>> callHistoryProvider{
    QStringLiteral("callHistoryProvider"),
    [](Ref& ref) { return ref.watch(callHistoryRepositoryProvider)->watchHistory(); }, {.autoDispose = true}};

const StreamProvider<int> missedCallCountProvider{
    QStringLiteral("missedCallCountProvider"),
    [](Ref& ref) { return ref.watch(callHistoryRepositoryProvider)->watchMissedCount(); }, {.autoDispose = true}};

const Provider<std::shared_ptr<CallHistoryActions>> callHistoryActionsProvider{
    QStringLiteral("callHistoryActionsProvider"),
    [](Ref& ref) { return std::make_shared<CallHistoryActions>(ref.watch(callHistoryRepositoryProvider)); },
    {.autoDispose = true}};

}  // namespace talvio

namespace talvio {

const Provider<std::shared_ptr<CallSystemBridge>> callSystemBridgeProvider{
    QStringLiteral("callSystemBridgeProvider"),
    [](Ref&) -> std::shared_ptr<CallSystemBridge> { return std::make_shared<NoCallSystemBridge>(); }};

CallSystemState CallSystemSync::build(Ref& ref) {
  auto bridge = ref.watch(callSystemBridgeProvider);
  const std::optional<bool> enabled = ref.watch(systemCallsEnabledProvider);
  // The first test asks whether an answer exists, not whether it is true: an optional holding
  // false passes. On the first build false differs from the empty enabled_, so the bridge is
  // configured; on a rebuild false equals false and the bridge is left alone.
  if (enabled && enabled != enabled_) {
    enabled_ = enabled;
    bridge->configure(*enabled, {}, false);
  }
  return CallSystemState{};
}

const NotifierProvider<CallSystemSync> callSystemSyncProvider{QStringLiteral("callSystemSyncProvider")};

}  // namespace talvio
