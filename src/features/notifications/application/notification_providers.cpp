/*
 * Wires the notification services into the provider graph and holds the controllers that keep
 * settings, permission, taps and push registration up to date. Providers build the services from
 * the API client, secure store, gate and realtime feed, and register disposal where a service
 * needs it. The controllers follow one pattern: they note a generation number, wait for a service,
 * and write state only if the number is unchanged, so an answer that arrives after a rebuild or
 * session change does not overwrite newer state. The push transport and the registrar both follow
 * whether the gate has a session.
 */
#include "features/notifications/application/notification_providers.h"

#include "core/config/app_config.h"
#include "core/config/config_providers.h"
#include "core/config/desktop_build.h"
#include "shared/store/daos/messages_dao.h"
#include "shared/store/talvio_database.h"
#include "core/di/api_providers.h"
#include "shared/realtime/realtime_providers.h"
#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "shared/realtime/realtime_feed.h"
#include "core/router/app_gate_inputs.h"
#include "core/router/app_gate_state.h"
#include "core/router/app_router.h"
#include "core/router/app_router_provider.h"
#include "core/router/app_routes.h"
#include "core/security/secure_store_provider.h"
#include "shared/local_cache/local_cache.h"
#include "shared/local_cache/local_cache_provider.h"
#include "core/utils/clock.h"
#include "core/utils/reactive/stream_await.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/domain/auth_repository.h"
#include "features/chats/application/chat_providers.h"
#include "features/notifications/application/notification_center.h"
#include "features/notifications/data/api_notification_settings_repository.h"
#include "features/notifications/data/local_notification_presenter.h"
#include "features/notifications/data/polling_push_transport.h"
#include "features/notifications/data/push_registration.h"

#include <QTimer>

namespace talvio {

using namespace Qt::StringLiterals;

namespace {

const QString kNotificationProvidersLog = u"talvio.notifications"_s;

// Reduces the gate to a yes or no for the two listeners below, using the same rule as the
// notification center, so a locked app still counts as having a session.
auto hasSessionOf = [](const AppGate& gate) { return NotificationCenter::hasSession(gate); };

}  // namespace

const Provider<std::shared_ptr<ApiNotificationSettingsRepository>> apiNotificationSettingsRepositoryProvider{
    u"apiNotificationSettingsRepositoryProvider"_s, [](Ref& ref) {
      auto repository = ApiNotificationSettingsRepository::create(
          ref.watch(apiClientProvider), ref.watch(secureStoreProvider), watchSessionTokens(ref));
      // The callback holds its own shared pointer, so the repository still exists when it is
      // disposed, whoever else has let go of it.
      ref.onDispose([repository] { repository->dispose(); });
      return repository;
    }};

const Provider<std::shared_ptr<NotificationSettingsRepository>> notificationSettingsRepositoryProvider{
    u"notificationSettingsRepositoryProvider"_s, [](Ref& ref) -> std::shared_ptr<NotificationSettingsRepository> {
      if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
      return ref.watch(apiNotificationSettingsRepositoryProvider);
    }};

const Provider<std::shared_ptr<NotificationPresenter>> notificationPresenterProvider{
    u"notificationPresenterProvider"_s, [](Ref& ref) -> std::shared_ptr<NotificationPresenter> {
      auto presenter =
          std::make_shared<LocalNotificationPresenter>(QDBusConnection::sessionBus(), ref.watch(secureStoreProvider));
      ref.onDispose([presenter] { presenter->dispose(); });
      return presenter;
    }};

const Provider<std::shared_ptr<PushTransport>> pushTransportProvider{
    u"pushTransportProvider"_s, [](Ref& ref) -> std::shared_ptr<PushTransport> {
      if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
      // Bridges the gate to the transport: it starts as false and the listener below writes each
      // session change into it. The listener, the transport's inputs and the dispose callback
      // share the one stream.
      auto session = std::make_shared<ValueStream<bool>>(false);
      ref.listen(
          appGateProvider.select(hasSessionOf), [session](const bool& has) { session->set(has); }, true);
      PollingPushTransport::Inputs inputs;
      inputs.monitor = ref.watch(connectionMonitorProvider);
      inputs.foreground = ref.watch(visibleSignalProvider);
      inputs.runInBackground = isDesktopBuild;
      inputs.session = session;
      // A copy of the ref for the callbacks below, which run after this builder has returned. They
      // read their providers at the time of the call, so they use the repository, feed or cache
      // current then.
      const Ref held = ref;
      inputs.selfId = [held]() -> QCoro::Task<std::optional<QString>> {
        const auto auth = held.read(authRepositoryProvider);
        auto reading = auth->currentSession();
        const auto current = co_await std::move(reading);
        if (!current) co_return std::nullopt;
        co_return current->userId;
      };
      inputs.chats = [held] { return held.read(chatRepositoryProvider)->watchChats(); };
      // Gives nothing when there is no realtime feed. Otherwise each notice can have its message
      // id resolved to a sender id through the local database, and the answer is none when there
      // is no cache or the message is not stored there.
      inputs.liveNotices = [held]() -> std::optional<Stream<LiveNotice>> {
        const auto feed = held.read(realtimeFeedProvider);
        if (!feed) return std::nullopt;
        return liveNoticesOf(feed->events(), [held](QString messageId) -> QCoro::Task<std::optional<QString>> {
          const auto cache = held.read(localCacheProvider);
          if (!cache) co_return std::nullopt;
          auto opening = cache->database();
          const auto database = co_await std::move(opening);
          auto finding = database->messagesDao().messageById(messageId);
          const auto message = co_await std::move(finding);
          if (!message) co_return std::nullopt;
          co_return message->senderId;
        });
      };
      auto transport = PollingPushTransport::create(std::move(inputs));
      // Disposing the transport is itself a task and this callback cannot wait, so it is spawned.
      // The session stream is closed without waiting for that task to finish.
      ref.onDispose([transport, session] {
        spawn(transport->dispose());
        session->close();
      });
      return transport;
    }};

const Provider<std::shared_ptr<PushRepository>> pushRepositoryProvider{
    u"pushRepositoryProvider"_s, [](Ref& ref) -> std::shared_ptr<PushRepository> {
      if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
      return std::make_shared<ApiPushRepository>(ref.watch(apiClientProvider));
    }};

const Provider<std::shared_ptr<NotificationPermissions>> notificationPermissionsProvider{
    u"notificationPermissionsProvider"_s, [](Ref& ref) -> std::shared_ptr<NotificationPermissions> {
      return std::make_shared<PlatformNotificationPermissions>(ref.watch(secureStoreProvider));
    }};

const Provider<std::shared_ptr<PhoneBadge>> phoneBadgeProvider{
    u"phoneBadgeProvider"_s, [](Ref&) -> std::shared_ptr<PhoneBadge> { return std::make_shared<NoPhoneBadge>(); }};

// ---- settings controller

namespace {

// Shared by build() and its subscription, which can deliver before build() has returned. Until
// built is set, values are kept in first, and after that they go straight into the controller's
// state. The subscription sets first before settled, because build() reads first without a check
// once settled is true.
struct SettingsFollow {
  bool built = false;
  std::optional<NotificationSettings> first;
  ValueStream<bool> settled{false};
  Subscription subscription;
};

}  // namespace

QCoro::Task<NotificationSettings> NotificationSettingsController::build(Ref& ref) {
  // Moves on at each build and again at disposal, so a save() started earlier recognises that its
  // result no longer belongs to the current state.
  ++generation_;
  const auto repository = ref.watch(notificationSettingsRepositoryProvider);
  auto follow = std::make_shared<SettingsFollow>();
  ref.onDispose([this, follow] {
    ++generation_;
    lifetime_.renew();
    follow->subscription.cancel();
  });
  // The subscription outlives build() and keeps the state following the repository until the
  // provider is disposed.
  follow->subscription = repository->watchSettings().listen([this, follow](const NotificationSettings& settings) {
    if (follow->built) {
      setData(settings);
      return;
    }
    follow->first = settings;
    follow->settled.set(true);
  });
  auto settled = firstWhere(follow->settled.watch(), [](bool done) { return done; });
  // The provider has no settings until the repository emits its first value, so build() stays
  // suspended if none comes.
  co_await std::move(settled);
  // Set only after the wait. If more values arrive before this point, each replaces first, so the
  // newest of them becomes the initial state.
  follow->built = true;
  const NotificationSettings first = *follow->first;
  co_return first;
}

// Shows the new settings at once, then sends them, and puts the earlier ones back if sending
// fails. A returned failure means the change was rolled back where there was an earlier value.
// None covers success, but also a result that came too late and a revoked session, so it does not
// prove the settings were stored.
QCoro::Task<std::optional<AppFailure>> NotificationSettingsController::save(NotificationSettings settings) {
  // Copied by value because setData() below replaces the state this reads from. It is empty while
  // the settings are still loading, and then a failure has nothing to restore.
  const std::optional<NotificationSettings> previous =
      state().valueOrNull() ? std::optional<NotificationSettings>(*state().valueOrNull()) : std::nullopt;
  const int generation = generation_;
  const LifetimeGuard alive = lifetime_.guard();
  setData(settings);
  const auto repository = ref().read(notificationSettingsRepositoryProvider);
  auto updating = repository->updateSettings(settings);
  const Result<void> result = co_await std::move(updating);
  // The order matters: alive is tested first, so generation_, a member of this controller, is not
  // read once the guard has lapsed.
  if (!alive || generation != generation_) co_return std::nullopt;
  const auto* failed = result.err();
  if (!failed) co_return std::nullopt;
  // A revoked session is not reported to the caller, and the settings just shown are not rolled
  // back.
  if (failed->failure.is<AppFailureSessionRevoked>()) co_return std::nullopt;
  if (previous) setData(*previous);
  const AppFailure failure = failed->failure;
  co_return failure;
}

const NotifierProvider<NotificationSettingsController> notificationSettingsControllerProvider{
    u"notificationSettingsControllerProvider"_s, ProviderOptions{.autoDispose = true}};

const NotifierProvider<NotificationPause> notificationPauseProvider{u"notificationPauseProvider"_s};

// ---- permission

QCoro::Task<NotificationPermission> NotificationPermissionController::build(Ref& ref) {
  // Makes a refresh() or request() begun before this build leave the state alone when its answer
  // arrives.
  ++generation_;
  const auto permissions = ref.watch(notificationPermissionsProvider);
  auto asking = permissions->status();
  const NotificationPermission status = co_await std::move(asking);
  co_return status;
}

// Asks for the status again and writes it only if it differs from the one held before the wait, so
// an unchanged answer sets no state. With no earlier status, previous is empty and compares
// unequal to any answer, so the first one is stored.
QCoro::Task<> NotificationPermissionController::refresh() {
  const auto* before = state().valueOrNull();
  const std::optional<NotificationPermission> previous = before ? std::optional(*before) : std::nullopt;
  const int generation = generation_;
  auto asking = ref().read(notificationPermissionsProvider)->status();
  const NotificationPermission now = co_await std::move(asking);
  if (generation == generation_ && previous != now) setData(now);
}

QCoro::Task<NotificationPermission> NotificationPermissionController::request() {
  const int generation = generation_;
  auto asking = ref().read(notificationPermissionsProvider)->request();
  const NotificationPermission answer = co_await std::move(asking);
  // The caller gets the answer in either case. Only the write to the state is skipped when the
  // controller was rebuilt meanwhile.
  if (generation == generation_) setData(answer);
  co_return answer;
}

QCoro::Task<bool> NotificationPermissionController::openSettings() {
  auto opening = ref().read(notificationPermissionsProvider)->openSettings();
  co_return co_await std::move(opening);
}

QCoro::Task<> NotificationPermissionController::markPromptDone() {
  auto marking = ref().read(notificationPermissionsProvider)->markPromptDone();
  co_await std::move(marking);
}

// True only for a status of notRequested or denied while the prompt is not yet marked done. Any
// other status answers false without reading the mark that markPromptDone() sets.
QCoro::Task<bool> NotificationPermissionController::shouldPrompt() {
  const auto permissions = ref().read(notificationPermissionsProvider);
  auto asking = permissions->status();
  const NotificationPermission permission = co_await std::move(asking);
  if (permission != NotificationPermission::notRequested && permission != NotificationPermission::denied) {
    co_return false;
  }
  auto reading = permissions->promptDone();
  const bool done = co_await std::move(reading);
  co_return !done;
}

const NotifierProvider<NotificationPermissionController> notificationPermissionControllerProvider{
    u"notificationPermissionControllerProvider"_s};

// ---- taps

QCoro::Task<> NotificationTapHandler::handle(NotificationResponse response) {
  // Marking as read neither raises the window nor changes the route, and a failure is only logged.
  if (response.action == NotificationAction::markRead) {
    auto marking = ref_.read(chatRepositoryProvider)->markRead(response.chatId);
    const Result<void> result = co_await std::move(marking);
    if (const auto* failed = result.err()) {
      developerLog(kNotificationProvidersLog, LogLevel::info, u"mark as read failed: "_s + failed->failure.toString());
    }
    co_return;
  }
  auto showing = raiseWindow_();
  co_await std::move(showing);
  // Raising the window may take a while, and the provider behind this ref can be gone by then, so
  // it is checked before the router is read.
  if (!ref_.mounted()) co_return;
  ref_.read(appRouterProvider)->go(AppRoutes::chat(response.chatId));
}

// Supplies the function that raises the window, which the provider below fetches when it builds
// the tap handler. With constinit the slot is initialised at compile time, so it is ready before
// the dynamic initialisers of other source files run.
constinit BuildSlot<std::function<QCoro::Task<>()>> notificationWindowRaiseSlot{"notificationWindowRaiseSlot"};

const Provider<std::shared_ptr<NotificationTapHandler>> notificationTapHandlerProvider{
    u"notificationTapHandlerProvider"_s,
    [](Ref& ref) { return std::make_shared<NotificationTapHandler>(ref, notificationWindowRaiseSlot(ref)); }};

// ---- push registration

void PushRegistrar::setSession(bool hasSession) {
  // Each call starts a new generation and forgets the registered token, so a new session registers
  // the device again even if the token is the same. A registration still under way from before is
  // then not remembered when it completes.
  hasSession_ = hasSession;
  ++generation_;
  registered_.reset();
  if (hasSession) spawn(refresh());
}

QCoro::Task<> PushRegistrar::refresh() {
  // Nothing is registered without a session, and a call made while a registration is being sent
  // returns at once.
  if (!hasSession_ || inFlight_) co_return;
  const int generation = generation_;
  std::optional<QString> token;
  try {
    auto asking = transport_->token();
    token = co_await std::move(asking);
  } catch (const std::exception&) {
    // Failing to get a token is not fatal: it is logged and registered_ stays as it was, so a
    // later refresh() asks again.
    developerLog(u"talvio.push"_s, LogLevel::info, u"no push token: "_s, std::current_exception());
    co_return;
  }
  // On desktop there never is one.
  if (!token || generation != generation_ || token == registered_) co_return;
  inFlight_ = true;
  PushRegistration registration;
  registration.token = *token;
  registration.provider = transport_->provider();
  auto sending = repository_->registerDevice(registration);
  const Result<void> result = co_await std::move(sending);
  // Cleared before the result is judged, so a refused registration does not block the next
  // refresh().
  inFlight_ = false;
  // Only a success in the same generation is remembered. The next refresh() with that token then
  // stops early, while after a failure it sends the token again.
  if (generation == generation_ && result.ok()) registered_ = token;
}

const Provider<std::shared_ptr<PushRegistrar>> pushRegistrarProvider{
    u"pushRegistrarProvider"_s,
    [](Ref& ref) {
      auto registrar =
          std::make_shared<PushRegistrar>(ref.watch(pushTransportProvider), ref.watch(pushRepositoryProvider));
      ref.listen(
          appGateProvider.select(hasSessionOf), [registrar](const bool& has) { registrar->setSession(has); }, true);
      return registrar;
    },
    ProviderOptions{.autoDispose = true}};


}  // namespace talvio
