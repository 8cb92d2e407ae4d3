#pragma once

#include "core/domain/result.h"
#include "core/utils/reactive/stream.h"
#include "features/notifications/domain/notification_rules.h"
#include "features/notifications/domain/notification_settings.h"
#include "features/notifications/domain/push_payload.h"

#include <QCoroTask>

#include <optional>

namespace talvio {

enum class PushProvider { fcm, apns, fake };

// Where pushes come from: made in the app on desktop, a push service on phones.
class PushTransport {
 public:
  virtual ~PushTransport() = default;
  virtual Stream<PushPayload> received() const = 0;
  virtual Stream<PushPayload> opened() const = 0;
  virtual Stream<QString> tokenRefreshes() const = 0;
  virtual QCoro::Task<std::optional<QString>> token() = 0;
  virtual QCoro::Task<std::optional<PushPayload>> launchPayload() = 0;
  virtual PushProvider provider() const = 0;
  virtual QCoro::Task<> dispose() = 0;
};

// The fixed labels a notification's buttons carry.
struct NotificationTexts {
  QString reply;
  QString markRead;
  QString open;
};
NotificationTexts notificationTextsOf(const AppLocalizations& texts);

// Shows one notification per chat and reports taps on them.
class NotificationPresenter {
 public:
  virtual ~NotificationPresenter() = default;
  virtual QCoro::Task<> initialize(NotificationTexts texts) = 0;
  virtual QCoro::Task<> showChat(ChatNotification notification) = 0;
  virtual QCoro::Task<> clearChat(QString chatId) = 0;
  virtual QCoro::Task<> clearAll() = 0;
  virtual Stream<NotificationResponse> responses() const = 0;
  virtual QCoro::Task<std::optional<NotificationResponse>> launchResponse() = 0;
  virtual void dispose() = 0;
};

// An application-icon badge on phones; nothing on desktop.
class PhoneBadge {
 public:
  virtual ~PhoneBadge() = default;
  virtual QCoro::Task<> setCount(int count) = 0;
  virtual QCoro::Task<> clear() = 0;
};

class NoPhoneBadge final : public PhoneBadge {
 public:
  QCoro::Task<> setCount(int) override { co_return; }
  QCoro::Task<> clear() override { co_return; }
};

class NotificationSettingsRepository {
 public:
  virtual ~NotificationSettingsRepository() = default;
  // The current settings first, then every change; no repeats.
  virtual Stream<NotificationSettings> watchSettings() = 0;
  virtual QCoro::Task<Result<void>> updateSettings(NotificationSettings wanted) = 0;
  virtual void dispose() = 0;
};

// Whether the system lets the app notify, and the prompt's bookkeeping.
class NotificationPermissions {
 public:
  virtual ~NotificationPermissions() = default;
  virtual QCoro::Task<NotificationPermission> status() = 0;
  virtual QCoro::Task<NotificationPermission> request() = 0;
  virtual QCoro::Task<bool> promptDone() = 0;
  virtual QCoro::Task<> markPromptDone() = 0;
  virtual QCoro::Task<bool> openSettings() = 0;
};

}  // namespace talvio
