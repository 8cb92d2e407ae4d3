#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"

#include <QWidget>

#include <optional>

namespace talvio {

class AppRouter;
class SettingsPage;
class WidthClassWatcher;
struct NotificationSettings;

// "/settings/notifications": this device's notification settings, a warning
// when the system does not let the app notify, and an example notification.
class NotificationSettingsScreen final : public QWidget {
  Q_OBJECT

 public:
  NotificationSettingsScreen(ProviderContainer& container, AppRouter* router, QWidget* parent = nullptr);
  ~NotificationSettingsScreen() override;

  const std::optional<QString>& error() const { return error_; }

 private:
  void rebuild();
  void change(const std::function<void(NotificationSettings&)>& edit);
  void turnOn();

  ProviderContainer& container_;
  AppRouter* router_;
  SettingsPage* page_ = nullptr;
  WidthClassWatcher* width_ = nullptr;
  std::optional<QString> error_;
  bool bannerBusy_ = false;
  bool rebuildQueued_ = false;
  Lifetime lifetime_;
};

// "/turn-on-notifications": asks once to let the app notify.
class NotificationPermissionScreen final : public QWidget {
  Q_OBJECT

 public:
  NotificationPermissionScreen(ProviderContainer& container, AppRouter* router, QWidget* parent = nullptr);
  ~NotificationPermissionScreen() override;

 private:
  void rebuild();
  void request();
  void leave();

  ProviderContainer& container_;
  AppRouter* router_;
  QWidget* state_ = nullptr;
  bool busy_ = false;
  bool refused_ = false;
  bool left_ = false;
  Lifetime lifetime_;
};

}  // namespace talvio
