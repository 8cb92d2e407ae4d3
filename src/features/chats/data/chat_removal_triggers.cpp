/*
 * Decides when a chat has to be removed outside the list sync. A realtime removal event is taken
 * at its word and goes straight to chat removal. A reported 404 is first checked: the chat must be
 * known locally, and a fresh request must confirm that it is gone. Two pieces of state hold back
 * repeated requests, the set of checks in progress and the times at which chats were last found to
 * be there.
 */
#include "features/chats/data/chat_removal_triggers.h"

#include "shared/store/daos/chats_dao.h"
#include "shared/store/daos/outbox_dao.h"
#include "shared/store/talvio_database.h"
#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/network/api_client.h"
#include "shared/realtime/realtime_feed.h"
#include "core/network/session_notices.h"
#include "shared/local_cache/local_cache.h"
#include "core/utils/clock.h"
#include "features/chats/data/api/api_chat_repository.h"
#include "features/chats/data/chat_removal.h"

namespace talvio {

namespace {
const QString kChatRemovalTriggersLog = QStringLiteral("talvio.chats");
constexpr int kChatRemovalTriggersLogLevel = 900;

QCoro::Task<bool> isKnownLocally(std::shared_ptr<LocalCache> cache, QString chatId) {
  auto opening = cache->database();
  const auto db = co_await std::move(opening);
  auto row = db->chatsDao().chat(chatId);
  // The cached row answers first. The outbox is asked next because a chat that vanished from the
  // list loses its row but keeps its queued messages, and those still need a confirmed removal.
  if (co_await std::move(row)) co_return true;
  auto unsent = db->outboxDao().clientIdsForChats(QSet<QString>{chatId});
  co_return !(co_await std::move(unsent)).isEmpty();
}

// Takes its arguments by value, so the removal and the id live on in the coroutine after the event
// callback has returned.
QCoro::Task<> removeOne(std::shared_ptr<ChatRemoval> removal, QString chatId) {
  auto task = removal->removeChats(QSet<QString>{chatId});
  co_await std::move(task);
}
}  // namespace

std::shared_ptr<ChatRemovalTriggers> ChatRemovalTriggers::create(Check check, std::shared_ptr<ChatsGone> chatsGone,
                                                                 IsCached isCached, std::shared_ptr<RealtimeFeed> feed,
                                                                 std::shared_ptr<ChatRemoval> removal, Clock* clock) {
  std::shared_ptr<ChatRemovalTriggers> triggers(new ChatRemovalTriggers(
      std::move(check), std::move(isCached), std::move(removal), clock ? *clock : Clock::current()));
  // The object owns its subscriptions, so a strong pointer in their callbacks would form a cycle
  // and keep it from being destroyed.
  std::weak_ptr<ChatRemovalTriggers> weak = triggers;
  if (feed) {
    triggers->subscriptions_.push_back(feed->events().listen([weak](const RealtimeEvent& event) {
      const auto* removed = event.get<ChatRemovedEvent>();
      auto self = weak.lock();
      if (removed && self) spawn(removeOne(self->removal_, removed->chatId));
    }));
  }
  if (chatsGone) {
    triggers->subscriptions_.push_back(chatsGone->reported().listen([weak](const QString& chatId) {
      if (auto self = weak.lock()) spawn(self->onNotFound(chatId));
    }));
  }
  return triggers;
}

ChatRemovalTriggers::ChatRemovalTriggers(Check check, IsCached isCached, std::shared_ptr<ChatRemoval> removal,
                                         Clock& clock)
    : check_(std::move(check)), isCached_(std::move(isCached)), removal_(std::move(removal)), clock_(clock) {}

ChatRemovalTriggers::~ChatRemovalTriggers() { dispose(); }

void ChatRemovalTriggers::dispose() {
  // Stops new reports. A check that is already running holds its own reference and finishes; a
  // second call finds an empty list.
  for (auto& subscription : subscriptions_) subscription.cancel();
  subscriptions_.clear();
}

QCoro::Task<> ChatRemovalTriggers::onNotFound(QString chatId) {
  auto self = shared_from_this();
  const QDateTime now = clock_.now();
  // A chat found there at 12:00:00 is not asked about again at 12:00:59, but is at 12:01:00, when
  // 60000 ms is no longer below the limit.
  if (const auto it = thereAt_.constFind(chatId);
      it != thereAt_.constEnd() && it->msecsTo(now) < std::chrono::milliseconds(quietPeriod).count()) {
    co_return;
  }
  if (checking_.contains(chatId)) co_return;
  // Marked before the first wait, so further reports for the same chat return above instead of
  // starting a second request.
  checking_.insert(chatId);
  try {
    auto cached = isCached_(chatId);
    if (co_await std::move(cached)) {
      auto asking = check_(chatId);
      switch (co_await std::move(asking)) {
        case ChatCheck::there:
          thereAt_.insert(chatId, clock_.now());
          break;
        case ChatCheck::gone: {
          thereAt_.remove(chatId);
          auto removal = removal_->removeChats(QSet<QString>{chatId});
          co_await std::move(removal);
          break;
        }
        // Nothing is recorded, so the next report may check again at once.
        case ChatCheck::unknown:
          break;
      }
    }
  } catch (...) {
    developerLog(kChatRemovalTriggersLog, kChatRemovalTriggersLogLevel, QStringLiteral("could not check a chat: ") + errorTypeName(std::current_exception()));
  }
  // Placed after the catch so that a failed check clears the mark too; otherwise this chat would
  // never be checked again.
  checking_.remove(chatId);
}

ChatRemovalTriggers::Check chatCheckOver(std::shared_ptr<ApiClient> api) {
  // The captured client lives in the function object, not in the coroutine, so that object must
  // outlive a running check. onNotFound ensures this by holding itself.
  return [api](QString chatId) -> QCoro::Task<ChatCheck> {
    ApiRecover<bool> recover = [](const ApiError& error) -> std::optional<Result<bool>> {
      // Turns a 404 into a successful false. Other errors stay errors, so a 500 ends as unknown
      // and removes nothing.
      if (error.status == 404) return Result<bool>(Ok<bool>{false});
      return std::nullopt;
    };
    auto request = api->get(
        ApiChatRepository::detailPath(chatId), [](const ApiResponse&) { return true; }, GetOptions{},
        std::move(recover));
    const Result<bool> result = co_await std::move(request);
    if (const auto* ok = result.ok()) co_return ok->value ? ChatCheck::there : ChatCheck::gone;
    co_return ChatCheck::unknown;
  };
}

ChatRemovalTriggers::IsCached knownLocallyIn(std::shared_ptr<LocalCache> cache) {
  return [cache](QString chatId) { return isKnownLocally(cache, std::move(chatId)); };
}

}  // namespace talvio
