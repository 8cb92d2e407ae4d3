#pragma once

#include "app/desktop/desktop_shell_platform.h"
#include "app/desktop/tray_menu.h"
#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"

#include <QCoroTask>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

namespace talvio {

class AppBadge;
class SystemTray;
class WindowController;

// Makes the application a desktop program that keeps running in the tray: it
// owns the tray icon and its menu, the badge, and what happens when the user
// closes the window (hide to the tray, with the close notice until it is
// turned off). Without a tray there is nowhere to hide to, so closing quits.
// The tray and the badge start once the window has painted its first frame.
// Draws its child unchanged; without a desktop platform it does nothing.
class DesktopShellHost final : public QWidget {
  Q_OBJECT

 public:
  // How long quitting waits for an ongoing call to end.
  static constexpr std::chrono::milliseconds endCallLimit{2000};

  DesktopShellHost(QWidget* child, ProviderContainer& container, QWidget* parent = nullptr);
  ~DesktopShellHost() override;

  bool active() const { return platform_.has_value(); }
  bool closeBusy() const { return closeBusy_; }
  const std::optional<TrayMenu>& lastTrayMenu() const { return lastMenu_; }

  QCoro::Task<> handleClose();
  QCoro::Task<> handleAction(TrayAction action);
  // Ends an ongoing call (waiting at most endCallLimit), then quits.
  QCoro::Task<> quit();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void startTray();
  void showTray(const TrayMenuState& state);

  ProviderContainer& container_;
  std::optional<DesktopShellPlatform> platform_;
  std::shared_ptr<WindowController> window_;
  std::shared_ptr<SystemTray> tray_;
  std::shared_ptr<AppBadge> badge_;
  std::optional<TrayMenu> lastMenu_;
  bool closeBusy_ = false;
  bool trayStarting_ = false;
  Lifetime lifetime_;
};

}  // namespace talvio
