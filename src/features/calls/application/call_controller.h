#pragma once

#include "core/di/di.h"
#include "core/utils/lifetime.h"
#include "features/calls/domain/call.h"
#include "features/calls/domain/call_permissions.h"
#include "features/calls/domain/call_signal.h"
#include "features/calls/domain/call_timings.h"
#include "features/calls/domain/media_devices.h"
#include "features/calls/domain/media_engine.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace talvio {

// The state machine of the one call the app can have, and the only writer of
// `Call`. Every asynchronous step carries the attempt number it started under
// and acts only while that number is current and the build still stands.
class CallController : public Notifier<std::optional<Call>> {
 public:
  std::optional<Call> build(Ref& ref) override;

  QCoro::Task<bool> startCall(CallPeer peer, CallMedia media);
  QCoro::Task<bool> callAgain();
  QCoro::Task<> callWithVoiceOnly();
  QCoro::Task<> allowMicrophone();
  QCoro::Task<> openSettings();
  void dismiss();
  QCoro::Task<> accept(bool voiceOnly = false);
  void decline(bool backendKnows = false);
  void hangUp();
  // Hangs up as hangUp does, but completes only once the server has heard of it.
  QCoro::Task<> hangUpAndWait();

  void toggleMute();
  void toggleCamera();
  void flipCamera();
  void toggleControls();
  QCoro::Task<bool> switchToVideo();
  bool pressSpeaker();
  void setAudioRoute(AudioRoute route);

  // The attempt number (tests).
  int attempt() const { return attempt_; }

  static AudioRoute defaultRoute(CallMedia media, const AudioRoutes& routes);
  static CallEndReason refusalReason(const AppFailure& failure);

 private:
  std::optional<Call> current() const;
  void publish(std::optional<Call> call);
  bool isCurrent(const LifetimeGuard& alive, int attempt) const { return alive && attempt == attempt_; }
  int newAttempt();
  void cancelTimers();
  void setPhase(CallPhase phase);
  CallFlags initialFlags(CallMedia media) const;
  void setDevices(MediaDevices devices);
  void quietly(QCoro::Task<Result<void>> request);
  void engineCommand(QCoro::Task<> command, const QString& what);
  void touch();
  void startControlsTimer();
  void startTicker();
  void armConnectTimer(int attempt);

  QCoro::Task<> prepare(int attempt, LifetimeGuard alive);
  QCoro::Task<> cameraCheck(int attempt, LifetimeGuard alive);
  QCoro::Task<> dial(int attempt, LifetimeGuard alive);
  QCoro::Task<> join(int attempt, QString callId, CallMediaAccess access, bool camera, bool microphone);
  // `crossed`: answering the peer's call that crossed this side's own, which
  // is already shown as connecting rather than ringing.
  QCoro::Task<> answer(bool voiceOnly, int attempt, LifetimeGuard alive, bool crossed = false);
  bool crosses(const Call& call, const IncomingCallSignal& incoming) const;
  void resolveCrossing();
  void takeCrossing();
  void outgoingAccepted(const CallAcceptedSignal& signal);
  void onSignal(const CallSignal& signal);
  void onMediaEvent(const MediaEvent& event);
  void routesChanged(const AudioRoutes& routes);
  void endCall(CallEndReason reason);
  void clear();
  void disposeBuild();

  std::shared_ptr<CallSignalingRepository> signaling_;
  std::shared_ptr<MediaEngine> engine_;
  std::shared_ptr<CallPermissions> permissions_;
  std::shared_ptr<CallMediaDevices> mediaDevices_;
  std::shared_ptr<CallClock> clock_;
  CallTimings timings_;
  std::unique_ptr<CallTimer> ringTimer_;
  std::unique_ptr<CallTimer> connectTimer_;
  std::unique_ptr<CallTimer> reconnectTimer_;
  std::unique_ptr<CallTimer> controlsTimer_;
  std::unique_ptr<CallTimer> ticker_;
  std::unique_ptr<CallTimer> endScreenTimer_;
  int attempt_ = 0;
  std::optional<Call> lastCall_;
  bool requestingMicrophone_ = false;
  std::vector<CallSignal> queuedSignals_;
  // The peer's call to this side that arrived while this side was calling the
  // peer, held until it is clear which of the two calls goes on.
  std::optional<IncomingCallSignal> crossing_;
  MediaDevices devices_{true, true};
  Lifetime lifetime_;
};

}  // namespace talvio
