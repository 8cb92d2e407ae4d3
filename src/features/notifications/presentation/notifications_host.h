#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"

#include <QWidget>

#include <memory>

namespace talvio {

class NotificationCenter;

// Shows its child unchanged and, while the application runs, turns pushes
// into desktop notifications, follows taps on them, takes them away when
// their chat is read or the session ends, and keeps push registration alive.
class NotificationsHost final : public QWidget {
  Q_OBJECT

 public:
  NotificationsHost(QWidget* child, ProviderContainer& container, QWidget* parent = nullptr);
  ~NotificationsHost() override;

  NotificationCenter& center() { return *center_; }

 private:
  void start();
  void askForPermissionIfDue();
  void checkAccessRequest();
  void openPrompt();

  ProviderContainer& container_;
  std::shared_ptr<NotificationCenter> center_;
  Lifetime lifetime_;
};

}  // namespace talvio
