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

// The app's one interface to chats: the list, one chat and the per-chat commands.
class ChatRepository {
 public:
  virtual ~ChatRepository() = default;

  virtual Stream<QList<Chat>> watchChats() = 0;
  // None while the chat is not in the list.
  virtual Stream<std::optional<Chat>> watchChat(QString chatId) = 0;
  virtual QCoro::Task<Result<void>> markRead(QString chatId) = 0;
  virtual QCoro::Task<Result<void>> markUnread(QString chatId) = 0;
  virtual QCoro::Task<Result<void>> mute(QString chatId, QDateTime until) = 0;
  virtual QCoro::Task<Result<void>> unmute(QString chatId) = 0;
  virtual QCoro::Task<Result<void>> pin(QString chatId) = 0;
  virtual QCoro::Task<Result<void>> unpin(QString chatId) = 0;
  // The direct chat with the user, made when there is none.
  virtual QCoro::Task<Result<Chat>> getOrCreateDirectChat(QString userId) = 0;
};

}  // namespace talvio
