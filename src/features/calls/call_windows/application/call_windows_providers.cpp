/*
 * Wires the separate call window into the container. The host's answer becomes a mode and then a
 * yes or no, which the two overrides read to choose between the window-backed classes and the main
 * window's own. In separate mode the call host and the media engine take the same session from
 * callWindowSessionProvider, so both talk to one window. Objects that listen are started right
 * after they are made and are disposed through the Ref that built them.
 */
#include "features/calls/call_windows/application/call_windows_providers.h"

#include "core/config/app_config.h"
#include "core/config/config_providers.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/network/backend_capabilities.h"
#include "core/theme/theme_mode_setting.h"
#include "features/calls/application/call_actions.h"
#include "features/calls/application/call_media_providers.h"
#include "features/calls/application/call_providers.h"
#include "features/calls/call_windows/application/call_window_media_engine.h"
#include "features/calls/call_windows/application/multi_window_call_host.h"
#include "features/calls/call_windows/data/window_call_channel.h"

namespace talvio {

const Provider<CallWindowsHost> callWindowsHostProvider{QStringLiteral("callWindowsHostProvider"),
                                                        [](Ref&) { return CallWindowsHost::current(); }};

const Provider<CallWindowsMode> callWindowsModeProvider{
    QStringLiteral("callWindowsModeProvider"), [](Ref& ref) { return ref.watch(callWindowsHostProvider).mode(); }};

const Provider<bool> realCallWindowsProvider{QStringLiteral("realCallWindowsProvider"), [](Ref& ref) {
                                               return ref.watch(callWindowsModeProvider) != CallWindowsMode::inlineWindow;
                                             }};

const Provider<std::shared_ptr<CallWindowChannel>> callWindowChannelProvider{
    QStringLiteral("callWindowChannelProvider"), [](Ref&) -> std::shared_ptr<CallWindowChannel> {
      return std::make_shared<WindowCallChannel>(CallWindowSide::main);
    }};

const Provider<std::shared_ptr<CallWindowSession>> callWindowSessionProvider{
    QStringLiteral("callWindowSessionProvider"), [](Ref& ref) {
      const std::shared_ptr<CallMainWindow> window = ref.watch(callMainWindowProvider);
      // This coroutine reads `window` from its closure after suspending, so the closure, which the
      // session holds, has to outlive a running focus request.
      auto focus = [window](bool evenIfHidden) -> QCoro::Task<> {
        if (!evenIfHidden) {
          auto asking = window->isVisible();
          if (!co_await std::move(asking)) co_return;
        }
        auto showing = window->showAndFocus();
        co_await std::move(showing);
      };
      auto session = std::make_shared<CallWindowSession>(ref.watch(callWindowFactoryProvider),
                                                         ref.watch(callWindowChannelProvider),
                                                         ref.watch(callClockProvider), std::move(focus));
      // Disposal is a coroutine and this callback cannot await it, so it is spawned; the captured
      // pointer keeps the session alive until then.
      ref.onDispose([session] { spawn(session->dispose()); });
      return session;
    }};

std::vector<Override> separateCallWindowOverrides() {
  std::vector<Override> overrides;
  overrides.push_back(callWindowHostProvider.overrideWith([](Ref& ref) -> std::shared_ptr<CallWindowHost> {
    if (!ref.watch(realCallWindowsProvider)) return ref.watch(inAppCallHostProvider);
    const Ref kept = ref;
    // The host asks for the theme name whenever it sends a show or an update, which can happen
    // after this provider has gone; the mounted check then yields "system" instead of a read.
    auto host = std::make_shared<MultiWindowCallHost>(
        ref.watch(callWindowSessionProvider), ref.watch(inAppCallHostProvider), [kept] {
          return kept.mounted() ? themeModeName(kept.read(themeModeProvider)) : QStringLiteral("system");
        });
    // Kept out of the constructor because start() needs weak_from_this(), which works once a
    // shared_ptr owns the host.
    host->start();
    ref.listen(themeModeProvider, [host](const ThemeMode&) { host->refreshTheme(); });
    ref.onDispose([host] { host->dispose(); });
    return host;
  }));
  overrides.push_back(mediaEngineProvider.overrideWith([](Ref& ref) -> std::shared_ptr<MediaEngine> {
    if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
    if (!ref.watch(backendCapabilitiesProvider).calls) return std::make_shared<NoMediaEngine>();
    // Captures the channel, not the Ref, so a local engine can still be made later, on demand.
    auto makeLocal = [channel = ref.read(callDevicesChannelProvider)] { return makeLiveKitMediaEngine(channel); };
    if (!ref.watch(realCallWindowsProvider)) {
      auto engine = makeLocal();
      ref.onDispose([engine] { engine->dispose(); });
      return engine;
    }
    // The call window runs the media when there is one; the local engine stands in otherwise.
    auto engine = std::make_shared<CallWindowMediaEngine>(ref.watch(callWindowSessionProvider), makeLocal);
    engine->start();
    // The window engine stops before the local one it may be using. localEngine() is asked at
    // disposal, since the local engine may have been made late or not at all.
    ref.onDispose([engine] {
      engine->dispose();
      if (const auto local = engine->localEngine()) local->dispose();
    });
    return engine;
  }));
  return overrides;
}

}  // namespace talvio
