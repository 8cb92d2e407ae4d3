#pragma once

#include "app/desktop/system_tray.h"
#include "app/desktop/window_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace talvio {

// "" below 1, `max` + "+" above max, else the count.
QString badgeLabel(int count, int max);

// The unread total on the program's icon.
class AppBadge {
 public:
  virtual ~AppBadge() = default;
  virtual QCoro::Task<> setCount(int count) = 0;
};

class NoopAppBadge final : public AppBadge {
 public:
  QCoro::Task<> setCount(int) override { co_return; }
};

// Shows the count on the tray icon and, where the desktop listens, on the
// launcher entry (the Unity launcher API that docks and task bars implement,
// addressed by the program's desktop file "talvio.desktop"). Nothing is shown
// before the main window exists; a later count replaces one still waiting.
class NativeAppBadge final : public QObject, public AppBadge {
  Q_OBJECT

 public:
  // How the launcher count is sent; the default emits the D-Bus signal on the session bus.
  using LauncherSink = std::function<bool(int count)>;

  // `window` null: ready at once.
  NativeAppBadge(std::shared_ptr<NativeWindowController> window, std::weak_ptr<NativeSystemTray> tray,
                 LauncherSink launcher = {});

  QCoro::Task<> setCount(int count) override;

  std::optional<QString> appliedLabel() const { return applied_; }
  int applyCount() const { return applies_; }

  static bool sendLauncherCount(int count);

 private:
  void applyWanted();

  std::shared_ptr<NativeWindowController> window_;
  std::weak_ptr<NativeSystemTray> tray_;
  LauncherSink launcher_;
  std::optional<int> wanted_;
  std::optional<QString> applied_;
  int applies_ = 0;
  bool waiting_ = false;
};

}  // namespace talvio
