#pragma once

#include "core/di/di.h"
#include "core/domain/result.h"
#include "features/chats/application/chat_list_state.h"
#include "features/chats/domain/chat_repository.h"
#include "features/people/domain/presence.h"

#include <QCoroTask>
#include <QHash>

#include <chrono>
#include <memory>
#include <optional>

namespace talvio {

// The chat list's search text as typed; it outlives the screens.
class ChatListQuery final : public Notifier<QString> {
 public:
  QString build(Ref&) override { return QString(); }
  void set(QString text) { setState(std::move(text)); }
  QString clear() {
    setState(QString());
    return QString();
  }
};

// The row commands that the list and other screens run on one chat.
class ChatListActions {
 public:
  explicit ChatListActions(std::shared_ptr<ChatRepository> repository) : repository_(std::move(repository)) {}

  // No duration: until turned back on; else until now plus the duration.
  QCoro::Task<Result<void>> mute(QString chatId, std::optional<std::chrono::milliseconds> duration = std::nullopt);
  QCoro::Task<Result<void>> unmute(QString chatId);
  QCoro::Task<Result<void>> setRead(QString chatId, bool read);
  QCoro::Task<Result<void>> setPinned(QString chatId, bool pinned);

 private:
  std::shared_ptr<ChatRepository> repository_;
};

extern const NotifierProvider<ChatListQuery> chatListQueryProvider;
// The list as the chat list screen reads it: its top first on a start.
extern const StreamProvider<ChatListRead> chatListReadProvider;
// Whole lists only (loading while only the top is read).
extern const Provider<AsyncValue<QList<Chat>>> chatListChatsProvider;
extern const Provider<ChatListPeers> chatListPeersProvider;
extern const StreamProvider<QHash<QString, Presence>> chatListPresenceProvider;
extern const Provider<ChatListState> chatListProvider;
extern const Provider<std::shared_ptr<ChatListActions>> chatListActionsProvider;
// The signed-in account's chats for the shell and notifications; one empty
// list while there is no session.
extern const StreamProvider<QList<Chat>> sessionChatsProvider;
// Every chat's unread count added up, muted ones included.
extern const Provider<int> totalUnreadProvider;

// The longest a mute-end timer is armed at once; a later end is checked again then.
inline constexpr std::chrono::hours kLongestMuteWait{24};

// The earliest mute end after `now` (mutedForever never counts), or none.
std::optional<QDateTime> nextMuteEnd(const QList<Chat>& chats, const QDateTime& now);

}  // namespace talvio
