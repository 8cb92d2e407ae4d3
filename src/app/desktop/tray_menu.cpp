/*
 * Turns a TrayMenuState into the tray's tooltip and ordered menu entries, and gives the menu types
 * their comparison and their text form. buildTrayMenu() works from its arguments alone, so equal
 * states with the same texts give menus that compare equal, which lets a caller tell whether
 * anything changed. Small helpers make single items, the status line and the mute submenu.
 */
#include "app/desktop/tray_menu.h"

#include "app/shell/shell_hooks.h"
#include "l10n/app_localizations.h"

namespace talvio {

namespace {

// Indexed by the numeric value of TrayAction, so the order must match the enum: quit has value 7
// and reads the eighth name. An action added without a name at the same position would get the
// wrong text or read past the end.
const char* const actionNames[] = {"open",        "muteOneHour", "muteEightHours",      "muteTwoDays",
                                   "muteForever", "unmute",      "toggleLaunchAtLogin", "quit"};

TrayMenuItem item(QString label, std::optional<TrayAction> action, bool enabled = true,
                  std::optional<bool> checked = std::nullopt) {
  TrayMenuItem entry;
  entry.label = std::move(label);
  entry.action = action;
  entry.enabled = enabled;
  entry.checked = checked;
  return entry;
}

QString statusText(const AppLocalizations& texts, ConnectionStatus connection) {
  switch (connection) {
    case ConnectionStatus::online:
      return texts.trayConnected();
    case ConnectionStatus::connecting:
      return texts.trayConnecting();
    case ConnectionStatus::offline:
      break;
  }
  return texts.trayNoConnection();
}

// The four durations carry a check mark even when it is false, so they stay check boxes while
// nothing is muted; at most one is true, as a mute has a single choice. Unmute has no check mark
// and is enabled only while there is a mute.
std::vector<TrayMenuEntry> muteSubmenu(const AppLocalizations& texts, const std::optional<TrayMute>& mute) {
  const auto checked = [&](TrayMuteChoice choice) { return mute && mute->choice == choice; };
  return {
      item(texts.trayMuteOneHour(), TrayAction::muteOneHour, true, checked(TrayMuteChoice::oneHour)),
      item(texts.trayMuteEightHours(), TrayAction::muteEightHours, true, checked(TrayMuteChoice::eightHours)),
      item(texts.trayMuteTwoDays(), TrayAction::muteTwoDays, true, checked(TrayMuteChoice::twoDays)),
      item(texts.trayMuteForever(), TrayAction::muteForever, true, checked(TrayMuteChoice::forever)),
      TrayMenuSeparator{},
      item(texts.trayUnmute(), TrayAction::unmute, mute.has_value()),
  };
}

}  // namespace

QString trayActionText(TrayAction action) {
  return QStringLiteral("TrayAction.") + QLatin1String(actionNames[static_cast<int>(action)]);
}

// Nested entries come back to this operator through the variant, so a difference at any depth
// makes two menus unequal.
bool TrayMenuItem::operator==(const TrayMenuItem& other) const {
  return label == other.label && action == other.action && checked == other.checked && enabled == other.enabled &&
         submenu == other.submenu;
}

QString TrayMenuItem::toString() const {
  return QStringLiteral("TrayMenuItem(") + label + QStringLiteral(", ") +
         (action ? trayActionText(*action) : QStringLiteral("null")) + QStringLiteral(")");
}

TrayMenu buildTrayMenu(const AppLocalizations& texts, const TrayMenuState& state, const QString& productName) {
  TrayMenu menu;
  // A call outranks unread messages: with a peer name and 3 unread, the tooltip names the call,
  // and the 3 shows only in the status line below.
  if (state.callPeerName) {
    menu.tooltip = texts.callScreenOnCall(*state.callPeerName);
  } else if (state.unreadCount > 0) {
    menu.tooltip = texts.trayTooltipUnread(state.unreadCount);
  } else {
    menu.tooltip = productName;
  }

  auto& entries = menu.entries;
  if (state.signedIn) {
    if (state.profileName && !state.profileName->isEmpty()) entries.push_back(item(*state.profileName, {}, false));
    const QString status = statusText(texts, state.connection);
    entries.push_back(
        item(state.unreadCount > 0 ? texts.trayStatusWithUnread(status, state.unreadCount) : status, {}, false));
    entries.push_back(TrayMenuSeparator{});
  }
  // Open, Quit and its note appear in every state, so a signed-out user can still reach the window
  // or end the program.
  entries.push_back(item(texts.trayOpen(), TrayAction::open));
  if (state.signedIn && state.muteOffered) {
    TrayMenuItem mute = item(texts.trayMute(), {});
    mute.submenu = muteSubmenu(texts, state.mute);
    entries.push_back(std::move(mute));
  }
  if (state.launchAtLoginSupported) {
    entries.push_back(
        item(texts.trayStartWithComputer(), TrayAction::toggleLaunchAtLogin, true, state.launchAtLoginEnabled));
  }
  entries.push_back(TrayMenuSeparator{});
  entries.push_back(item(texts.trayQuit(), TrayAction::quit));
  entries.push_back(item(texts.trayQuitNote(), {}, false));
  return menu;
}

}  // namespace talvio
