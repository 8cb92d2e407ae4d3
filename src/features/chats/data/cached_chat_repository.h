#pragma once

#include "features/chats/data/api/api_chat_repository.h"
#include "features/chats/domain/chat_repository.h"

#include <QHash>

#include <chrono>
#include <functional>
#include <memory>

namespace talvio {

class ChatRemoval;
class Clock;
class LocalCache;
class OnlineSignal;
template <typename T>
class RemoteMirror;

// The chat repository the app uses: every watch is answered from the local
// store, which a mirror of the remote list keeps in step while somebody
// watches and the backend is reachable. Commands change the stored chat first
// and put it back when the backend refuses.
class CachedChatRepository final : public ChatRepository, public std::enable_shared_from_this<CachedChatRepository> {
 public:
  // With an ApiChatRepository as `remote`, the mirror reads its polls with
  // their completeness and its failures; any other remote's lists count as complete.
  static std::shared_ptr<CachedChatRepository> create(std::shared_ptr<ChatRepository> remote,
                                                      std::shared_ptr<LocalCache> cache,
                                                      std::shared_ptr<const OnlineSignal> online,
                                                      std::shared_ptr<ChatRemoval> removal, Clock* clock = nullptr);
  ~CachedChatRepository() override;

  Stream<QList<Chat>> watchChats() override;
  // The stored list's first page before its whole (a restart's list paints
  // before every chat is read).
  Stream<ChatListRead> watchChatsFromTop() override;
  Stream<std::optional<Chat>> watchChat(QString chatId) override;
  QCoro::Task<Result<void>> markRead(QString chatId) override;
  QCoro::Task<Result<void>> markUnread(QString chatId) override;
  QCoro::Task<Result<void>> mute(QString chatId, QDateTime until) override;
  QCoro::Task<Result<void>> unmute(QString chatId) override;
  QCoro::Task<Result<void>> pin(QString chatId) override;
  QCoro::Task<Result<void>> unpin(QString chatId) override;
  QCoro::Task<Result<Chat>> getOrCreateDirectChat(QString userId) override;
  void dispose() override;

  // Writes one list into the store (the mirror's step). Chats missing from a
  // complete list go to chat removal, except those stored after the list was asked for.
  QCoro::Task<> applyRemote(ChatListSnapshot snapshot);
  // A chat row this app wrote now: no list asked for before this moment removes it.
  void noteLocalWrite(const QString& chatId);

 private:
  CachedChatRepository(std::shared_ptr<ChatRepository> remote, std::shared_ptr<LocalCache> cache,
                       std::shared_ptr<ChatRemoval> removal, Clock& clock);
  QCoro::Task<Result<void>> optimistic(QString chatId, std::function<Chat(const Chat&)> change,
                                       std::function<QCoro::Task<Result<void>>()> call);

  std::shared_ptr<ChatRepository> remote_;
  std::shared_ptr<LocalCache> cache_;
  std::shared_ptr<ChatRemoval> removal_;
  Clock& clock_;
  std::shared_ptr<RemoteMirror<ChatListSnapshot>> mirror_;
  QHash<QString, std::chrono::nanoseconds> localWrites_;
};

}  // namespace talvio
