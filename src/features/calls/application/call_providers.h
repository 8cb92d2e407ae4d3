#pragma once

#include "core/di/di.h"
#include "features/calls/application/call_controller.h"
#include "features/calls/domain/call.h"
#include "features/calls/domain/call_history_repository.h"
#include "features/calls/domain/call_signal.h"
#include "features/calls/domain/call_timings.h"

#include <QList>

#include <memory>
#include <optional>

namespace talvio {

class LocalCache;
class PeopleRepository;

extern const Provider<CallTimings> callTimingsProvider;
extern const Provider<std::shared_ptr<CallClock>> callClockProvider;
// NoCallSignalingRepository when the backend has no calls; else an
// ApiCallSignalingRepository, recovered right away and disposed with the provider.
extern const Provider<std::shared_ptr<CallSignalingRepository>> callSignalingRepositoryProvider;
// The name of the other side of a call: the people cache's, else the direct
// chat's; else the backend's, with the chat's name (the peer's or the group's
// title) when the backend has none. Blank names count as none.
QCoro::Task<std::optional<QString>> callPeerName(std::shared_ptr<LocalCache> cache,
                                                 std::shared_ptr<PeopleRepository> people, QString personId,
                                                 QString chatId);
// In memory over the signalling's call log; empty when calls are off.
extern const Provider<std::shared_ptr<CallHistoryRepository>> callHistoryRepositoryProvider;
// The one call of the app (none: no call).
extern const NotifierProvider<CallController> callControllerProvider;

// Whether calls are offered at all: the backend's capability (the platform
// check always passes on the desktop).
extern const Provider<bool> callsAvailableProvider;
// Whether the operating system's own call screen may be used: never on the desktop.
extern const Provider<std::optional<bool>> systemCallsEnabledProvider;
extern const StreamProvider<QList<CallHistoryEntry>> callHistoryProvider;
extern const StreamProvider<int> missedCallCountProvider;

// The two history actions the calls view offers.
class CallHistoryActions {
 public:
  explicit CallHistoryActions(std::shared_ptr<CallHistoryRepository> repository)
      : repository_(std::move(repository)) {}
  QCoro::Task<Result<void>> markMissedSeen() { return repository_->markMissedSeen(); }
  QCoro::Task<Result<void>> remove(QString id) { return repository_->remove(std::move(id)); }

 private:
  std::shared_ptr<CallHistoryRepository> repository_;
};
extern const Provider<std::shared_ptr<CallHistoryActions>> callHistoryActionsProvider;

}  // namespace talvio

#include "features/calls/domain/call_system_bridge.h"

namespace talvio {

extern const Provider<std::shared_ptr<CallSystemBridge>> callSystemBridgeProvider;

// Keeps the operating system's call picture in step with the app's call. On
// the desktop system calls are off: the bridge is told so once, and nothing
// else reaches it.
class CallSystemSync final : public Notifier<CallSystemState> {
 public:
  CallSystemState build(Ref& ref) override;
  void acceptOnLockScreen() {}
  void declineOnLockScreen() {}
  void callScreenShown() {}

 private:
  std::optional<bool> enabled_;
};
extern const NotifierProvider<CallSystemSync> callSystemSyncProvider;

}  // namespace talvio
