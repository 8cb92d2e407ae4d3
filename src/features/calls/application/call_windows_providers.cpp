/*
 * Decides whether calls get windows of their own and builds the session that runs them. The
 * decision passes from host to mode to a plain yes or no, each provider watching the one before,
 * so replacing the host changes the whole chain. The session joins the window factory, the
 * channel's main side and the call clock, and gets a callback for bringing the main window
 * forward.
 */
#include "features/calls/application/call_windows_providers.h"

#include "core/diagnostics/uncaught_errors.h"
#include "features/calls/application/call_actions.h"
#include "features/calls/application/call_providers.h"
#include "features/calls/data/desktop/window_call_channel.h"

namespace talvio {

const Provider<CallWindowsHost> callWindowsHostProvider{QStringLiteral("callWindowsHostProvider"),
                                                        [](Ref&) { return CallWindowsHost::current(); }};

const Provider<CallWindowsMode> callWindowsModeProvider{
    QStringLiteral("callWindowsModeProvider"), [](Ref& ref) { return ref.watch(callWindowsHostProvider).mode(); }};

// Tests for "not inline" rather than "separate", so a mode added later would count as separate
// windows.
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
      auto focus = [window](bool evenIfHidden) -> QCoro::Task<> {
        // Without evenIfHidden a main window that is not visible stays as it is; with it, the
        // question is skipped and the window is shown and focused in any case.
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
      // The closure keeps the session until the provider goes; its dispose() is a task and runs on
      // its own.
      ref.onDispose([session] { spawn(session->dispose()); });
      return session;
    }};

}  // namespace talvio
