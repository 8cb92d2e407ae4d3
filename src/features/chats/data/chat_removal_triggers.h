#pragma once

#include "core/utils/reactive/subscription.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace talvio {

class ApiClient;
class ChatRemoval;
class ChatsGone;
class Clock;
class LocalCache;
class RealtimeFeed;

// What the backend says about one chat.
enum class ChatCheck { there, gone, unknown };

// Removes chats outside the list sync: on "chat.removed", and when a chat's
// endpoint answered 404 and a fresh look at its detail confirms it is gone.
class ChatRemovalTriggers : public std::enable_shared_from_this<ChatRemovalTriggers> {
 public:
  using Check = std::function<QCoro::Task<ChatCheck>(QString)>;
  using IsCached = std::function<QCoro::Task<bool>(QString)>;

  static constexpr std::chrono::seconds quietPeriod{60};

  // Subscribes at once. `feed` may be null; `clock` is Clock::current() when null.
  static std::shared_ptr<ChatRemovalTriggers> create(Check check, std::shared_ptr<ChatsGone> chatsGone,
                                                     IsCached isCached, std::shared_ptr<RealtimeFeed> feed,
                                                     std::shared_ptr<ChatRemoval> removal, Clock* clock = nullptr);
  ~ChatRemovalTriggers();

  QCoro::Task<> onNotFound(QString chatId);
  void dispose();

 private:
  ChatRemovalTriggers(Check check, IsCached isCached, std::shared_ptr<ChatRemoval> removal, Clock& clock);

  Check check_;
  IsCached isCached_;
  std::shared_ptr<ChatRemoval> removal_;
  Clock& clock_;
  std::vector<Subscription> subscriptions_;
  QSet<QString> checking_;
  QHash<QString, QDateTime> thereAt_;
};

// The check over the backend: GET the chat's detail; any answer is there, a
// 404 is gone, any other failure unknown. The 404 is answered here, so it
// does not report the chat as gone again.
ChatRemovalTriggers::Check chatCheckOver(std::shared_ptr<ApiClient> api);

// Known locally: a cached row, or unsent messages that still wait for the chat.
ChatRemovalTriggers::IsCached knownLocallyIn(std::shared_ptr<LocalCache> cache);

}  // namespace talvio
