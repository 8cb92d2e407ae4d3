#pragma once

#include "core/di/di.h"
#include "features/notifications/domain/notification_settings.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace talvio {

// The tray's quiet time: kept in the desktop preferences, carried out through
// the notification pause, ended by itself when its time is up.
class DesktopNotificationMute final : public Notifier<std::optional<NotificationMute>> {
 public:
  std::optional<NotificationMute> build(Ref& ref) override;
  QCoro::Task<> mute(NotificationMuteChoice choice);
  QCoro::Task<> unmute();

 private:
  QCoro::Task<> restore(int generation);
  void set(std::optional<NotificationMute> mute);

  int generation_ = 0;
  std::shared_ptr<void> timer_;
};
extern const NotifierProvider<DesktopNotificationMute> desktopNotificationMuteProvider;

}  // namespace talvio
