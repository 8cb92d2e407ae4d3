#pragma once

#include "core/di/provider.h"
#include "core/security/secure_store.h"

#include <QCoroTask>
#include <QDateTime>

#include <memory>
#include <optional>

namespace talvio {

// The small store of desktop choices: the close notice and the running tip
// turned off, and the end of the desktop notification mute.
class DesktopPreferences {
 public:
  virtual ~DesktopPreferences() = default;
  virtual QCoro::Task<bool> closeNoticeDismissed() = 0;
  virtual QCoro::Task<> dismissCloseNotice() = 0;
  virtual QCoro::Task<bool> runningTipDismissed() = 0;
  virtual QCoro::Task<> dismissRunningTip() = 0;
  // In UTC; none when not muted or when the stored text is not an instant.
  virtual QCoro::Task<std::optional<QDateTime>> notificationsMutedUntil() = 0;
  // None deletes the entry.
  virtual QCoro::Task<> setNotificationsMutedUntil(std::optional<QDateTime> until) = 0;
};

// One secure-store entry per choice; read and write failures are logged and
// read as "not dismissed" / "not muted".
class SecureDesktopPreferences final : public DesktopPreferences {
 public:
  explicit SecureDesktopPreferences(std::shared_ptr<SecureStore> store) : store_(std::move(store)) {}

  QCoro::Task<bool> closeNoticeDismissed() override;
  QCoro::Task<> dismissCloseNotice() override;
  QCoro::Task<bool> runningTipDismissed() override;
  QCoro::Task<> dismissRunningTip() override;
  QCoro::Task<std::optional<QDateTime>> notificationsMutedUntil() override;
  QCoro::Task<> setNotificationsMutedUntil(std::optional<QDateTime> until) override;

  // "2026-12-14T09:05:00.000Z"; three more digits only for microseconds (never from Qt).
  static QString utcText(const QDateTime& instant);

 private:
  QCoro::Task<std::optional<QString>> read(QString key);
  QCoro::Task<> write(QString key, QString value);

  std::shared_ptr<SecureStore> store_;
};

extern const Provider<std::shared_ptr<DesktopPreferences>> desktopPreferencesProvider;

}  // namespace talvio
