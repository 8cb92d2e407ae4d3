/*
 * Holds the notification settings in memory, backed by the secure store and the backend. A read
 * takes the memory copy, else the stored text, else defaults. A refresh fetches the backend's
 * answer and lays it over the current settings; an update sends the differences first and keeps
 * the result only when the backend accepts. Both end in save(), which feeds the change stream that
 * watchers follow. Signing in starts a refresh, and signing out empties the memory copy.
 */
#include "features/notifications/data/api_notification_settings_repository.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/network/api_client.h"
#include "core/security/secure_store.h"
#include "core/security/secure_store_exception.h"
#include "core/network/session_tokens.h"

#include <nlohmann/json.hpp>

namespace talvio {

using namespace Qt::StringLiterals;

namespace {
const QString kApiNotificationSettingsRepositoryLog = u"talvio.notifications"_s;

DeviceNotificationSettingsDto dtoOf(const ApiResponse& response) {
  // The body passes through text to become the Json type that fromJson takes.
  return DeviceNotificationSettingsDto::fromJson(Json::parse(response.body().dump()));
}
}  // namespace

std::shared_ptr<ApiNotificationSettingsRepository> ApiNotificationSettingsRepository::create(
    std::shared_ptr<ApiClient> api, std::shared_ptr<SecureStore> store, std::shared_ptr<SessionTokens> session) {
  // The session listener needs a weak pointer to the finished object, which a constructor cannot
  // give, so the subscription is made here. A strong capture would let the object's own
  // subscription keep it alive.
  auto repository =
      std::make_shared<ApiNotificationSettingsRepository>(std::move(api), std::move(store), std::move(session));
  if (repository->session_) {
    std::weak_ptr<ApiNotificationSettingsRepository> weak = repository;
    repository->sessionSubscription_ = repository->session_->signedInChanges().listen([weak](const bool& signedIn) {
      const auto self = weak.lock();
      if (!self) return;
      if (signedIn) {
        spawn(self->refresh());
        return;
      }
      // The stored value stays for the next sign-in.
      self->memory_.reset();
      // Watchers drop to the defaults at sign-out, while a later read() loads the stored text
      // again because the memory copy is gone.
      self->changes_.add(NotificationSettings{});
    });
  }
  return repository;
}

ApiNotificationSettingsRepository::ApiNotificationSettingsRepository(std::shared_ptr<ApiClient> api,
                                                                     std::shared_ptr<SecureStore> store,
                                                                     std::shared_ptr<SessionTokens> session)
    : api_(std::move(api)), store_(std::move(store)), session_(std::move(session)) {}

ApiNotificationSettingsRepository::~ApiNotificationSettingsRepository() { dispose(); }

void ApiNotificationSettingsRepository::dispose() {
  sessionSubscription_.cancel();
  changes_.close();
}

QCoro::Task<NotificationSettings> ApiNotificationSettingsRepository::read() {
  if (memory_) {
    // Copied out of memory_ so that the result does not depend on the optional, which a sign-out
    // can reset.
    const NotificationSettings held = *memory_;
    co_return held;
  }
  try {
    auto reading = store_->read(storeKey);
    const std::optional<QString> text = co_await std::move(reading);
    // Defaults from an absent or empty entry, or from a failed read, are not put in memory_, so
    // the next call asks the store again.
    if (!text || text->isEmpty()) co_return NotificationSettings{};
    const NotificationSettings settings = NotificationSettings::fromJson(Json::parse(text->toStdString()));
    memory_ = settings;
    co_return settings;
  } catch (...) {
    developerLog(kApiNotificationSettingsRepositoryLog, LogLevel::warning, u"could not read: "_s,
                 std::current_exception());
  }
  co_return NotificationSettings{};
}

QCoro::Task<> ApiNotificationSettingsRepository::save(NotificationSettings settings) {
  // Memory and watchers get the new value before the slow write. When the store refuses, the
  // settings still hold for this run and only the log tells of it.
  memory_ = settings;
  changes_.add(settings);
  try {
    auto writing = store_->write(storeKey, QString::fromStdString(settings.toJson().dump()));
    co_await std::move(writing);
  } catch (const SecureStoreException&) {
    developerLog(kApiNotificationSettingsRepositoryLog, LogLevel::warning, u"could not save"_s);
  }
}

QCoro::Task<> ApiNotificationSettingsRepository::refresh() {
  // Keeps the object alive across the waits in fetch(), which takes no hold of its own.
  auto self = shared_from_this();
  if (changes_.isClosed()) co_return;
  ++refreshing_;
  co_await fetch();
  --refreshing_;
}

QCoro::Task<> ApiNotificationSettingsRepository::fetch() {
  if (session_) {
    auto bearer = session_->bearerToken();
    const auto token = co_await std::move(bearer);
    // Signed out, there is nothing to ask for. Without a session object the request goes out with
    // no such check.
    if (!token) co_return;
  }
  auto request = api_->get(path, dtoOf);
  const Result<DeviceNotificationSettingsDto> answer = co_await std::move(request);
  const auto* ok = answer.ok();
  // A failed request leaves memory, store and watchers as they were.
  if (!ok) co_return;
  const DeviceNotificationSettingsDto dto = ok->value;
  // Read after the answer arrives, so a save made during the request is the base that the answer
  // is applied to.
  const NotificationSettings current = co_await read();
  co_await save(dto.applyTo(current));
}

Stream<NotificationSettings> ApiNotificationSettingsRepository::watchSettings() {
  std::weak_ptr<ApiNotificationSettingsRepository> weak = weak_from_this();
  return Stream<NotificationSettings>([weak](Listener<NotificationSettings> out) -> Subscription {
           const auto self = weak.lock();
           if (!self || self->changes_.isClosed()) {
             out.onDone();
             return {};
           }
           auto open = std::make_shared<bool>(true);
           // Listens before the first read starts, so a change made while the read waits still
           // reaches the watcher.
           auto forwarding = std::make_shared<Subscription>(self->changes_.stream().listen(out.onData, out.onError));
           // The lambda captures nothing and takes its state as parameters: these live in the
           // coroutine frame, whereas captures would end with the temporary lambda at the first
           // wait.
           spawn([](std::shared_ptr<ApiNotificationSettingsRepository> s, std::shared_ptr<bool> open,
                    std::function<void(const NotificationSettings&)> onData) -> QCoro::Task<> {
             const NotificationSettings first = co_await s->read();
             // The watcher may have cancelled during the read, and may cancel again inside onData,
             // hence the second check before the refresh. What the refresh finds arrives through
             // the forwarding above.
             if (!*open) co_return;
             onData(first);
             if (*open) co_await s->refresh();
           }(self, open, out.onData));
           return Subscription([open, forwarding] {
             *open = false;
             forwarding->cancel();
           });
         })
      .distinct();
}

QCoro::Task<Result<void>> ApiNotificationSettingsRepository::updateSettings(NotificationSettings wanted) {
  auto self = shared_from_this();
  const NotificationSettings current = co_await read();
  NotificationSettings next = wanted;
  // The organisation's flag is not the caller's to change, so the held value replaces whatever
  // came in.
  next.orgHidesPreviews = current.orgHidesPreviews;
  DeviceNotificationSettingsDto dto;
  if (next.showPreview != current.showPreview) dto.preview = next.showPreview;
  if (next.showSender != current.showSender) dto.senderName = next.showSender;
  if (next.sound != current.sound) dto.sound = next.sound;
  // With only showSender changed, dto holds senderName alone and the request goes out; with
  // nothing changed, it is skipped and the settings are just saved locally.
  if (dto.preview || dto.senderName || dto.sound) {
    BodyOptions options;
    options.body = nlohmann::json::parse(dto.toJson().dump());
    auto request = api_->patch(path, dtoOf, std::move(options));
    const Result<DeviceNotificationSettingsDto> answer = co_await std::move(request);
    if (const auto* failed = answer.err()) {
      const Err failure = *failed;
      // Returns before save(), so a refused change reaches neither memory nor watchers.
      co_return failure;
    }
    // The backend has the last word: its answer is laid over the wanted settings before they are
    // kept.
    next = answer.ok()->value.applyTo(next);
  }
  co_await save(next);
  co_return Ok{};
}

}  // namespace talvio
