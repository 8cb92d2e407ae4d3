#pragma once

#include "features/notifications/domain/notification_services.h"

#include <memory>
#include <optional>

namespace talvio {

class ApiClient;
class SecureStore;

enum class PushPlatform { android, ios, macos, windows, linuxDesktop };

// What the backend is told about this device's push token.
struct PushRegistration {
  QString token;
  PushProvider provider = PushProvider::fcm;
  PushPlatform platform = PushPlatform::linuxDesktop;
  std::optional<QString> voipToken;
  bool clearVoipToken = false;
  bool operator==(const PushRegistration&) const = default;
  // The tokens are secrets: they never appear in a text form.
  QString toString() const;
};

class PushRepository {
 public:
  virtual ~PushRepository() = default;
  virtual QCoro::Task<Result<void>> registerDevice(PushRegistration registration) = 0;
  virtual QCoro::Task<Result<void>> unregister() = 0;
};

class ApiPushRepository final : public PushRepository {
 public:
  static inline const QString path = QStringLiteral("/api/v1/mobile/devices/current/push-token");
  explicit ApiPushRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  // A blank token fails with a validation failure and sends nothing.
  QCoro::Task<Result<void>> registerDevice(PushRegistration registration) override;
  QCoro::Task<Result<void>> unregister() override;
  static Json bodyOf(const PushRegistration& registration);

 private:
  std::shared_ptr<ApiClient> api_;
};

// The permission on this desktop: always granted; the prompt's record is kept.
class PlatformNotificationPermissions final : public NotificationPermissions {
 public:
  static inline const QString storeKey = QStringLiteral("talvio.notification_permission.v1");
  explicit PlatformNotificationPermissions(std::shared_ptr<SecureStore> store) : store_(std::move(store)) {}

  QCoro::Task<NotificationPermission> status() override { co_return NotificationPermission::granted; }
  QCoro::Task<NotificationPermission> request() override { co_return NotificationPermission::granted; }
  QCoro::Task<bool> promptDone() override;
  QCoro::Task<> markPromptDone() override;
  // The desktops this build runs on have no settings page to open.
  QCoro::Task<bool> openSettings() override;

 private:
  struct Record {
    bool asked = false;
    bool promptDone = false;
  };
  QCoro::Task<Record> readRecord();
  std::shared_ptr<SecureStore> store_;
};

}  // namespace talvio
