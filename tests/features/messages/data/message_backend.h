/*
 * Builds the stack each backend test runs on and gives tests the handles to steer it. Writes go
 * from the cached repository through the outbox and its sender to the API repository and the
 * server, while the cache keeps rows in the database that tests read back directly. The store, the
 * session, the test doubles and the HTTP client are made once per test; build() makes the
 * repositories and sender over them, and can run again after teardownStack() to imitate a restart.
 * Settings that build() reads must be set before it runs.
 */
#pragma once

// A message stack over the dev backend and a real encrypted store: the API
// repository, the cached repository and the outbox sender, wired as the app
// wires them, with the connection state, the realtime feed and time in the
// test's hands.

#include "shared/store/daos/messages_dao.h"
#include "shared/store/daos/outbox_dao.h"
#include "shared/store/database_opener.h"
#include "shared/store/talvio_database.h"
#include "core/network/api_client.h"
#include "core/network/client_headers.h"
#include "core/network/connection_monitor.h"
#include "core/network/device_describer.h"
#include "core/network/device_identity.h"
#include "core/network/foreground_signal.h"
#include "core/network/online_signal.h"
#include "shared/realtime/realtime_feed.h"
#include "core/network/session_notices.h"
#include "core/security/secure_random.h"
#include "shared/local_cache/local_cache.h"
#include "core/sync/shared_result.h"
#include "core/utils/reactive/stream_controller.h"
#include "core/utils/reactive/value_stream.h"
#include "core/utils/wait_for.h"
#include "features/auth/data/api_session_store.h"
#include "features/auth/data/auth_interceptor.h"
#include "features/messages/data/api/api_message_repository.h"
#include "features/messages/data/api/local_cache_message_context.h"
#include "features/messages/data/attachment_uploader.h"
#include "features/messages/data/cached_message_repository.h"
#include "features/messages/data/outbox.h"
#include "features/messages/data/outbox_sender.h"
#include "features/messages/data/thread_watermarks.h"
#include "support/dev_server.h"
#include "support/event_loop.h"
#include "support/in_memory_secure_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace talvio::messagestest {

inline const QString kMe = QStringLiteral("user-demo");
inline const QString kChat = QStringLiteral("chat-anna");

// status() and watch() read the same ValueStream, so a test that sets value changes both at once.
// This one feeds the API repository only.
class TestMonitor final : public ConnectionMonitor {
 public:
  ConnectionStatus status() const override { return value.value(); }
  Stream<ConnectionStatus> watch() const override { return value.watch(); }
  ValueStream<ConnectionStatus> value{ConnectionStatus::online};
};

// Separate from TestMonitor: the sender and the cached repository read this signal, the API
// repository the other. A test that goes offline has to set the one its subject reads, or both.
class TestOnline final : public OnlineSignal {
 public:
  bool isOnline() const override { return value.value(); }
  Stream<bool> watch() const override { return value.watch(); }
  ValueStream<bool> value{true};
};

// Realtime events handed in by the test.
class TestFeed final : public RealtimeFeed {
 public:
  Stream<RealtimeEvent> events() const override { return eventsOut.stream(); }
  Stream<std::monostate> reconnected() const override { return reconnects.stream(); }
  Stream<RealtimeState> watchState() const override { return Stream<RealtimeState>::never(); }
  // Nothing is sent; the call is recorded in typed for the test to inspect and reported as
  // delivered.
  bool emitTyping(const QString& chatId, bool isTyping) override {
    typed.append({chatId, isTyping});
    return true;
  }
  StreamController<RealtimeEvent> eventsOut;
  StreamController<std::monostate> reconnects;
  QList<std::pair<QString, bool>> typed;
};

inline QCoro::Task<QString> testVersion() { co_return QStringLiteral("1.4.0"); }

class MessageBackendTest : public DevServerTest {
 protected:
  // The order matters: the base class comes first because the client and the sign-in use server(),
  // and the database has to be open before build() wraps it as a ready result.
  void SetUp() override {
    DevServerTest::SetUp();
    auto identities =
        std::make_shared<DeviceIdentityStore>(secure, std::make_shared<PluginDeviceDescriber>(QStringLiteral("linux")),
                                              secureRandom16, QStringLiteral("linux"));
    auto headers = std::make_shared<ClientHeaders>([identities] { return identities->read(); }, testVersion);
    // The client reports to this monitor and not to the member named monitor, so the outcome of
    // real requests does not alter the state a test has set.
    auto apiMonitor = std::make_shared<ApiConnectionMonitor>(Clock::current());
    client = std::make_shared<ApiClient>(server().baseUrl(), std::make_shared<ChatsGone>(), headers, apiMonitor,
                                         std::make_shared<SessionRevocations>(),
                                         std::make_shared<AuthInterceptor>(sessions));
    signIn();
    db = waitForTask(openTalvioDatabase(dir.path(), secure));
    build();
  }

  void signIn() {
    const QString token = server().createSession(kMe);
    // Goes into the same session store the client's AuthInterceptor was given, so resetServer()
    // can sign in again without building a new client.
    waitForTask(sessions->save(Session{kMe, "s1", token, "", QDateTime::currentDateTimeUtc()}));
  }

  // The backend back to its seed, with a new session.
  void resetServer() {
    server().reset();
    signIn();
  }

  // The stack is disposed before the database closes, because its parts reach the database through
  // the cache and could still be using it.
  void TearDown() override {
    teardownStack();
    if (db) waitForTask(db->close());
  }

  // The repositories and the sender, as a fresh start of the app builds them.
  void build() {
    auto database = SharedResult<std::shared_ptr<TalvioDatabase>>::ready(db);
    cache = std::make_shared<LocalCache>(
        database,
        [known = knowsMe]() -> QCoro::Task<std::optional<PersonRef>> {
          // The flag is copied when build() runs, so changing knowsMe later has no effect until
          // the next build, for instance through restart().
          if (!known) co_return std::nullopt;
          co_return PersonRef{kMe, QStringLiteral("Alex Morgan")};
        },
        Clock::current());
    ApiMessageRepository::Inputs inputs;
    inputs.client = client;
    inputs.monitor = monitor;
    inputs.context = std::make_shared<LocalCacheMessageContext>(cache);
    inputs.viewerLookup = []() -> QCoro::Task<std::optional<QString>> { co_return kMe; };
    inputs.foreground = std::make_shared<ValueForegroundSignal>(true);
    inputs.realtime = feed;
    inputs.watermarks = watermarks;
    api = ApiMessageRepository::create(std::move(inputs));
    outbox = std::make_shared<Outbox>(cache);
    OutboxSender::Inputs senderInputs;
    senderInputs.remote = api;
    senderInputs.outbox = outbox;
    senderInputs.online = online;
    senderInputs.sendTimeout = sendTimeout;
    // Called on each build, so a restarted stack gets what the factory returns then; without a
    // factory the sender keeps its default.
    if (makeUploader) senderInputs.uploader = makeUploader();
    sender = std::make_shared<OutboxSender>(std::move(senderInputs));
    CachedMessageRepository::Inputs cachedInputs;
    cachedInputs.remote = api;
    cachedInputs.cache = cache;
    cachedInputs.online = online;
    cachedInputs.outbox = outbox;
    cachedInputs.sender = sender;
    // A weak pointer keeps this callback from holding the API repository alive after
    // teardownStack() releases it. From then on it answers with an empty stream.
    std::weak_ptr<ApiMessageRepository> weak = api;
    cachedInputs.threadFailures = [weak](QString chatId) {
      auto a = weak.lock();
      return a ? a->threadFailures(chatId) : Stream<AppFailure>::empty();
    };
    cachedInputs.watermarks = watermarks;
    repository = std::make_shared<CachedMessageRepository>(std::move(cachedInputs));
  }

  // Disposes from the user of the others down to what they use: the cached repository holds the
  // sender, and both hold the API repository. The pointers are cleared, so a second call, as when
  // TearDown follows a restart, finds nothing to do.
  void teardownStack() {
    if (repository) waitForTask(repository->dispose());
    if (sender) waitForTask(sender->dispose());
    if (api) waitForTask(api->dispose());
    repository.reset();
    sender.reset();
    api.reset();
  }

  // A restart: the stack goes, the store stays.
  void restart() {
    teardownStack();
    // Watermarks are held by this object and not by the store, so a restart begins with fresh
    // ones. The feed, monitor and online signal are kept, along with whatever state the test gave
    // them.
    watermarks = std::make_shared<ThreadWatermarks>();
    build();
  }

  template <class T>
  T wait(QCoro::Task<T> task) {
    return waitForTask(std::move(task), std::chrono::milliseconds(20000));
  }

  // Reads the database directly, past the repository, so it shows what was really stored;
  // std::nullopt means there is no such row.
  std::optional<Message> row(const QString& clientId) { return wait(db->messagesDao().messageByClientId(clientId)); }
  QList<OutboxEntry> outboxHead() { return wait(db->outboxDao().pending()); }

  OutgoingMessage text(const QString& clientId, const QString& words, const QString& chatId = kChat) {
    return OutgoingMessage{chatId, clientId, TextContent{words}, std::nullopt, {}};
  }

  // Follows a stream until it ends, keeping what it gave.
  template <class T>
  QList<T> drain(Stream<T> stream, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    QList<T> values;
    bool done = false;
    // The listeners write to locals by reference, so the subscription is cancelled before the
    // function returns.
    Subscription subscription = stream.listen([&](const T& v) { values.append(v); }, {}, [&] { done = true; });
    processEventsUntil([&] { return done; }, limit);
    subscription.cancel();
    return values;
  }

  // Asks the server what it received for the chat, as a check that does not depend on local state.
  nlohmann::json sentIds(const QString& chatId = kChat) {
    return server().control("GET", QStringLiteral("/control/messages/sent?chatId=") + chatId);
  }

  // Members are initialised in the order they are declared, so secure has to stay above sessions,
  // which is built from it.
  std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<ApiSessionStore> sessions = std::make_shared<ApiSessionStore>(secure);
  std::shared_ptr<ApiClient> client;
  // Holds the database files and deletes them when destroyed. Declared before db, it is destroyed
  // after it.
  QTemporaryDir dir;
  std::shared_ptr<TalvioDatabase> db;
  std::shared_ptr<TestMonitor> monitor = std::make_shared<TestMonitor>();
  std::shared_ptr<TestOnline> online = std::make_shared<TestOnline>();
  std::shared_ptr<TestFeed> feed = std::make_shared<TestFeed>();
  std::shared_ptr<ThreadWatermarks> watermarks = std::make_shared<ThreadWatermarks>();
  std::chrono::milliseconds sendTimeout = OutboxSender::sendTimeout;
  bool knowsMe = true;
  // The outbox's attachment uploader of each build; none without it.
  std::function<std::shared_ptr<AttachmentUploader>()> makeUploader;
  std::shared_ptr<LocalCache> cache;
  std::shared_ptr<ApiMessageRepository> api;
  std::shared_ptr<Outbox> outbox;
  std::shared_ptr<OutboxSender> sender;
  std::shared_ptr<CachedMessageRepository> repository;
};

}  // namespace talvio::messagestest
