/*
 * Gathers the tray menu's inputs from the session, launch, call, profile, connection, unread and
 * mute sources into one TrayMenuState. The sources are watched rather than read once, so a change
 * in one of them produces a new state.
 */
#include "app/desktop/tray_menu_state.h"

#include "app/desktop/launch_at_login.h"
#include "app/shell/shell_hooks.h"
#include "core/di/api_providers.h"
#include "features/account/application/my_profile_provider.h"
#include "features/auth/application/session_controller.h"

namespace talvio {

const Provider<TrayMenuState> trayMenuStateProvider{
    QStringLiteral("trayMenuStateProvider"),
    [](Ref& ref) {
      TrayMenuState state;
      state.signedIn =
          ref.watch(sessionControllerProvider.select([](const AppGate& gate) { return gate == AppGate::signedIn(); }));
      state.launchAtLoginSupported = ref.watch(launchAtLoginServiceProvider)->isSupported();
      const AsyncValue<bool> launch = ref.watch(launchAtLoginSettingProvider);
      // While the setting has no value yet, the item counts as unchecked.
      state.launchAtLoginEnabled = launch.valueOrNull() && *launch.valueOrNull();
      // Signed out, the account's providers below are not touched, and their fields keep the
      // defaults: no name, 0 unread, no mute, mute not offered.
      if (!state.signedIn) return state;
      state.callPeerName = ref.watch(shellCallPeerNameProvider);
      const AsyncValue<Person> profile = ref.watch(myProfileProvider);
      if (const Person* person = profile.valueOrNull()) state.profileName = person->name;
      state.connection = connectionStatusNow(ref);
      state.unreadCount = ref.watch(shellUnreadTotalProvider);
      state.mute = ref.watch(shellMuteProvider);
      state.muteOffered = static_cast<bool>(shellHooks().applyMute);
      return state;
    },
    ProviderOptions{true}};

}  // namespace talvio
