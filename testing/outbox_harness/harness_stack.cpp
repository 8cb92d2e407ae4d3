/*
 * Builds a complete message client without a user interface, and the file-backed key store that
 * lets a later process carry on from an earlier one. The constructor sets up the session store,
 * headers and API client, and a session must be saved before calls that need one. openStore then
 * opens the database, and build wires the cache, outbox, sender and repositories on top of it, so
 * it has to come after openStore. One outbox, one cache and one watermarks object are shared
 * between those parts. teardown undoes the wiring from the top down and closes the database last.
 */
#include "harness_stack.h"

#include "shared/store/daos/messages_dao.h"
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
#include "core/utils/clock.h"
#include "core/utils/reactive/value_stream.h"
#include "core/utils/wait_for.h"
#include "features/auth/data/api_session_store.h"
#include "features/auth/data/auth_interceptor.h"
#include "features/messages/data/api/api_message_repository.h"
#include "features/messages/data/api/local_cache_message_context.h"
#include "features/messages/data/cached_message_repository.h"
#include "features/messages/data/outbox.h"
#include "features/messages/data/outbox_sender.h"
#include "features/messages/data/thread_watermarks.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <stdexcept>

namespace talvio::harness {

namespace {

// Every blocking wait in the stack is given this limit, so one stalled call cannot be waited on
// without end.
constexpr std::chrono::milliseconds kCallLimit{30000};

// The harness runs against a backend it started: always reachable.
class OnlineMonitor final : public ConnectionMonitor {
 public:
  ConnectionStatus status() const override { return value.value(); }
  Stream<ConnectionStatus> watch() const override { return value.watch(); }
  ValueStream<ConnectionStatus> value{ConnectionStatus::online};
};

// isOnline answers with a constant and does not read `value`. Setting `value` would reach the
// watchers only, and the two answers would then disagree.
class AlwaysOnline final : public OnlineSignal {
 public:
  bool isOnline() const override { return true; }
  Stream<bool> watch() const override { return value.watch(); }
  ValueStream<bool> value{true};
};

QCoro::Task<QString> harnessVersion() { co_return QStringLiteral("1.4.0"); }

}  // namespace

// ---- file secure store -------------------------------------------------------------------

FileSecureStore::FileSecureStore(QString path) : path_(std::move(path)) {
  QFile file(path_);
  // A file that cannot be opened, as on the first run, leaves the map empty. Text that is not a
  // JSON object gives the same result, because Qt then returns an empty object.
  if (!file.open(QIODevice::ReadOnly)) return;
  const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
  for (auto it = object.begin(); it != object.end(); ++it) values_.insert(it.key(), it.value().toString());
}

// The whole map is written each time. QSaveFile writes to a temporary file and replaces the old
// one in commit, so a process killed halfway leaves the previous file whole. The crash mode
// depends on this, since the keys must outlive each kill.
void FileSecureStore::save() const {
  QJsonObject object;
  for (auto it = values_.begin(); it != values_.end(); ++it) object.insert(it.key(), it.value());
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the harness key file");
  file.write(QJsonDocument(object).toJson());
  if (!file.commit()) throw std::runtime_error("cannot write the harness key file");
}

// An absent key gives nullopt, which keeps it distinct from a key stored with an empty value.
QCoro::Task<std::optional<QString>> FileSecureStore::read(QString key) {
  co_return values_.contains(key) ? std::optional<QString>(values_.value(key)) : std::nullopt;
}

QCoro::Task<> FileSecureStore::write(QString key, QString value) {
  // The map changes before the file does. If save throws, this object already holds the new value
  // while the file still has the old one. Two live stores on one file would overwrite each other's
  // entries, as each writes its own full map.
  values_.insert(key, value);
  save();
  co_return;
}

QCoro::Task<> FileSecureStore::remove(QString key) {
  values_.remove(key);
  save();
  co_return;
}

QCoro::Task<bool> FileSecureStore::containsKey(QString key) { co_return values_.contains(key); }

// ---- stack ----------------------------------------------------------------------------------

Stack::Stack(QString url, std::shared_ptr<SecureStore> store)
    : baseUrl(std::move(url)),
      secure(std::move(store)),
      sessions(std::make_shared<ApiSessionStore>(secure)),
      watermarks(std::make_shared<ThreadWatermarks>()) {
  // The identity store is a local here, and the lambda passed to the headers below holds a
  // reference to it, which keeps it alive as long as the headers keep the lambda.
  auto identities =
      std::make_shared<DeviceIdentityStore>(secure, std::make_shared<PluginDeviceDescriber>(QStringLiteral("linux")),
                                            secureRandom16, QStringLiteral("linux"));
  headers = std::make_shared<ClientHeaders>([identities] { return identities->read(); }, harnessVersion);
  client = std::make_shared<ApiClient>(
      baseUrl, std::make_shared<ChatsGone>(), headers, std::make_shared<ApiConnectionMonitor>(Clock::current()),
      std::make_shared<SessionRevocations>(), std::make_shared<AuthInterceptor>(sessions));
}

// teardown can run twice: the first call resets the pointers, and the second finds them null.
Stack::~Stack() { teardown(); }

bool Stack::ensureSession() {
  // A session found in the store ends the method here, so a restarted client does not sign in
  // again.
  if (waitForTask(sessions->read(), kCallLimit)) return true;
  PostOptions options;
  // There is no session yet at this point, so the request is sent without one.
  options.auth = ApiAuth::none;
  options.body = nlohmann::json{{"phoneNumber", "+85512345678"}, {"password", "talvio-demo"}, {"rememberMe", true}};
  auto signingIn = client->post(
      QStringLiteral("/api/auth/sign-in/phone-number"),
      [](const ApiResponse& response) {
        // The pair holds the token first and the user id second; the Session built below takes
        // them in the other order.
        return std::pair<QString, QString>(
            QString::fromStdString(response.body().at("token").get<std::string>()),
            QString::fromStdString(response.body().at("user").at("id").get<std::string>()));
      },
      options);
  const auto answer = waitForTask(std::move(signingIn), kCallLimit);
  const auto* ok = answer.ok();
  if (!ok) return false;
  // The expiry is set here to 30 days from now and does not come from the backend's answer.
  waitForTask(sessions->save(Session{ok->value.second, QStringLiteral("harness"), ok->value.first, QString(),
                                     QDateTime::currentDateTimeUtc().addDays(30)}),
              kCallLimit);
  return true;
}

// The user id is always kMe, so the token has to belong to that user.
void Stack::useToken(const QString& token) {
  waitForTask(sessions->save(Session{kMe, QStringLiteral("harness"), token, QString(),
                                     QDateTime::currentDateTimeUtc().addDays(30)}),
              kCallLimit);
}

void Stack::openStore(const QString& dir) { db = waitForTask(openTalvioDatabase(dir, secure), kCallLimit); }

void Stack::build(std::shared_ptr<RealtimeFeed> feed) {
  // This takes the database pointer as it is now; opening a store afterwards would not reach the
  // cache built from it.
  auto database = SharedResult<std::shared_ptr<TalvioDatabase>>::ready(db);
  cache = std::make_shared<LocalCache>(
      database,
      []() -> QCoro::Task<std::optional<PersonRef>> {
        co_return PersonRef{kMe, QStringLiteral("Alex Morgan")};
      },
      Clock::current());
  auto online = std::make_shared<AlwaysOnline>();
  ApiMessageRepository::Inputs inputs;
  inputs.client = client;
  inputs.monitor = std::make_shared<OnlineMonitor>();
  inputs.context = std::make_shared<LocalCacheMessageContext>(cache);
  inputs.viewerLookup = []() -> QCoro::Task<std::optional<QString>> { co_return kMe; };
  inputs.foreground = std::make_shared<ValueForegroundSignal>(true);
  inputs.realtime = std::move(feed);
  // The same watermarks object also goes to the cached repository below, so both work from one set
  // of marks.
  inputs.watermarks = watermarks;
  api = ApiMessageRepository::create(std::move(inputs));
  auto outbox = std::make_shared<Outbox>(cache);
  OutboxSender::Inputs senderInputs;
  senderInputs.remote = api;
  senderInputs.outbox = outbox;
  senderInputs.online = online;
  sender = std::make_shared<OutboxSender>(std::move(senderInputs));
  CachedMessageRepository::Inputs cachedInputs;
  cachedInputs.remote = api;
  cachedInputs.cache = cache;
  cachedInputs.online = online;
  cachedInputs.outbox = outbox;
  cachedInputs.sender = sender;
  // The callback holds the API repository weakly, so it does not keep it alive by itself. Once
  // that object is gone, the callback answers with an empty stream.
  std::weak_ptr<ApiMessageRepository> weak = api;
  cachedInputs.threadFailures = [weak](QString chatId) {
    auto a = weak.lock();
    return a ? a->threadFailures(chatId) : Stream<AppFailure>::empty();
  };
  cachedInputs.watermarks = watermarks;
  repository = std::make_shared<CachedMessageRepository>(std::move(cachedInputs));
}

void Stack::teardown() {
  // Each part is disposed of before the one it was built on, and the database is closed only after
  // all three have finished. The null checks let this run on a stack that only opened its store.
  if (repository) waitForTask(repository->dispose(), kCallLimit);
  if (sender) waitForTask(sender->dispose(), kCallLimit);
  if (api) waitForTask(api->dispose(), kCallLimit);
  repository.reset();
  sender.reset();
  api.reset();
  if (db) waitForTask(db->close(), kCallLimit);
  db.reset();
}

QList<Message> Stack::thread(const QString& chatId) const {
  // The limit stands in for "all": only the newest million rows of a chat would be returned. The
  // store must be open, as `db` is used without a check.
  QList<Message> rows = waitForTask(db->messagesDao().messagesForChat(chatId, std::nullopt, 1'000'000), kCallLimit);
  // The DAO pages newest first.
  std::reverse(rows.begin(), rows.end());
  return rows;
}

}  // namespace talvio::harness
