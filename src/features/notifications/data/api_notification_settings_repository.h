/*
 * Offers one shared copy of the notification settings to those who watch them and those who change
 * them. The held copy answers first and the backend's reply then updates it, while a user's change
 * must pass the backend before it is held. Instances must be owned by a shared_ptr, because the
 * coroutines take shared ownership of the object while they wait.
 */
#pragma once

#include "core/utils/reactive/stream_controller.h"
#include "core/utils/reactive/subscription.h"
#include "features/notifications/domain/notification_services.h"

#include <memory>
#include <optional>

namespace talvio {

class ApiClient;
class SessionTokens;
class SecureStore;

// The device's notification settings: kept in the secure store, refreshed
// from the backend after sign-in, and only what the user changed is sent.
class ApiNotificationSettingsRepository final : public NotificationSettingsRepository,
                                                public std::enable_shared_from_this<ApiNotificationSettingsRepository> {
 public:
  static inline const QString storeKey = QStringLiteral("talvio.notification_settings.v1");
  static inline const QString path = QStringLiteral("/api/v1/mobile/devices/current/notification-settings");

  // Use this rather than the constructor, which sets up no listening to sign-in and sign-out.
  static std::shared_ptr<ApiNotificationSettingsRepository> create(std::shared_ptr<ApiClient> api,
                                                                   std::shared_ptr<SecureStore> store,
                                                                   std::shared_ptr<SessionTokens> session);
  ApiNotificationSettingsRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<SecureStore> store,
                                    std::shared_ptr<SessionTokens> session);
  ~ApiNotificationSettingsRepository() override;

  Stream<NotificationSettings> watchSettings() override;
  QCoro::Task<Result<void>> updateSettings(NotificationSettings wanted) override;
  // Afterwards refresh() does nothing and new watchers are told at once that the stream is done.
  void dispose() override;

  QCoro::Task<NotificationSettings> read();
  QCoro::Task<> refresh();
  // Whether a fetch from the backend is under way.
  bool refreshing() const { return refreshing_ > 0; }

 private:
  QCoro::Task<> save(NotificationSettings settings);
  QCoro::Task<> fetch();

  std::shared_ptr<ApiClient> api_;
  std::shared_ptr<SecureStore> store_;
  std::shared_ptr<SessionTokens> session_;
  // Empty until a stored value is read or a save happens, and again after sign-out.
  std::optional<NotificationSettings> memory_;
  StreamController<NotificationSettings> changes_;
  Subscription sessionSubscription_;
  // A count and not a flag, since refreshes can overlap.
  int refreshing_ = 0;
};

}  // namespace talvio
