#pragma once

#include "core/domain/result.h"
#include "core/utils/reactive/stream.h"
#include "features/chats/domain/chat.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace talvio {

// The app's one interface to chats: the list, one chat, and the per-chat commands.
class ChatRepository {
 public:
  virtual ~ChatRepository() = default;

  // The whole list, pinned chats first, then the latest activity first.
  virtual Stream<QList<Chat>> watchChats() = 0;
  // The same list for a screen that shows its top first: a repository may
  // deliver the top chats (incomplete) before the whole list.
  virtual Stream<ChatListRead> watchChatsFromTop() {
    return watchChats().map([](const QList<Chat>& chats) { return ChatListRead{chats, true}; });
  }
  // That chat, or none while it is not in the list; changes only.
  virtual Stream<std::optional<Chat>> watchChat(QString chatId) = 0;
  virtual QCoro::Task<Result<void>> markRead(QString chatId) = 0;
  virtual QCoro::Task<Result<void>> markUnread(QString chatId) = 0;
  virtual QCoro::Task<Result<void>> mute(QString chatId, QDateTime until) = 0;
  virtual QCoro::Task<Result<void>> unmute(QString chatId) = 0;
  virtual QCoro::Task<Result<void>> pin(QString chatId) = 0;
  virtual QCoro::Task<Result<void>> unpin(QString chatId) = 0;
  virtual QCoro::Task<Result<Chat>> getOrCreateDirectChat(QString userId) = 0;
  virtual void dispose() {}
};

}  // namespace talvio
