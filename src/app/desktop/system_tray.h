#pragma once

#include "app/desktop/tray_menu.h"
#include "app/desktop/window_controller.h"
#include "core/utils/clock.h"

#include <QCoroTask>
#include <QIcon>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class QMenu;
class QAction;
class QSystemTrayIcon;

namespace talvio {

// The notification-area icon and its context menu.
class SystemTray {
 public:
  virtual ~SystemTray() = default;
  // Shows the icon (made on first use) with this tooltip and menu.
  virtual QCoro::Task<> show(TrayMenu menu) = 0;
  virtual QCoro::Task<> remove() = 0;
  // One per click on a menu item with an action.
  virtual Stream<TrayAction> actions() const = 0;
  // One each time the context menu opens.
  virtual Stream<Signal> menuOpened() const = 0;
  // One per click or double click on the icon.
  virtual Stream<Signal> iconActivations() const = 0;
  // Whether an icon is shown now.
  virtual bool isShown() const = 0;
};

class NoopSystemTray final : public SystemTray {
 public:
  QCoro::Task<> show(TrayMenu) override { co_return; }
  QCoro::Task<> remove() override { co_return; }
  Stream<TrayAction> actions() const override { return {}; }
  Stream<Signal> menuOpened() const override { return {}; }
  Stream<Signal> iconActivations() const override { return {}; }
  bool isShown() const override { return false; }
};

// The tray of the desktop session through QSystemTrayIcon (a StatusNotifierItem
// where the desktop offers one). It follows the tray's availability: without a
// tray, as under a bare X server or before the desktop's panel has started,
// show() makes no icon and keeps the menu; the icon appears once a tray does
// (a StatusNotifier host registering on the session bus, or a look every
// `recheckInterval`), and goes when the tray goes, so that closing the window
// then quits instead of hiding it out of reach. The menu is rebuilt only when
// its structure changes; labels, enabled flags and check marks are updated in place.
class NativeSystemTray final : public QObject, public SystemTray {
  Q_OBJECT

 public:
  // Tells whether the desktop has a tray now; the default asks Qt.
  using Availability = std::function<bool()>;

  static constexpr std::chrono::seconds recheckInterval{5};

  explicit NativeSystemTray(Availability available = {});
  ~NativeSystemTray() override;

  QCoro::Task<> show(TrayMenu menu) override;
  QCoro::Task<> remove() override;
  Stream<TrayAction> actions() const override { return actions_.stream(); }
  Stream<Signal> menuOpened() const override { return menuOpened_.stream(); }
  Stream<Signal> iconActivations() const override { return iconActivations_.stream(); }
  bool isShown() const override { return icon_ != nullptr; }

  // Draws `label` (empty: nothing) as a count over the icon.
  void setBadgeLabel(const QString& label);
  QString badgeLabel() const { return badge_; }

  // For tests: the icon, its menu, and how many times the menu was built.
  QSystemTrayIcon* icon() const { return icon_; }
  QMenu* menu() const;
  int menuBuilds() const { return builds_; }
  // Acts as a click on the menu item showing `label`, at any depth; false when none.
  bool triggerItem(const QString& label);

  // The program's icon, drawn from the bundled logo.
  static QIcon programIcon();

 public Q_SLOTS:
  // Asks again whether the desktop has a tray: makes the icon for the kept
  // menu when one appeared, takes it away when the tray went.
  void recheck();

 private:
  struct BuiltMenu;
  bool createIcon(const QString& title);
  void dropIcon();
  void refreshImage();
  void waitForTray(bool waiting);

  Availability available_;
  Clock& clock_;
  std::unique_ptr<TimerHandle> recheckTimer_;
  std::optional<TrayMenu> waiting_;
  QSystemTrayIcon* icon_ = nullptr;
  std::unique_ptr<BuiltMenu> built_;
  std::optional<TrayMenu> lastShown_;
  QString badge_;
  int builds_ = 0;
  StreamController<TrayAction> actions_;
  StreamController<Signal> menuOpened_;
  StreamController<Signal> iconActivations_;
};

}  // namespace talvio
