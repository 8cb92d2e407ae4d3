#pragma once

#include "core/di/build_slot.h"
#include "core/di/di.h"
#include "core/utils/lifetime.h"
#include "features/notifications/domain/notification_services.h"

#include <QCoroTask>
#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class ApiNotificationSettingsRepository;
class PushRepository;
class PushRegistrar;

extern const Provider<std::shared_ptr<ApiNotificationSettingsRepository>> apiNotificationSettingsRepositoryProvider;
extern const Provider<std::shared_ptr<NotificationSettingsRepository>> notificationSettingsRepositoryProvider;
extern const Provider<std::shared_ptr<NotificationPresenter>> notificationPresenterProvider;
extern const Provider<std::shared_ptr<PushTransport>> pushTransportProvider;
extern const Provider<std::shared_ptr<PushRepository>> pushRepositoryProvider;
extern const Provider<std::shared_ptr<NotificationPermissions>> notificationPermissionsProvider;
extern const Provider<std::shared_ptr<PhoneBadge>> phoneBadgeProvider;

// The settings screens and the host show; a save shows the new settings at
// once and puts the previous ones back when the backend refuses.
class NotificationSettingsController final : public AsyncNotifier<NotificationSettings> {
 public:
  QCoro::Task<NotificationSettings> build(Ref& ref) override;
  // None on success and for a revoked session (the gate takes over).
  QCoro::Task<std::optional<AppFailure>> save(NotificationSettings settings);

 private:
  int generation_ = 0;
  Lifetime lifetime_;
};
extern const NotifierProvider<NotificationSettingsController> notificationSettingsControllerProvider;

// Until when notifications are held back; the desktop mute writes it.
class NotificationPause final : public Notifier<std::optional<QDateTime>> {
 public:
  std::optional<QDateTime> build(Ref&) override { return std::nullopt; }
  void set(std::optional<QDateTime> until) { setState(std::move(until)); }
  bool isPausedAt(const QDateTime& instant) const {
    const auto until = state();
    return until && instant < *until;
  }
};
extern const NotifierProvider<NotificationPause> notificationPauseProvider;

class NotificationPermissionController final : public AsyncNotifier<NotificationPermission> {
 public:
  QCoro::Task<NotificationPermission> build(Ref& ref) override;
  QCoro::Task<> refresh();
  QCoro::Task<NotificationPermission> request();
  QCoro::Task<bool> openSettings();
  QCoro::Task<> markPromptDone();
  QCoro::Task<bool> shouldPrompt();

 private:
  int generation_ = 0;
};
extern const NotifierProvider<NotificationPermissionController> notificationPermissionControllerProvider;

// Carries out a notification tap; `raiseWindow` brings the main window to the
// front before a tap opens its chat.
class NotificationTapHandler {
 public:
  NotificationTapHandler(Ref ref, std::function<QCoro::Task<>()> raiseWindow)
      : ref_(std::move(ref)), raiseWindow_(std::move(raiseWindow)) {}
  QCoro::Task<> handle(NotificationResponse response);

 private:
  Ref ref_;
  std::function<QCoro::Task<>()> raiseWindow_;
};
extern const Provider<std::shared_ptr<NotificationTapHandler>> notificationTapHandlerProvider;
// How the tap handler raises the window: the desktop shell (app/) sits above
// the features, so the wiring fills it.
extern constinit BuildSlot<std::function<QCoro::Task<>()>> notificationWindowRaiseSlot;

// Keeps the backend's record of this device's push token; idle on desktop,
// where the transport never offers a token.
class PushRegistrar {
 public:
  PushRegistrar(std::shared_ptr<PushTransport> transport, std::shared_ptr<PushRepository> repository)
      : transport_(std::move(transport)), repository_(std::move(repository)) {}
  void setSession(bool hasSession);
  QCoro::Task<> refresh();

 private:
  std::shared_ptr<PushTransport> transport_;
  std::shared_ptr<PushRepository> repository_;
  bool hasSession_ = false;
  bool inFlight_ = false;
  std::optional<QString> registered_;
  int generation_ = 0;
};
extern const Provider<std::shared_ptr<PushRegistrar>> pushRegistrarProvider;

}  // namespace talvio
