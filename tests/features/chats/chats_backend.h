/*
 * Builds the chat repositories for tests on top of the account test backend. SetUp opens the
 * database and the cache; a test then calls makeApi, with a realtime feed if it needs one, and
 * makeCached, which makes the API repository itself when there is none. Chat removal reports
 * through hooks that append to `released` and `told`, so a test can check what was cleaned up and
 * in which order. TearDown disposes the repositories before it closes the database they use.
 */
#pragma once

#include "shared/store/daos/chats_dao.h"
#include "shared/store/daos/messages_dao.h"
#include "shared/store/daos/outbox_dao.h"
#include "shared/store/database_opener.h"
#include "shared/store/talvio_database.h"
#include "core/network/online_signal.h"
#include "shared/local_cache/local_cache.h"
#include "core/utils/reactive/value_stream.h"
#include "features/account_backend.h"
#include "features/chats/data/api/api_chat_repository.h"
#include "features/chats/data/cached_chat_repository.h"
#include "features/chats/data/chat_removal.h"
#include "support/event_loop.h"
#include "support/in_memory_secure_store.h"

#include <QTemporaryDir>

#include <memory>

namespace talvio::chatstest {

class TestOnline final : public OnlineSignal {
 public:
  bool isOnline() const override { return value.value(); }
  Stream<bool> watch() const override { return value.watch(); }
  // Starts online; a test sets it to false to cut the repository off and to true to bring it back.
  ValueStream<bool> value{true};
};

// The API client over the dev backend (fake clock) with a real encrypted store
// in a temporary folder: the chat repositories as the app builds them.
class ChatsBackendTest : public accounttest::AccountBackendTest {
 protected:
  void SetUp() override {
    AccountBackendTest::SetUp();
    db = wait(openTalvioDatabase(dir.path(), dbKeys));
    auto database = SharedResult<std::shared_ptr<TalvioDatabase>>::ready(db);
    cache = std::make_shared<LocalCache>(
        database,
        []() -> QCoro::Task<std::optional<PersonRef>> {
          co_return PersonRef{QStringLiteral("user-demo"), QStringLiteral("Alex Morgan")};
        },
        clock);
    // Notes whether the message was still in the outbox when its files were released: "c-1:queued"
    // if so, plain "c-3" if not. The lookup covers only the chat in stagedChat, so a test must set
    // that first.
    hooks.releaseStaged = [this](QString clientId) -> QCoro::Task<> {
      // Files go first: the outbox row that names them is still there.
      auto left = db->outboxDao().clientIdsForChats(QSet<QString>{stagedChat});
      const QStringList stillQueued = co_await std::move(left);
      released.append(clientId + (stillQueued.contains(clientId) ? QStringLiteral(":queued") : QString()));
    };
    hooks.listeners = {
        [this](const QSet<QString>& ids) { told.append(QStringLiteral("messages:") + ids.values().join(',')); },
        [this](const QSet<QString>& ids) { told.append(QStringLiteral("groups:") + ids.values().join(',')); }};
  }

  void TearDown() override {
    // The cached repository is built on the remote one, so it is disposed first.
    if (cached) cached->dispose();
    if (remote) remote->dispose();
    cached.reset();
    remote.reset();
    // Gives work that is still queued 20 ms to finish before the database closes.
    processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    if (db) wait(db->close());
  }

  std::shared_ptr<ApiChatRepository> makeApi(std::shared_ptr<RealtimeFeed> feed = {}) {
    ApiChatRepository::Dependencies deps;
    deps.api = api;
    deps.monitor = monitor;
    deps.foreground = foreground;
    deps.feed = std::move(feed);
    // A plain pointer to the fixture's clock, so the repository must not be used after the fixture
    // is gone.
    deps.clock = &clock;
    // The callbacks capture their own shared pointers, which keep the database and the cache alive
    // as long as the repository holds them.
    auto database = db;
    deps.cachedChat = [database](QString id) { return database->chatsDao().chat(id); };
    deps.newestSeq = [database](QString id) { return database->messagesDao().newestSeq(id); };
    deps.viewer = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("user-demo"); };
    auto local = cache;
    deps.rememberPeople = [local](QList<Person> people) { return local->rememberPeople(std::move(people)); };
    remote = ApiChatRepository::create(std::move(deps));
    return remote;
  }

  std::shared_ptr<CachedChatRepository> makeCached() {
    // An existing API repository is reused. To have a realtime feed, call makeApi with it before
    // this.
    if (!remote) makeApi();
    removal = std::make_shared<ChatRemoval>(cache, hooks);
    cached = CachedChatRepository::create(remote, cache, online, removal, &clock);
    return cached;
  }

  QStringList storedIds() {
    QStringList ids;
    // Keeps the order the database gives, on which tests that compare positions rely.
    for (const Chat& chat : wait(db->chatsDao().chats())) ids.append(chat.id);
    return ids;
  }

  // Waits up to ten seconds of real time, not of the fake clock, and returns false on a timeout.
  bool until(const std::function<bool()>& done) { return processEventsUntil(done, std::chrono::seconds(10)); }

  // Queues an unsent text message in a chat.
  void queueUnsent(const QString& chatId, const QString& clientId) {
    const OutgoingMessage message{
        chatId, clientId, MessageContent(TextContent{QStringLiteral("draft")}), std::nullopt, {}};
    wait(db->outboxDao().enqueue(message, clock.now()));
  }

  static Chat directChat(const QString& id, const QString& peerId) {
    Chat chat;
    chat.id = id;
    chat.kind = DirectChatKind{peerId, QStringLiteral("Someone"), std::nullopt};
    // A fixed time, so chats made here tie on it unless a test sets another.
    chat.updatedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);
    return chat;
  }

  QTemporaryDir dir;
  std::shared_ptr<InMemorySecureStore> dbKeys = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<TalvioDatabase> db;
  std::shared_ptr<LocalCache> cache;
  std::shared_ptr<TestOnline> online = std::make_shared<TestOnline>();
  ChatRemovalHooks hooks;
  std::shared_ptr<ChatRemoval> removal;
  std::shared_ptr<ApiChatRepository> remote;
  std::shared_ptr<CachedChatRepository> cached;
  QString stagedChat;
  QStringList released;
  QStringList told;
};

}  // namespace talvio::chatstest
