#include "features/chats/application/chat_list_providers.h"

#include "core/router/app_gate_state.h"
#include "core/sync/load_failure.h"
#include "core/utils/clock.h"
#include "core/utils/json/iso_time.h"
#include "core/utils/search/search_folding.h"
#include "features/account/application/my_profile_provider.h"
#include "features/blocking/application/blocking_providers.h"
#include "features/chats/application/chat_providers.h"
#include "features/people/application/people_providers.h"

#include <algorithm>

namespace talvio {

QCoro::Task<Result<void>> ChatListActions::mute(QString chatId, std::optional<std::chrono::milliseconds> duration) {
  auto repository = repository_;
  const QDateTime until = duration ? Clock::current().now().toUTC().addMSecs(duration->count()) : mutedForever();
  auto task = repository->mute(chatId, until);
  co_return co_await std::move(task);
}

QCoro::Task<Result<void>> ChatListActions::unmute(QString chatId) {
  auto repository = repository_;
  auto task = repository->unmute(chatId);
  co_return co_await std::move(task);
}

QCoro::Task<Result<void>> ChatListActions::setRead(QString chatId, bool read) {
  auto repository = repository_;
  auto task = read ? repository->markRead(chatId) : repository->markUnread(chatId);
  co_return co_await std::move(task);
}

QCoro::Task<Result<void>> ChatListActions::setPinned(QString chatId, bool pinned) {
  auto repository = repository_;
  auto task = pinned ? repository->pin(chatId) : repository->unpin(chatId);
  co_return co_await std::move(task);
}

std::optional<QDateTime> nextMuteEnd(const QList<Chat>& chats, const QDateTime& now) {
  std::optional<QDateTime> earliest;
  for (const Chat& chat : chats) {
    if (!chat.mutedUntil || sameInstant(*chat.mutedUntil, mutedForever())) continue;
    if (*chat.mutedUntil <= now) continue;
    if (!earliest || *chat.mutedUntil < *earliest) earliest = *chat.mutedUntil;
  }
  return earliest;
}

namespace {

// The own id, and whether the profile has answered at all.
struct OwnIdentity {
  std::optional<QString> id;
  bool settled = false;
  bool operator==(const OwnIdentity&) const = default;
};

// Rebuilds the list when the earliest mute ends, waiting at most a day at a time.
void refreshWhenAMuteEnds(Ref& ref, const QList<Chat>& chats, const QDateTime& now) {
  const std::optional<QDateTime> end = nextMuteEnd(chats, now);
  if (!end) return;
  const qint64 untilEnd = now.msecsTo(*end);
  const auto wait = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(untilEnd), kLongestMuteWait);
  Ref self = ref;
  auto timer = std::make_shared<std::unique_ptr<TimerHandle>>(Clock::current().startTimer(wait, [self] {
    if (self.mounted()) self.invalidateSelf();
  }));
  ref.onDispose([timer] { timer->reset(); });
}

}  // namespace

const NotifierProvider<ChatListQuery> chatListQueryProvider{QStringLiteral("chatListQueryProvider")};

const StreamProvider<ChatListRead> chatListReadProvider{
    QStringLiteral("chatListReadProvider"),
    [](Ref& ref) { return ref.watch(chatRepositoryProvider)->watchChatsFromTop(); },
    {.autoDispose = true, .retry = retryUnlessBackendFailed}};

const Provider<AsyncValue<QList<Chat>>> chatListChatsProvider{
    QStringLiteral("chatListChatsProvider"),
    [](Ref& ref) -> AsyncValue<QList<Chat>> {
      const AsyncValue<ChatListRead> read = ref.watch(chatListReadProvider);
      const ChatListRead* value = read.valueOrNull();
      if (value && value->complete) return read.whenData([](const ChatListRead& list) { return list.chats; });
      di::AsyncState state = read.state();
      state.data = nullptr;
      if (!state.error) state.loading = true;
      return AsyncValue<QList<Chat>>(std::move(state));
    },
    {.autoDispose = true}};

const Provider<ChatListPeers> chatListPeersProvider{QStringLiteral("chatListPeersProvider"),
                                                    [](Ref& ref) {
                                                      ChatListPeers peers;
                                                      const AsyncValue<QList<Chat>> chats =
                                                          ref.watch(chatListChatsProvider);
                                                      if (const auto* list = chats.valueOrNull()) {
                                                        for (const Chat& chat : *list) {
                                                          if (const auto* direct = chat.kind.as<DirectChatKind>())
                                                            peers.ids.insert(direct->peerId);
                                                        }
                                                      }
                                                      return peers;
                                                    },
                                                    {.autoDispose = true}};

const StreamProvider<QHash<QString, Presence>> chatListPresenceProvider{
    QStringLiteral("chatListPresenceProvider"),
    [](Ref& ref) {
      const ChatListPeers peers = ref.watch(chatListPeersProvider);
      if (peers.ids.isEmpty()) return Stream<QHash<QString, Presence>>::of({QHash<QString, Presence>{}});
      QStringList ids = peers.ids.values();
      ids.sort();
      return ref.watch(peopleRepositoryProvider)->watchPresence(ids);
    },
    {.autoDispose = true, .retry = noRetry}};

const Provider<ChatListState> chatListProvider{
    QStringLiteral("chatListProvider"),
    [](Ref& ref) -> ChatListState {
      const AsyncValue<ChatListRead> chats = ref.watch(chatListReadProvider);
      const AsyncValue<QHash<QString, Presence>> presenceValue = ref.watch(chatListPresenceProvider);
      const OwnIdentity me = ref.watch(myProfileProvider.select([](const AsyncValue<Person>& profile) {
        OwnIdentity identity;
        identity.settled = profile.hasValue() || profile.hasError();
        if (const Person* person = profile.valueOrNull()) identity.id = person->id;
        return identity;
      }));
      const QString query = ref.watch(chatListQueryProvider);
      const QSet<QString> blocked = ref.watch(blockedUserIdsProvider);

      const QHash<QString, Presence> presence =
          presenceValue.valueOrNull() ? *presenceValue.valueOrNull() : QHash<QString, Presence>{};
      const ChatListRead* read = chats.valueOrNull();
      if (!read) return LoadFailure::showsLoadFailure(chats) ? ChatListState(ChatListFailed{}) : ChatListState();
      const QList<Chat>* list = &read->chats;
      if (!me.settled) return ChatListState();

      const QDateTime now = Clock::current().now().toUTC();
      refreshWhenAMuteEnds(ref, *list, now);
      const QStringList terms = searchTerms(query);
      ChatListReady ready;
      ready.query = query.trimmed();
      ready.total = static_cast<int>(list->size());
      ready.complete = read->complete;
      ready.entries.reserve(list->size());
      for (const Chat& chat : *list) {
        if (!nameMatchesSearch(chatTitleOf(chat), terms)) continue;
        ready.entries.append(ChatListEntry::fromChat(chat, blocked, me.id, now, presence));
      }
      return ChatListState(std::move(ready));
    },
    {.autoDispose = true}};

const Provider<std::shared_ptr<ChatListActions>> chatListActionsProvider{
    QStringLiteral("chatListActionsProvider"),
    [](Ref& ref) { return std::make_shared<ChatListActions>(ref.watch(chatRepositoryProvider)); },
    {.autoDispose = true}};

const StreamProvider<QList<Chat>> sessionChatsProvider{
    QStringLiteral("sessionChatsProvider"),
    [](Ref& ref) -> Stream<QList<Chat>> {
      const bool hasSession = ref.watch(appGateProvider.select([](const AppGate& gate) {
        return gate.is<AppGateSignedIn>() || gate.is<AppGateAppLockSetup>() || gate.is<AppGateLocked>();
      }));
      if (!hasSession) return Stream<QList<Chat>>::of({QList<Chat>{}});
      return ref.watch(chatRepositoryProvider)->watchChats();
    },
    {.retry = retryUnlessBackendFailed}};

const Provider<int> totalUnreadProvider{QStringLiteral("totalUnreadProvider"), [](Ref& ref) {
                                          const AsyncValue<QList<Chat>> chats = ref.watch(sessionChatsProvider);
                                          qint64 total = 0;
                                          if (const auto* list = chats.valueOrNull()) {
                                            for (const Chat& chat : *list) total += chat.unreadCount;
                                          }
                                          return static_cast<int>(total);
                                        }};

}  // namespace talvio
