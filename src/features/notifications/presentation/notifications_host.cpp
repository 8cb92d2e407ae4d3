/*
 * Wraps one child widget and connects the notification center to the provider container, the
 * presenter and the push transport. The constructor hands the center callbacks, subscribes to the
 * chat list, the unread total, the gate and the foreground state, and calls start() last, since
 * the listeners made there pass pushes and taps to the center. Received pushes go to onPush, while
 * taps, opened pushes and the launch response meet in onResponse. A new sign-in also leads to the
 * permission prompt, held back while a gate screen is showing. The subscriptions are kept in
 * lifetime_.
 */
#include "features/notifications/presentation/notifications_host.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/router/app_gate_state.h"
#include "core/router/app_router.h"
#include "core/router/app_router_provider.h"
#include "core/router/app_routes.h"
#include "core/utils/lifecycle/lifecycle_signals.h"
#include "core/widgets/kit_widget.h"
#include "features/auth/application/session_controller.h"
#include "features/chats/application/chat_list_providers.h"
#include "features/notifications/application/notification_center.h"
#include "features/notifications/application/notification_providers.h"
#include "features/people/application/people_providers.h"
#include "features/people/domain/people_repository.h"
#include "features/policy/application/policy_providers.h"
#include "l10n/app_localizations.h"

#include <QUrl>
#include <QVBoxLayout>

namespace talvio {

namespace {

// Encoded, so that a chat id holding "/" stays one segment.
QString pathOf(const QString& location) { return QUrl(location).path(QUrl::FullyEncoded); }

// The whole path must match, so a path below a gate screen does not count as one. Callers pass
// pathOf(), which has already dropped a query or fragment.
bool isGateScreen(const QString& path) {
  static const QStringList gates{AppRoutes::starting,      AppRoutes::signIn,  AppRoutes::requestAccess,
                                 AppRoutes::signInSupport, AppRoutes::pending, AppRoutes::newPassword,
                                 AppRoutes::deviceWaiting, AppRoutes::blocked, AppRoutes::locked,
                                 AppRoutes::appLockSetup};
  return gates.contains(path);
}

}  // namespace

NotificationsHost::NotificationsHost(QWidget* child, ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);

  // The callbacks read the container when they are called, so the center sees the current chats,
  // settings, gate and location without being rebuilt. They hold a plain pointer, so the container
  // must outlive the center.
  NotificationCenter::Inputs inputs;
  inputs.presenter = container_.read(notificationPresenterProvider);
  inputs.texts = &AppLocalizations::ofOrEnglish(this);
  ProviderContainer* c = &container_;
  inputs.chatOf = [c](const QString& chatId) -> std::optional<Chat> {
    const AsyncValue<QList<Chat>> chats = c->read(sessionChatsProvider);
    // A chat list without a value gives the same answer as an unknown chat id: none.
    if (const auto* list = chats.valueOrNull()) {
      for (const Chat& chat : *list) {
        if (chat.id == chatId) return chat;
      }
    }
    return std::nullopt;
  };
  inputs.settings = [c]() -> std::optional<NotificationSettings> {
    const auto settings = c->read(notificationSettingsControllerProvider);
    if (const auto* value = settings.valueOrNull()) return *value;
    return std::nullopt;
  };
  // None means that the policy has no value yet, which the center can tell apart from a policy
  // that allows previews.
  inputs.policyHidesPreviews = [c]() -> std::optional<bool> {
    const auto policy = c->read(securityPolicyProvider);
    if (const auto* value = policy.valueOrNull()) return value->hideMessagePreviews;
    return std::nullopt;
  };
  inputs.gate = [c] { return c->read(appGateProvider); };
  inputs.foreground = [c] { return c->read(appForegroundProvider); };
  inputs.location = [c] { return pathOf(c->read(appRouterProvider)->location()); };
  inputs.paused = [c](const QDateTime& now) { return c->read(notificationPauseProvider.notifier())->isPausedAt(now); };
  // The id is taken by value because the coroutine goes on after its caller has returned. A failed
  // lookup becomes none, so the reason for it does not reach the center.
  inputs.personName = [c](QString personId) -> QCoro::Task<std::optional<QString>> {
    const auto people = c->read(peopleRepositoryProvider);
    auto asking = people->getPerson(personId);
    const Result<Person> person = co_await std::move(asking);
    if (const auto* ok = person.ok()) co_return ok->value.name;
    co_return std::nullopt;
  };
  // A title "Ann" with the body "Hi" is announced as "Ann, Hi"; with an empty body the title
  // stands alone, without the comma.
  inputs.announce = [this](const ChatNotification& notification) {
    announce(this, notification.body.isEmpty() ? notification.title : notification.title + QStringLiteral(", ") + notification.body);
  };
  const auto tap = container_.read(notificationTapHandlerProvider);
  inputs.handleTap = [tap](const NotificationResponse& response) { spawn(tap->handle(response)); };
  center_ = std::make_shared<NotificationCenter>(std::move(inputs));

  // The values are ignored here: the subscription itself keeps the registrar in use for as long as
  // the host lives. The settings below are held the same way, for the callback that reads them.
  lifetime_ += container_.listen(
      pushRegistrarProvider, [](const std::shared_ptr<PushRegistrar>&) {}, true);
  lifetime_ += container_.listen(
      notificationSettingsControllerProvider, [](const AsyncValue<NotificationSettings>&) {}, true);
  lifetime_ += container_.listen(
      sessionChatsProvider,
      [this](const AsyncValue<QList<Chat>>& chats) {
        // An empty list is a value and is passed on; a state without a value is not, so loading is
        // never mistaken for having no chats.
        if (const auto* list = chats.valueOrNull()) center_->onChatList(*list);
      },
      true);
  lifetime_ += container_.listen(
      totalUnreadProvider, [this](const int& total) { spawn(container_.read(phoneBadgeProvider)->setCount(total)); },
      true);
  lifetime_ += container_.listen(
      appGateProvider,
      [this](const std::optional<AppGate>& previous, const AppGate& next) {
        center_->onGate(previous, next);
        // The badge is cleared only on the step from a gate with a session to one without.
        // Starting is left out, so passing through it does not count as the end of the session.
        if (previous && NotificationCenter::hasSession(*previous) && !NotificationCenter::hasSession(next) &&
            !next.is<AppGateStarting>()) {
          spawn(container_.read(phoneBadgeProvider)->clear());
        }
        // Only entering the signed-in state asks. A change between two signed-in gates does not,
        // while a first gate that is already signed in does.
        if (next.isSignedIn() && !(previous && previous->isSignedIn())) askForPermissionIfDue();
      },
      true);
  // The user can change the permission in the system settings while the app is in the background,
  // so it is read again on each return.
  lifetime_ += container_.listen(appForegroundProvider, [this](const bool& foreground) {
    if (foreground) spawn(container_.read(notificationPermissionControllerProvider.notifier())->refresh());
  });
  start();
}

// Members are destroyed in reverse order: lifetime_ is declared last and goes first, while center_
// still exists for its listeners.
NotificationsHost::~NotificationsHost() = default;

// All listeners are attached before the presenter is initialized, so a response that arrives
// during initialization already has a receiver.
void NotificationsHost::start() {
  const auto presenter = container_.read(notificationPresenterProvider);
  const auto transport = container_.read(pushTransportProvider);
  lifetime_ += presenter->responses().listen(
      lifetime_.bind([this](const NotificationResponse& response) { center_->onResponse(response); }));
  lifetime_ += transport->received().listen(lifetime_.bind([this](const PushPayload& push) {
    // An access request concerns the session and not a chat, so it stops here; every other push,
    // remote ones of another kind included, goes on to the center.
    if (const auto* remote = std::get_if<RemotePush>(&push); remote && remote->kind == RemotePushKind::accessRequest) {
      checkAccessRequest();
      return;
    }
    center_->onPush(push);
  }));
  // An opened push is treated as a tap with the open action. A remote push that is no access
  // request and names no chat opens nothing.
  lifetime_ += transport->opened().listen(lifetime_.bind([this](const PushPayload& push) {
    if (const auto* message = std::get_if<PushNewMessage>(&push)) {
      center_->onResponse(NotificationResponse{message->chatId, NotificationAction::open});
    } else if (const auto* remote = std::get_if<RemotePush>(&push)) {
      if (remote->kind == RemotePushKind::accessRequest) {
        checkAccessRequest();
      } else if (remote->chatId) {
        center_->onResponse(NotificationResponse{*remote->chatId, NotificationAction::open});
      }
    }
  }));
  auto initializing = presenter->initialize(notificationTextsOf(AppLocalizations::ofOrEnglish(this)));
  // The launch response is asked for only once initialization has finished. It is there when the
  // app was started from a notification, and then follows the same path as a later tap.
  lifetime_.run(std::move(initializing), [this, presenter] {
    lifetime_.run(presenter->launchResponse(), [this](std::optional<NotificationResponse> launched) {
      if (launched) center_->onResponse(*launched);
    });
  });
}

void NotificationsHost::checkAccessRequest() {
  // The push may arrive after the request was settled, so it counts only while the gate is still
  // pending approval.
  if (!container_.read(appGateProvider).is<AppGatePendingApproval>()) return;
  spawn(container_.read(sessionControllerProvider.notifier())->checkAccessRequest());
}

// The answer comes later, so the location is read after it and not before. On a gate screen the
// prompt waits for the first router change that leads to any other screen.
void NotificationsHost::askForPermissionIfDue() {
  auto asking = container_.read(notificationPermissionControllerProvider.notifier())->shouldPrompt();
  lifetime_.run(std::move(asking), [this](bool due) {
    if (!due) return;
    const auto router = container_.read(appRouterProvider);
    if (!isGateScreen(pathOf(router->location()))) {
      openPrompt();
      return;
    }
    // The slot has to disconnect itself, but the connection exists only once connect() has
    // returned. The shared holder is captured empty and filled by the assignment. Disconnecting
    // comes before openPrompt(), since the push moves the router and could otherwise run this slot
    // again.
    auto waiting = std::make_shared<QMetaObject::Connection>();
    *waiting = connect(router.get(), &AppRouter::changed, this, [this, router, waiting] {
      if (isGateScreen(pathOf(router->location()))) return;
      disconnect(*waiting);
      openPrompt();
    });
  });
}

// The session may have ended while the prompt was waiting, so the gate is checked again here. The
// path check keeps a second prompt from being pushed over the first.
void NotificationsHost::openPrompt() {
  const auto router = container_.read(appRouterProvider);
  if (!container_.read(appGateProvider).isSignedIn()) return;
  if (pathOf(router->location()) == AppRoutes::notificationPermission) return;
  // The router is a parameter and not a capture: parameters are copied into the coroutine, while
  // captures would vanish with this temporary lambda at the first suspension.
  spawn([](std::shared_ptr<AppRouter> r) -> QCoro::Task<> {
    auto pushing = r->push(AppRoutes::notificationPermission);
    co_await std::move(pushing);
  }(router));
}

}  // namespace talvio
