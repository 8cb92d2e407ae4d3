#pragma once

#include "core/di/build_slot.h"
#include "core/di/di.h"
#include "features/calls/application/desktop_call_windows.h"
#include "features/calls/application/in_app_call_host.h"
#include "features/calls/domain/call.h"
#include "features/calls/domain/call_main_window.h"

#include <QCoroTask>
#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace talvio {

class AppLocalizations;
class AppRouter;
class ConversationActions;
class ComposerFocusRequest;

// The main window as the calls bring it forward: the desktop shell's window
// controller, which the wiring hands over through the slot.
extern const Provider<std::shared_ptr<CallMainWindow>> callMainWindowProvider;
extern constinit BuildSlot<std::shared_ptr<CallMainWindow>> callMainWindowSlot;
// The host that draws the call inside the main window; the layer and the
// driver share it.
extern const Provider<std::shared_ptr<InAppCallHost>> inAppCallHostProvider;
// The host the driver uses: the in-app one (calls stay in the main window).
// Where calls run in separate windows, the call windows' overrides replace it.
extern const Provider<std::shared_ptr<CallWindowHost>> callWindowHostProvider;
// The driver between the controller and the host; inactive without calls.
extern const Provider<std::shared_ptr<DesktopCallWindows>> desktopCallWindowsProvider;

// The one way screens start a call: a new call when there is none, else the
// current call (of any phase) comes back to the front.
void startCallWith(ProviderContainer& container, const CallPeer& peer, CallMedia media);
// Brings the current call back to the front.
void returnToCall(ProviderContainer& container);

// Opens the direct chat with the peer (asking the server only when its id is
// unknown) and goes there; `onFailed` hears of a failure other than a revoked session.
QCoro::Task<> openChatWithPeerUsing(std::shared_ptr<ConversationActions> actions,
                                    std::shared_ptr<ComposerFocusRequest> focus, CallPeer peer,
                                    std::shared_ptr<AppRouter> router, bool compose = false,
                                    std::function<void()> onFailed = {});
QCoro::Task<> openChatWithPeer(ProviderContainer& container, CallPeer peer, bool compose = false,
                               std::function<void()> onFailed = {});

// "00:07", "12:34", "1:02:03".
QString formatCallTimer(std::chrono::seconds elapsed);
// "Under 1 min", "5 min", "2 h", "2 h 5 min".
QString formatCallHistoryDuration(std::chrono::milliseconds length, const AppLocalizations& texts);
// "Today, 14:05", "Yesterday, 9:30 AM", "Mon, 14:05", "3 May, 14:05", "3 May 2025, 14:05".
QString formatCallHistoryWhen(const QDateTime& time, const AppLocalizations& texts, const QDateTime& now,
                              bool use24Hours);
// "Outgoing · Today, 14:05 · No answer", "Missed · Yesterday, 9:30 AM".
QString callHistoryDetail(const CallHistoryEntry& entry, const AppLocalizations& texts, const QDateTime& now,
                          bool use24Hours);

}  // namespace talvio
