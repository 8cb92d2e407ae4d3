/*
 * Serves chats from the local store and creates direct chats through the backend. Watching opens
 * the database first and then forwards the store's own stream, and a single chat is picked out of
 * that list. Creating a direct chat posts the user id, merges the answer with a stored chat if
 * there is one, writes the result back and returns it. Store failures during creation are
 * swallowed, so just a failed request or an unusable answer makes it fail.
 */
#include "features/chats/data/store_chat_repository.h"

#include "core/db/daos/chats_dao.h"
#include "core/network/api_client.h"
#include "core/sync/local_cache.h"
#include "core/diagnostics/uncaught_errors.h"
#include "features/chats/data/chat_mapping.h"

#include <nlohmann/json.hpp>

namespace talvio {

StoreChatRepository::StoreChatRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<LocalCache> cache)
    : api_(std::move(api)), cache_(std::move(cache)) {}

Stream<QList<Chat>> StoreChatRepository::watchChats() {
  auto cache = cache_;
  return Stream<QList<Chat>>([cache](Listener<QList<Chat>> out) -> Subscription {
    auto inner = std::make_shared<Subscription>();
    // Shared by the coroutine and the returned subscription: a listener that cancels while the
    // database is still opening sets it to false, and the store is then never subscribed to.
    auto alive = std::make_shared<bool>(true);
    // The values are passed as parameters rather than captured, because the lambda is gone after
    // this statement while its coroutine may still be waiting.
    spawn([](std::shared_ptr<LocalCache> cache, Listener<QList<Chat>> out, std::shared_ptr<Subscription> inner,
             std::shared_ptr<bool> alive) -> QCoro::Task<> {
      auto opening = cache->database();
      const auto db = co_await std::move(opening);
      if (!*alive) co_return;
      *inner = db->chatsDao().watchChats().listen(std::move(out));
    }(cache, std::move(out), inner, alive));
    return Subscription([inner, alive] {
      *alive = false;
      inner->cancel();
    });
  });
}

Stream<std::optional<Chat>> StoreChatRepository::watchChat(QString chatId) {
  // Every list change runs this search. distinct() holds back equal results, so a change to
  // another chat is not passed on, and a chat that leaves the list gives none.
  return watchChats()
      .map([chatId](const QList<Chat>& chats) -> std::optional<Chat> {
        for (const Chat& chat : chats) {
          if (chat.id == chatId) return chat;
        }
        return std::nullopt;
      })
      .distinct();
}

// Answers without touching the network or the store.
QCoro::Task<Result<void>> StoreChatRepository::notOffered() {
  co_return Err{AppFailure::unknown(QStringLiteral("chat commands are not offered by this repository"))};
}

QCoro::Task<Result<void>> StoreChatRepository::markRead(QString) { return notOffered(); }
QCoro::Task<Result<void>> StoreChatRepository::markUnread(QString) { return notOffered(); }
QCoro::Task<Result<void>> StoreChatRepository::mute(QString, QDateTime) { return notOffered(); }
QCoro::Task<Result<void>> StoreChatRepository::unmute(QString) { return notOffered(); }
QCoro::Task<Result<void>> StoreChatRepository::pin(QString) { return notOffered(); }
QCoro::Task<Result<void>> StoreChatRepository::unpin(QString) { return notOffered(); }

QCoro::Task<Result<Chat>> StoreChatRepository::getOrCreateDirectChat(QString userId) {
  // Nobody to chat with: never sent.
  if (userId.isEmpty()) co_return Err{AppFailure::notFound()};
  PostOptions options;
  // For the user u1 the body is {"userId": "u1"}.
  options.body = nlohmann::json{{"userId", userId.toStdString()}};
  auto read = [](const ApiResponse& response) { return ChatDetailDto::fromJson(response.body()); };
  auto request = api_->post(ChatApiPaths::privateChat, std::move(read), std::move(options));
  const Result<ChatDetailDto> detail = co_await std::move(request);
  if (const Err* err = detail.err()) co_return *err;

  // Read so that an existing chat keeps its counters, pin and mute when the answer is merged in.
  std::optional<Chat> cached;
  try {
    auto opening = cache_->database();
    const auto db = co_await std::move(opening);
    auto reading = db->chatsDao().chat(detail.ok()->value.id);
    cached = co_await std::move(reading);
  } catch (...) {
    // Not stored yet, or the store is unreadable: the detail alone makes the chat.
  }
  // The user id picks the other person among the members; without it the first member would be
  // taken, who may be the current user.
  const std::optional<Chat> chat = chatFromDetail(detail.ok()->value, cached, userId);
  if (!chat) co_return Err{AppFailure::unknown(QStringLiteral("no peer"))};
  // Separate from the read above, so a failed read does not prevent the write.
  try {
    auto opening = cache_->database();
    const auto db = co_await std::move(opening);
    auto writing = db->chatsDao().upsertChat(*chat);
    co_await std::move(writing);
  } catch (...) {
    // The chat exists on the backend; the list brings it to the store later.
  }
  co_return Ok{*chat};
}

}  // namespace talvio
