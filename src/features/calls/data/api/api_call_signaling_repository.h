#pragma once

#include "core/network/api_client.h"
#include "core/network/foreground_signal.h"
#include "shared/realtime/realtime_feed.h"
#include "core/network/shared_load.h"
#include "core/utils/clock.h"
#include "core/utils/reactive/stream_controller.h"
#include "core/utils/reactive/subscription.h"
#include "features/calls/data/api/dto/call_dto.h"
#include "features/calls/domain/call_signal.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace talvio {

// The paths of the calls API; every id is one percent-encoded segment.
struct CallApiPaths {
  static QString call(const QString& callId);
  static QString start(const QString& chatId);
  static QString accept(const QString& callId);
  static QString decline(const QString& callId);
  static QString end(const QString& callId);
  static QString active();
};

// Backend codes of the calls API as failures, for ApiClient's recover step.
std::optional<AppFailure> callFailureOf(const ApiError& error);

// Calls over the REST API, followed through realtime events, re-reads, polls
// and the active-call read; every call object goes through one serial chain,
// and work of an older session generation ends without effect.
class ApiCallSignalingRepository final : public CallSignalingRepository,
                                         public std::enable_shared_from_this<ApiCallSignalingRepository> {
 public:
  using WhoIsSignedIn = std::function<QCoro::Task<std::optional<QString>>()>;
  using NameLookup = std::function<QCoro::Task<std::optional<QString>>(QString personId, QString chatId)>;
  using ChatForPeer = std::function<QCoro::Task<Result<QString>>(QString personId)>;
  using BearerToken = std::function<QCoro::Task<std::optional<QString>>()>;
  // Whether the chat is the direct chat with that person.
  using DirectChatCheck = std::function<QCoro::Task<bool>(QString chatId, QString personId)>;

  ApiCallSignalingRepository(std::shared_ptr<ApiClient> api, WhoIsSignedIn whoIsSignedIn,
                             std::shared_ptr<ForegroundSignal> foreground, NameLookup nameLookup,
                             ChatForPeer chatForPeer, std::shared_ptr<RealtimeFeed> realtime,
                             Stream<bool> sessionChanges, BearerToken bearerToken);
  ~ApiCallSignalingRepository() override;

  // Calls whose chat is not the direct chat with the peer are dropped; without
  // a check every chat is taken as it comes.
  void setDirectChatCheck(DirectChatCheck check) { directChatCheck_ = std::move(check); }

  // Subscribes to the session, the realtime feed and the foreground signal;
  // called once, right after construction (it needs shared_from_this).
  void attach();

  Stream<CallSignal> signals() const override { return signals_.stream(); }
  QCoro::Task<Result<QString>> start(QString peerId, CallMedia media) override;
  QCoro::Task<Result<CallMediaAccess>> accept(QString callId) override;
  QCoro::Task<Result<void>> decline(QString callId) override;
  QCoro::Task<Result<void>> cancel(QString callId) override;
  QCoro::Task<Result<void>> end(QString callId) override;

  // Reads the active call and every live tracked call again; a running
  // recovery is shared.
  QCoro::Task<> recover();
  Stream<CallHistoryEntry> callLog() const { return callLog_.stream(); }
  // True: another person may now be signed in; false: signed out.
  Stream<bool> sessionResets() const { return sessionResets_.stream(); }
  void dispose();

  // How many calls are tracked (tests).
  int trackedCount() const { return static_cast<int>(tracked_.size()); }
  // How many declines and ends wait for the backend to take them (tests).
  int pendingCloseCount() const { return static_cast<int>(pendingCloses_.size()); }
  // The delay of the planned poll, if one is planned (tests).
  std::optional<std::chrono::milliseconds> plannedPoll() const { return plannedPoll_; }

  static constexpr int kTrackedLimit = 32;

 private:
  enum class Role { caller, callee };
  struct Tracked {
    QString callId;
    Role role = Role::caller;
    std::optional<CallDto> call;
    std::optional<CallMediaAccess> access;
    std::optional<QString> callerName;
    std::optional<QString> calleeName;
    bool announced = false;
    bool acceptingHere = false;
    bool acceptedSignalled = false;
    bool closedHere = false;
    bool gone = false;
    bool ended = false;
    bool endSignalled = false;
    bool logged = false;
  };
  using TrackedPtr = std::shared_ptr<Tracked>;

  bool stale(int generation) const { return disposed_ || generation != generation_; }
  bool isLive(const Tracked& tracked) const;
  TrackedPtr find(const QString& callId) const;
  TrackedPtr track(const QString& callId, Role role);
  std::shared_ptr<SharedLoad<bool>> enqueue(std::function<QCoro::Task<>()> job);
  QCoro::Task<std::optional<QString>> signedInUser();
  QCoro::Task<> apply(CallDto call, bool rerun);
  void acceptedSignal(Tracked& tracked);
  void endSignal(Tracked& tracked);
  QCoro::Task<QString> nameOf(TrackedPtr tracked, bool caller, int generation);
  QCoro::Task<> logEnded(TrackedPtr tracked, int generation);
  QCoro::Task<> logClosedHere(TrackedPtr tracked);
  QCoro::Task<> logBusy(QString peerId, QString chatId, CallMedia media);
  QCoro::Task<Result<void>> close(QString callId, QString verb);
  // Posts a decline or an end; one that could not reach the backend is kept
  // and sent again at the next recovery, poll or start until it is taken.
  QCoro::Task<Result<void>> postClose(QString callId, QString verb);
  QCoro::Task<> sendPendingCloses();
  QCoro::Task<> sendPendingClosesNow();
  void forgetPendingClose(const QString& callId);
  QCoro::Task<> reread(TrackedPtr tracked, int generation);
  QCoro::Task<> pollRound(int generation);
  QCoro::Task<> runRecovery();
  // Reads the person's active call and applies it; none when there is none or
  // it could not be read (`read` then stays false).
  QCoro::Task<std::optional<CallDto>> readActiveCall(int generation, bool* read = nullptr);
  QCoro::Task<> onSessionSaved();
  QCoro::Task<> endStartedBeforeSignOut(QString callId, std::optional<QString> token);
  void replan();
  void reset(bool signedIn);
  static void logWarning(const QString& message);

  std::shared_ptr<ApiClient> api_;
  WhoIsSignedIn whoIsSignedIn_;
  std::shared_ptr<ForegroundSignal> foreground_;
  NameLookup nameLookup_;
  ChatForPeer chatForPeer_;
  std::shared_ptr<RealtimeFeed> realtime_;
  Stream<bool> sessionChanges_;
  BearerToken bearerToken_;
  DirectChatCheck directChatCheck_;

  // Insertion-ordered.
  std::list<TrackedPtr> tracked_;
  int generation_ = 0;
  std::shared_ptr<SharedLoad<std::optional<QString>>> signedIn_;
  std::optional<QString> knownPerson_;
  std::shared_ptr<SharedLoad<bool>> chainTail_;
  std::shared_ptr<SharedLoad<bool>> recovery_;
  struct PendingClose {
    QString callId;
    QString verb;
  };
  // Oldest first.
  std::list<PendingClose> pendingCloses_;
  std::shared_ptr<SharedLoad<bool>> closing_;
  std::unique_ptr<TimerHandle> pollTimer_;
  std::optional<std::chrono::milliseconds> plannedPoll_;
  std::optional<int> pollingGeneration_;
  bool disposed_ = false;
  int busyCounter_ = 0;
  StreamController<CallSignal> signals_;
  StreamController<CallHistoryEntry> callLog_;
  StreamController<bool> sessionResets_;
  SubscriptionBag subscriptions_;
};

}  // namespace talvio
