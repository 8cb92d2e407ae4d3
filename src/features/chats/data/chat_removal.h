#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace talvio {

class LocalCache;

// What chat removal tells the services outside the store. Empty hooks are skipped.
struct ChatRemovalHooks {
  // Attachment ids of the removed messages.
  std::function<void(const QSet<QString>&)> evictMedia;
  std::function<void(const QSet<QString>&)> forgetUrls;
  // Deletes the staged files of one unsent message (by client id).
  std::function<QCoro::Task<>(QString)> releaseStaged;
  // Told of every removal, in order, whether or not the deletion succeeded.
  QList<std::function<void(const QSet<QString>&)>> listeners;
};

// Deletes every local trace of chats that are gone for this user.
class ChatRemoval {
 public:
  ChatRemoval(std::shared_ptr<LocalCache> cache, ChatRemovalHooks hooks);

  // The backend said the chats are gone (a 404 confirmed, or "chat.removed"):
  // their unsent messages and staged files go as well. Never fails.
  QCoro::Task<> removeChats(QSet<QString> ids);
  // The chats left the backend's list: everything goes but the unsent messages
  // and their staged files, which only a confirmed removal may delete.
  QCoro::Task<> removeVanished(QSet<QString> ids);

 private:
  QCoro::Task<> remove(QSet<QString> ids, bool confirmed);

  std::shared_ptr<LocalCache> cache_;
  ChatRemovalHooks hooks_;
};

}  // namespace talvio
