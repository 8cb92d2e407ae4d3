#pragma once

#include "features/chats/domain/chat_repository.h"

#include <memory>

namespace talvio {

class ApiClient;
class LocalCache;

struct ChatApiPaths {
  inline static const QString privateChat = QStringLiteral("/api/v1/mobile/chats/private");
};

// The chats the local store holds, and direct chats made on the backend and
// stored at once. The list itself is not polled here and the per-chat
// commands are not offered: they answer an unknown failure.
class StoreChatRepository final : public ChatRepository {
 public:
  StoreChatRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<LocalCache> cache);

  Stream<QList<Chat>> watchChats() override;
  Stream<std::optional<Chat>> watchChat(QString chatId) override;
  QCoro::Task<Result<void>> markRead(QString chatId) override;
  QCoro::Task<Result<void>> markUnread(QString chatId) override;
  QCoro::Task<Result<void>> mute(QString chatId, QDateTime until) override;
  QCoro::Task<Result<void>> unmute(QString chatId) override;
  QCoro::Task<Result<void>> pin(QString chatId) override;
  QCoro::Task<Result<void>> unpin(QString chatId) override;
  QCoro::Task<Result<Chat>> getOrCreateDirectChat(QString userId) override;

 private:
  static QCoro::Task<Result<void>> notOffered();

  std::shared_ptr<ApiClient> api_;
  std::shared_ptr<LocalCache> cache_;
};

}  // namespace talvio
