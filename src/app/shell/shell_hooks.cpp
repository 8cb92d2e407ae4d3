#include "app/shell/shell_hooks.h"

namespace talvio {

ShellHooks& shellHooks() {
  static ShellHooks hooks;
  return hooks;
}

const Provider<int> shellUnreadTotalProvider{QStringLiteral("shellUnreadTotalProvider"),
                                             [](Ref& ref) { return shellHooks().unreadTotal(ref); }};

const Provider<bool> shellChatSearchingProvider{QStringLiteral("shellChatSearchingProvider"),
                                               [](Ref& ref) { return shellHooks().chatSearching(ref); }};

const Provider<bool> shellCallsAvailableProvider{QStringLiteral("shellCallsAvailableProvider"),
                                                 [](Ref& ref) { return shellHooks().callsAvailable(ref); }};

const Provider<int> shellMissedCallCountProvider{QStringLiteral("shellMissedCallCountProvider"),
                                                 [](Ref& ref) { return shellHooks().missedCallCount(ref); }};

const Provider<std::optional<QString>> shellCallPeerNameProvider{
    QStringLiteral("shellCallPeerNameProvider"), [](Ref& ref) { return shellHooks().callPeerName(ref); }};

const Provider<std::optional<TrayMute>> shellMuteProvider{QStringLiteral("shellMuteProvider"),
                                                          [](Ref& ref) { return shellHooks().mute(ref); }};

}  // namespace talvio
