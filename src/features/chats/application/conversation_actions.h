#pragma once

#include "core/di/di.h"
#include "features/chats/domain/chat_repository.h"

#include <memory>

namespace talvio {

// The commands that start a conversation.
class ConversationActions {
 public:
  explicit ConversationActions(std::shared_ptr<ChatRepository> chats) : chats_(std::move(chats)) {}

  // The direct chat with the user, made when there is none; failures pass unchanged.
  QCoro::Task<Result<Chat>> openDirectChat(QString userId) { return chats_->getOrCreateDirectChat(std::move(userId)); }

 private:
  std::shared_ptr<ChatRepository> chats_;
};

extern const Provider<std::shared_ptr<ConversationActions>> conversationActionsProvider;

}  // namespace talvio
