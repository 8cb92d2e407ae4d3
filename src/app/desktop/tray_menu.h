#pragma once

#include "app/shell/tray_mute.h"
#include "core/network/connection_monitor.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace talvio {

class AppLocalizations;

// What a tray menu item asks the desktop shell to do.
enum class TrayAction {
  open,
  muteOneHour,
  muteEightHours,
  muteTwoDays,
  muteForever,
  unmute,
  toggleLaunchAtLogin,
  quit
};

// "TrayAction.open"
QString trayActionText(TrayAction action);

struct TrayMenuItem;
struct TrayMenuSeparator {
  bool operator==(const TrayMenuSeparator&) const = default;
};
using TrayMenuEntry = std::variant<TrayMenuItem, TrayMenuSeparator>;

// One line of the menu: a check box when `checked` is present, a submenu when
// `submenu` is; without an action a click does nothing.
struct TrayMenuItem {
  QString label;
  std::optional<TrayAction> action;
  std::optional<bool> checked;
  bool enabled = true;
  std::optional<std::vector<TrayMenuEntry>> submenu;

  bool operator==(const TrayMenuItem& other) const;
  // "TrayMenuItem(Open Talvio, TrayAction.open)"
  QString toString() const;
};

struct TrayMenu {
  QString tooltip;
  std::vector<TrayMenuEntry> entries;
  bool operator==(const TrayMenu&) const = default;
};

// What the menu is made from.
struct TrayMenuState {
  bool signedIn = false;
  std::optional<QString> profileName;
  ConnectionStatus connection = ConnectionStatus::online;
  int unreadCount = 0;
  std::optional<TrayMute> mute;
  // Whether the mute submenu can be offered at all (a mute service is plugged in).
  bool muteOffered = false;
  bool launchAtLoginSupported = false;
  bool launchAtLoginEnabled = false;
  std::optional<QString> callPeerName;

  bool operator==(const TrayMenuState&) const = default;
};

// The menu for `state`; `productName` names the program in the tooltip.
TrayMenu buildTrayMenu(const AppLocalizations& texts, const TrayMenuState& state,
                       const QString& productName = QStringLiteral("Talvio"));

}  // namespace talvio
