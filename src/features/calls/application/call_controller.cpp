/*
 * Runs one call at a time as a state machine: a step reads the current call, changes a copy and
 * publishes it. Steps are set off by the user, by backend signals, by media engine events and by
 * timers. An outgoing call passes through startCall, prepare, cameraCheck, dial, outgoingAccepted
 * and join; an incoming one through onSignal, accept, answer and join. Both count as connected
 * only when the engine reports it. Work that outlives a wait carries an attempt number and a
 * lifetime guard, and ending or replacing a call raises the number, so late answers and timers can
 * tell that they are stale.
 */
#include "features/calls/application/call_controller.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/overloaded.h"
#include "features/calls/application/call_media_providers.h"
#include "features/calls/application/call_providers.h"

namespace talvio {

namespace {

const QString kCallControllerLog = QStringLiteral("talvio.calls");

void logCallWarning(const QString& message) { developerLog(kCallControllerLog, LogLevel::warning, message); }

// Call it only inside a catch block: outside one std::current_exception() is null and there is no
// error to name.
void logCallError(const QString& message) {
  developerLog(kCallControllerLog, LogLevel::warning, message + errorTypeName(std::current_exception()));
}

// Drops the rest of a second, so 1999 ms gives 1, and gives 0 when the clock has gone backwards.
std::chrono::seconds wholeSecondsSince(const QDateTime& from, const QDateTime& now) {
  const qint64 ms = from.msecsTo(now);
  return std::chrono::seconds(ms < 0 ? 0 : ms / 1000);
}

// The phases past ringing and before the end, in which the server is told end() and not cancel()
// or decline().
bool inProgressOrConnecting(const CallPhase& phase) {
  return phase.is<CallConnecting>() || phase.is<CallConnected>() || phase.is<CallReconnecting>();
}

}  // namespace

std::optional<Call> CallController::build(Ref& ref) {
  lifetime_.renew();
  // The signaling and the engine are watched, the rest is read once: a change of either of these
  // two rebuilds the controller, and disposeBuild then ends a call that is under way.
  signaling_ = ref.watch(callSignalingRepositoryProvider);
  engine_ = ref.watch(mediaEngineProvider);
  permissions_ = ref.read(callPermissionsProvider);
  mediaDevices_ = ref.read(callMediaDevicesProvider);
  clock_ = ref.read(callClockProvider);
  timings_ = ref.read(callTimingsProvider);
  lifetime_ += signaling_->signals().listen(
      [this](const CallSignal& signal) { onSignal(signal); },
      [](std::exception_ptr error) {
        developerLog(kCallControllerLog, LogLevel::warning,
                     QStringLiteral("signal stream failed: ") + errorTypeName(error));
      });
  lifetime_ += engine_->events().listen(
      [this](const MediaEvent& event) { onMediaEvent(event); },
      [](std::exception_ptr error) {
        developerLog(kCallControllerLog, LogLevel::warning,
                     QStringLiteral("media stream failed: ") + errorTypeName(error));
      });
  ref.onDispose([this] { disposeBuild(); });
  // Emptied together with the state returned below, as lastCall_ mirrors the published state.
  lastCall_.reset();
  return std::nullopt;
}

void CallController::disposeBuild() {
  // Timers, queued signals and a held crossing call belong to the call being dropped, and the
  // raised attempt number makes coroutines that are still waiting stale.
  cancelTimers();
  queuedSignals_.clear();
  crossing_.reset();
  ++attempt_;
  // Reads lastCall_ and not current(), which answers nothing once the controller is unmounted.
  if (lastCall_) {
    // A rebuild must not leave the other party ringing or talking to nobody:
    // the call is ended at the server as a hang-up would, and the room left.
    const Call call = *lastCall_;
    if (call.id && signaling_) {
      if (call.phase.is<CallOutgoingRinging>()) {
        quietly(signaling_->cancel(*call.id));
      } else if (call.phase.is<CallIncomingRinging>()) {
        quietly(signaling_->decline(*call.id));
      } else if (inProgressOrConnecting(call.phase)) {
        quietly(signaling_->end(*call.id));
      }
    }
    if (call.phase.canMinimise() || call.phase.is<CallIncomingRinging>()) {
      logCallWarning(QStringLiteral("a call was ended because the call services were rebuilt"));
    }
    if (engine_) engineCommand(engine_->disconnect(), QStringLiteral("leave the call"));
  }
  lastCall_.reset();
  lifetime_.renew();
}

std::optional<Call> CallController::current() const {
  // After unmounting there is no call for anyone who asks, so the methods that start by checking
  // current() do nothing.
  if (!mounted()) return std::nullopt;
  return lastCall_;
}

void CallController::publish(std::optional<Call> call) {
  // Stored before setState, so a listener that calls back into the controller already finds the
  // new call. It is stored even when unmounted.
  lastCall_ = call;
  if (mounted()) setState(std::move(call));
}

int CallController::newAttempt() {
  // The timers go and the number rises together: what belonged to the previous attempt can no
  // longer act on the next one. The caller hands the returned number to everything it starts.
  cancelTimers();
  return ++attempt_;
}

void CallController::cancelTimers() {
  for (auto* timer : {&ringTimer_, &connectTimer_, &reconnectTimer_, &controlsTimer_, &ticker_, &endScreenTimer_}) {
    if (*timer) {
      (*timer)->cancel();
      timer->reset();
    }
  }
}

void CallController::setPhase(CallPhase phase) {
  if (auto call = current()) publish(call->withPhase(std::move(phase)));
}

// Bluetooth goes before wired, and both before the built-in routes. With only phone and speaker
// present, a voice call starts on the phone and a video call on the speaker. The speaker is also
// the answer when the set is empty.
AudioRoute CallController::defaultRoute(CallMedia media, const AudioRoutes& routes) {
  if (routes.contains(AudioRoute::bluetooth)) return AudioRoute::bluetooth;
  if (routes.contains(AudioRoute::wired)) return AudioRoute::wired;
  if (media == CallMedia::voice && routes.contains(AudioRoute::phone)) return AudioRoute::phone;
  return AudioRoute::speaker;
}

CallEndReason CallController::refusalReason(const AppFailure& failure) {
  // The backend gives its reason in the message of a validation failure on the field "call". An
  // unknown message falls through to the general failure.
  if (const auto* validation = failure.as<AppFailureValidation>(); validation && validation->field == "call") {
    if (validation->message == QLatin1String("peer_busy")) return CallEndReason::busy;
    if (validation->message == QLatin1String("already_in_call")) return CallEndReason::inCallElsewhere;
    if (validation->message == QLatin1String("calls_unavailable")) return CallEndReason::callsUnavailable;
  }
  if (failure.is<AppFailureForbidden>()) return CallEndReason::peerUnavailable;
  return CallEndReason::failed;
}

// Builds on devices_, so the result is only as fresh as the last setDevices. That is why dial
// calls it again after prepare has listed the devices.
CallFlags CallController::initialFlags(CallMedia media) const {
  CallFlags flags;
  // Without an engine the speaker is taken as the only route.
  flags.routes = engine_ ? engine_->audioRoutes() : AudioRoutes{AudioRoute::speaker};
  flags.route = defaultRoute(media, flags.routes);
  flags.localCamera = media == CallMedia::video && devices_.camera;
  flags.microphoneAvailable = devices_.microphone;
  flags.cameraAvailable = devices_.camera;
  return flags;
}

void CallController::setDevices(MediaDevices devices) {
  devices_ = devices;
  auto call = current();
  if (!call) return;
  CallFlags flags = call->flags;
  flags.microphoneAvailable = devices.microphone;
  flags.cameraAvailable = devices.camera;
  // A missing camera switches the local one off; a camera that turns up does not switch it on.
  flags.localCamera = flags.localCamera && devices.camera;
  if (flags != call->flags) publish(call->withFlags(flags));
}

// Sends a request without waiting for it. The call has usually moved on by then, so a failure is
// logged and changes nothing. The request is moved into the coroutine's parameter, which keeps it
// alive until it is done.
void CallController::quietly(QCoro::Task<Result<void>> request) {
  spawn([](QCoro::Task<Result<void>> request) -> QCoro::Task<> {
    const Result<void> answer = co_await std::move(request);
    if (const Err* err = answer.err()) logCallWarning(QStringLiteral("a call request failed: ") + err->failure.code());
  }(std::move(request)));
}

// Runs an engine command detached and turns an exception into a log line, so a failed command
// never ends the call by itself. `what` completes the sentence "could not ...".
void CallController::engineCommand(QCoro::Task<> command, const QString& what) {
  spawn([](QCoro::Task<> command, QString what) -> QCoro::Task<> {
    try {
      co_await std::move(command);
    } catch (...) {
      logCallError(QStringLiteral("could not ") + what + QStringLiteral(": "));
    }
  }(std::move(command), what));
}

// ---- Placing a call ------------------------------------------------------------

QCoro::Task<bool> CallController::startCall(CallPeer peer, CallMedia media) {
  // A call in any phase refuses a new one, even one that is only showing its end screen. The
  // result true means that an attempt was made, not that the peer was reached.
  if (current()) co_return false;
  const int attempt = newAttempt();
  const LifetimeGuard alive = lifetime_.guard();
  // Published before the first wait, so a second startCall during that wait finds a call and
  // returns false.
  publish(Call{std::move(peer), media, CallDirection::outgoing, CallPreparing{CallPreparation::checking},
               initialFlags(media), std::nullopt, std::nullopt, std::chrono::seconds(0)});
  auto preparing = prepare(attempt, alive);
  co_await std::move(preparing);
  co_return true;
}

// Lists the devices, checks the microphone and goes on to the camera. It may stop at a phase that
// needs the user; allowMicrophone or callWithVoiceOnly then carries on with the same attempt.
QCoro::Task<> CallController::prepare(int attempt, LifetimeGuard alive) {
  try {
    auto listing = mediaDevices_->current();
    const MediaDevices devices = co_await std::move(listing);
    if (!isCurrent(alive, attempt)) co_return;
    setDevices(devices);
    // Stays granted when there is no microphone: there is nothing to ask for, and the call goes on
    // without sending sound.
    CallPermission microphone = CallPermission::granted;
    if (devices.microphone) {
      auto asking = permissions_->microphone();
      microphone = co_await std::move(asking);
    }
    if (!isCurrent(alive, attempt)) co_return;
    switch (microphone) {
      case CallPermission::blocked:
        setPhase(CallPreparing{CallPreparation::microphoneDenied});
        co_return;
      // The system's question is not raised here. The phase waits until allowMicrophone is called.
      case CallPermission::askable:
        setPhase(CallPreparing{CallPreparation::askMicrophone});
        co_return;
      case CallPermission::granted:
        break;
    }
    // Awaited inside the try, so an exception from the camera check or from dialling ends the call
    // through the handlers below.
    auto checking = cameraCheck(attempt, alive);
    co_await std::move(checking);
  } catch (const MediaUnavailable&) {
    // Nobody is rung for a call that could carry no sound.
    logCallError(QStringLiteral("could not prepare a call: "));
    if (isCurrent(alive, attempt)) endCall(CallEndReason::callsUnavailable);
  } catch (...) {
    logCallError(QStringLiteral("could not prepare a call: "));
    if (isCurrent(alive, attempt)) endCall(CallEndReason::failed);
  }
}

QCoro::Task<> CallController::cameraCheck(int attempt, LifetimeGuard alive) {
  auto call = current();
  if (!call) co_return;
  // A voice call, or a device without a camera, has nothing to ask and is dialled directly.
  if (call->media == CallMedia::voice || !devices_.camera) {
    auto dialling = dial(attempt, alive);
    co_await std::move(dialling);
    co_return;
  }
  auto asking = permissions_->camera();
  CallPermission camera = co_await std::move(asking);
  if (!isCurrent(alive, attempt)) co_return;
  // Unlike the microphone, the camera is asked for right away, with no phase in between.
  if (camera == CallPermission::askable) {
    auto requesting = permissions_->requestCamera();
    camera = co_await std::move(requesting);
  }
  if (!isCurrent(alive, attempt)) co_return;
  if (camera == CallPermission::granted) {
    auto dialling = dial(attempt, alive);
    co_await std::move(dialling);
  } else {
    // A refused camera holds the call here, undialled. callWithVoiceOnly can take it further,
    // hangUp or dismiss drops it.
    setPhase(CallPreparing{CallPreparation::cameraDenied});
  }
}

QCoro::Task<> CallController::dial(int attempt, LifetimeGuard alive) {
  auto call = current();
  if (!call || !isCurrent(alive, attempt)) co_return;
  // Made again because the devices are known only now. Of the earlier flags just the mute choice
  // is carried over.
  CallFlags flags = initialFlags(call->media);
  flags.muted = call->flags.muted;
  Call ringing = call->withFlags(flags).withPhase(CallOutgoingRinging{});
  // The call shows as ringing before the server has answered, and has no id until then. Code that
  // runs in between must cope with that: signals are queued and cancelling is put off.
  publish(ringing);
  if (flags.localCamera) engineCommand(engine_->startPreview(flags.facing), QStringLiteral("start the preview"));
  engineCommand(engine_->setAudioRoute(flags.route), QStringLiteral("set the audio route"));
  // The time runs from dialling, not from the server's answer, so the id may still be missing when
  // it is up. The attempt stays the same once the peer accepts, hence the check of the phase too.
  ringTimer_ = clock_->after(timings_.ringTimeout, [this, attempt, alive] {
    if (!isCurrent(alive, attempt)) return;
    auto now = current();
    if (!now || !now->phase.is<CallOutgoingRinging>()) return;
    if (now->id) quietly(signaling_->cancel(*now->id));
    endCall(CallEndReason::noAnswer);
  });
  // A local copy keeps this repository for the withdrawal below, whatever happens to the member
  // during the wait.
  auto signaling = signaling_;
  auto starting = signaling->start(ringing.peer.id, ringing.media);
  const Result<QString> started = co_await std::move(starting);
  if (!isCurrent(alive, attempt)) {
    // The call was given up meanwhile: withdraw the one the server made.
    if (const auto* ok = started.ok()) quietly(signaling->cancel(ok->value));
    co_return;
  }
  if (const Err* err = started.err()) {
    logCallWarning(QStringLiteral("could not start a call: ") + err->failure.code());
    // The backend took the peer's call to this side first and refused this
    // one: the two want to talk, so that call is answered.
    if (crossing_) {
      takeCrossing();
      co_return;
    }
    endCall(refusalReason(err->failure));
    co_return;
  }
  const QString id = started.ok()->value;
  // Read again and not taken from `ringing`, since the user may have muted or changed the route
  // while the server was answering.
  if (auto now = current()) {
    Call withId = *now;
    withId.id = id;
    publish(withId);
  }
  std::vector<CallSignal> queued;
  // Emptied by a swap first: a replayed signal can end the call, and endCall clears
  // queuedSignals_, which must not happen to the list being walked.
  queued.swap(queuedSignals_);
  for (const CallSignal& signal : queued) {
    // The id was published above, so a replayed signal now passes the id check in onSignal.
    // Signals for other calls are dropped.
    if (callIdOf(signal) == id) onSignal(signal);
  }
  // Comes after the replay: if the peer has already accepted, the call is connecting and no longer
  // crosses.
  resolveCrossing();
}

QCoro::Task<bool> CallController::callAgain() {
  auto call = current();
  if (!call || !call->phase.is<CallEnded>()) co_return false;
  const CallPeer peer = call->peer;
  const CallMedia media = call->media;
  // startCall refuses while any call exists, so the ended one has to go first, and its end-screen
  // timer with it.
  clear();
  auto starting = startCall(peer, media);
  co_return co_await std::move(starting);
}

QCoro::Task<> CallController::callWithVoiceOnly() {
  auto call = current();
  if (!call || !call->phase.isPreparing(CallPreparation::cameraDenied)) co_return;
  // Media and flags change together: the new flags switch the camera off and choose the route for
  // a voice call.
  Call voice = *call;
  voice.media = CallMedia::voice;
  voice.flags = initialFlags(CallMedia::voice);
  publish(voice);
  // Goes on with the attempt that stopped at the camera question; no new one is begun.
  auto dialling = dial(attempt_, lifetime_.guard());
  co_await std::move(dialling);
}

QCoro::Task<> CallController::allowMicrophone() {
  auto call = current();
  // The flag keeps a second press from raising another question while the first is still open.
  if (requestingMicrophone_ || !call || !call->phase.isPreparing(CallPreparation::askMicrophone)) co_return;
  const int attempt = attempt_;
  const LifetimeGuard alive = lifetime_.guard();
  requestingMicrophone_ = true;
  CallPermission answer = CallPermission::blocked;
  try {
    auto requesting = permissions_->requestMicrophone();
    answer = co_await std::move(requesting);
  } catch (...) {
    // The member is touched only while the guard holds.
    if (alive) requestingMicrophone_ = false;
    logCallError(QStringLiteral("could not ask for the microphone: "));
    if (isCurrent(alive, attempt)) endCall(CallEndReason::failed);
    co_return;
  }
  if (!alive) co_return;
  // Reset before the attempt is checked: if the call was given up during the question, the next
  // one must still be able to ask.
  requestingMicrophone_ = false;
  if (!isCurrent(alive, attempt)) co_return;
  if (answer == CallPermission::granted) {
    try {
      auto checking = cameraCheck(attempt, alive);
      co_await std::move(checking);
    } catch (...) {
      logCallError(QStringLiteral("could not prepare a call: "));
      if (isCurrent(alive, attempt)) endCall(CallEndReason::failed);
    }
  } else {
    setPhase(CallPreparing{CallPreparation::microphoneDenied});
  }
}

QCoro::Task<> CallController::openSettings() {
  auto call = current();
  if (!call || !call->phase.is<CallPreparing>()) co_return;
  // The step and the permissions are taken before clear(), as the choice between camera and
  // microphone settings depends on the phase that it removes.
  const CallPreparation step = call->phase.as<CallPreparing>()->step;
  auto permissions = permissions_;
  clear();
  bool opened = false;
  try {
    auto opening =
        step == CallPreparation::cameraDenied ? permissions->openCameraSettings() : permissions->openMicrophoneSettings();
    opened = co_await std::move(opening);
  } catch (...) {
    opened = false;
  }
  if (!opened) logCallWarning(QStringLiteral("could not open the settings"));
}

void CallController::dismiss() {
  auto call = current();
  // Only phases in which nobody is on the line are dropped; a ringing or running call is left as
  // it is.
  if (call && (call->phase.is<CallPreparing>() || call->phase.is<CallEnded>())) clear();
}

// ---- Answering -----------------------------------------------------------------

QCoro::Task<> CallController::accept(bool voiceOnly) {
  auto call = current();
  if (!call || !call->phase.is<CallIncomingRinging>() || !call->id) co_return;
  // Uses the attempt the ringing began with, so the ring timer keeps running while permissions are
  // asked for.
  auto answering = answer(voiceOnly, attempt_, lifetime_.guard());
  co_await std::move(answering);
}

// Settles devices and permissions first, then shows the call as connecting, and only then accepts
// at the server. There must be a current call with an id. `crossed` is set by takeCrossing, which
// has already published the connecting phase, so that phase is then accepted in place of ringing.
QCoro::Task<> CallController::answer(bool voiceOnly, int attempt, LifetimeGuard alive, bool crossed) {
  const QString callId = *current()->id;
  // Asked again after the waits, during which the caller may give up or the time may run out. A
  // second accept that was waiting alongside also stops here, as it finds the call already
  // connecting.
  auto stillRinging = [&] {
    auto now = current();
    return isCurrent(alive, attempt) && now &&
           (now->phase.is<CallIncomingRinging>() || (crossed && now->phase.is<CallConnecting>()));
  };
  try {
    auto listing = mediaDevices_->current();
    const MediaDevices devices = co_await std::move(listing);
    if (!stillRinging()) co_return;
    setDevices(devices);
    CallPermission microphone = CallPermission::granted;
    if (devices.microphone) {
      auto asking = permissions_->microphone();
      microphone = co_await std::move(asking);
      if (microphone == CallPermission::askable && isCurrent(alive, attempt)) {
        auto requesting = permissions_->requestMicrophone();
        microphone = co_await std::move(requesting);
      }
    }
    if (!stillRinging()) co_return;
    if (microphone != CallPermission::granted) {
      if (ringTimer_) ringTimer_->cancel();
      // Without a microphone permission the caller is turned away, while the call stays here in a
      // phase that explains why.
      quietly(signaling_->decline(callId));
      setPhase(CallPreparing{CallPreparation::microphoneDenied});
      co_return;
    }
    const CallMedia media = voiceOnly ? CallMedia::voice : current()->media;
    bool camera = false;
    if (media == CallMedia::video && devices_.camera) {
      auto asking = permissions_->camera();
      CallPermission answer = co_await std::move(asking);
      if (answer == CallPermission::askable && isCurrent(alive, attempt)) {
        auto requesting = permissions_->requestCamera();
        answer = co_await std::move(requesting);
      }
      if (!stillRinging()) co_return;
      // A refused camera does not stop the answer, unlike in cameraCheck: the call stays a video
      // call with the local camera off.
      camera = answer == CallPermission::granted;
    }
    if (ringTimer_) ringTimer_->cancel();
    // There is no wait between the last check and this line, so the call is still there to be
    // read.
    Call connecting = *current();
    connecting.media = media;
    connecting.flags.route = defaultRoute(media, connecting.flags.routes);
    connecting.flags.localCamera = camera;
    connecting.phase = CallConnecting{};
    publish(connecting);
    engineCommand(engine_->setAudioRoute(connecting.flags.route), QStringLiteral("set the audio route"));
    // Started before the server is asked, so the limit covers both the accept request and joining
    // the media.
    armConnectTimer(attempt);
  } catch (...) {
    logCallError(QStringLiteral("could not answer a call: "));
    if (isCurrent(alive, attempt)) {
      quietly(signaling_->decline(callId));
      endCall(CallEndReason::failed);
    }
    co_return;
  }
  auto signaling = signaling_;
  auto accepting = signaling->accept(callId);
  const Result<CallMediaAccess> accepted = co_await std::move(accepting);
  // The call was given up while the server was accepting it, so a successful accept is taken back
  // with end().
  if (!isCurrent(alive, attempt)) {
    if (accepted.ok()) quietly(signaling->end(callId));
    co_return;
  }
  if (const Err* err = accepted.err()) {
    logCallWarning(QStringLiteral("could not accept a call: ") + err->failure.code());
    // A conflict removes the call at once with no end screen; other refusals show their reason.
    if (err->failure.is<AppFailureConflict>()) {
      clear();
    } else {
      endCall(refusalReason(err->failure));
    }
    co_return;
  }
  // Read again, because mute or camera may have changed while the server was answering.
  const Call now = *current();
  spawn(join(attempt, callId, accepted.ok()->value, now.flags.localCamera,
             !now.flags.muted && now.flags.microphoneAvailable));
}

void CallController::armConnectTimer(int attempt) {
  if (connectTimer_) connectTimer_->cancel();
  const LifetimeGuard alive = lifetime_.guard();
  connectTimer_ = clock_->after(timings_.connectTimeout, [this, attempt, alive] {
    if (!isCurrent(alive, attempt)) return;
    auto now = current();
    // Connecting successfully does not raise the attempt number, so the phase has to be checked as
    // well.
    if (!now || !now->phase.is<CallConnecting>()) return;
    if (now->id) quietly(signaling_->end(*now->id));
    endCall(CallEndReason::failed);
  });
}

void CallController::outgoingAccepted(const CallAcceptedSignal& signal) {
  auto call = current();
  if (!call || !call->id) return;
  if (ringTimer_) ringTimer_->cancel();
  Call connecting = *call;
  // A camera on either side makes it a video call. If the peer accepts with voice while the local
  // camera is on, it is video; if the peer accepts with voice and the local camera is off, it
  // becomes voice, even when it was placed as video.
  connecting.media =
      signal.media == CallMedia::video || call->flags.localCamera ? CallMedia::video : CallMedia::voice;
  connecting.phase = CallConnecting{};
  publish(connecting);
  armConnectTimer(attempt_);
  spawn(join(attempt_, *call->id, signal.access, connecting.flags.localCamera,
             !connecting.flags.muted && connecting.flags.microphoneAvailable));
}

// Only asks the engine to connect. The connected phase is set by onMediaEvent when the engine
// reports it.
QCoro::Task<> CallController::join(int attempt, QString callId, CallMediaAccess access, bool camera, bool microphone) {
  const LifetimeGuard alive = lifetime_.guard();
  auto engine = engine_;
  try {
    auto connecting = engine->connect(access.url, access.token, microphone, camera);
    co_await std::move(connecting);
  } catch (...) {
    logCallError(QStringLiteral("could not join the call: "));
    if (isCurrent(alive, attempt)) {
      quietly(signaling_->end(callId));
      endCall(CallEndReason::failed);
    }
    co_return;
  }
  if (!isCurrent(alive, attempt)) {
    auto now = alive ? current() : std::nullopt;
    // The engine has joined for a call that is no longer current, so it leaves again. If a newer
    // call is under way it is left alone, as both use the same engine and disconnecting would cut
    // that call off.
    if (!(now && now->phase.canMinimise())) engineCommand(engine->disconnect(), QStringLiteral("leave the call"));
  }
}

void CallController::decline(bool backendKnows) {
  auto call = current();
  if (!call || !call->phase.is<CallIncomingRinging>() || !call->id) return;
  // With backendKnows set, the server has the answer already and only the state here changes.
  if (!backendKnows) quietly(signaling_->decline(*call->id));
  endCall(CallEndReason::declined);
}

void CallController::hangUp() {
  auto call = current();
  if (!call) return;
  // Refers into the local copy, so it stays valid while endCall replaces the stored call.
  const CallPhase& phase = call->phase;
  if (phase.is<CallPreparing>() || phase.is<CallEnded>()) {
    clear();
  } else if (phase.is<CallOutgoingRinging>()) {
    // Without an id there is nothing to cancel yet; dial withdraws the call when the server's
    // answer brings one.
    if (call->id) quietly(signaling_->cancel(*call->id));
    endCall(CallEndReason::cancelled);
  } else if (phase.is<CallIncomingRinging>()) {
    decline();
  } else {
    if (call->id) quietly(signaling_->end(*call->id));
    endCall(CallEndReason::hungUp);
  }
}

QCoro::Task<> CallController::hangUpAndWait() {
  auto call = current();
  // Does the same as hangUp, but finishes only when the server has answered. Without an id there
  // is no request to wait for.
  if (!call || !call->id) {
    hangUp();
    co_return;
  }
  const QString id = *call->id;
  auto signaling = signaling_;
  std::optional<QCoro::Task<Result<void>>> request;
  if (call->phase.is<CallOutgoingRinging>()) {
    // Ended here first, so the call is already over on this side during the wait, whatever the
    // server says.
    endCall(CallEndReason::cancelled);
    request.emplace(signaling->cancel(id));
  } else if (call->phase.is<CallIncomingRinging>()) {
    endCall(CallEndReason::declined);
    request.emplace(signaling->decline(id));
  } else if (call->phase.canMinimise()) {
    endCall(CallEndReason::hungUp);
    request.emplace(signaling->end(id));
  } else {
    // Reached by calls that still carry an id but are not running, such as an ended one on its end
    // screen. hangUp clears them without a request.
    hangUp();
    co_return;
  }
  const Result<void> answer = co_await std::move(*request);
  if (const Err* err = answer.err()) logCallWarning(QStringLiteral("a call request failed: ") + err->failure.code());
}

// ---- Signals ---------------------------------------------------------------------

void CallController::onSignal(const CallSignal& signal) {
  if (const auto* incoming = std::get_if<IncomingCallSignal>(&signal)) {
    auto call = current();
    // A repeated signal for the call already shown is ignored, also after that call has ended.
    if (call && call->id == incoming->callId) return;
    // An end screen gives way to a new incoming call and does not make this side busy.
    if (call && call->phase.is<CallEnded>()) {
      clear();
      call.reset();
    }
    if (call && crosses(*call, *incoming)) {
      crossing_ = *incoming;
      resolveCrossing();
      return;
    }
    if (call) {
      // One call at a time: any other caller is declined and the current call is not touched.
      quietly(signaling_->decline(incoming->callId));
      return;
    }
    const int attempt = newAttempt();
    const LifetimeGuard alive = lifetime_.guard();
    CallFlags flags = initialFlags(incoming->media);
    // The camera stays off while ringing; answer() decides on it once the permission is settled.
    flags.localCamera = false;
    publish(Call{incoming->peer, incoming->media, CallDirection::incoming, CallIncomingRinging{}, flags,
                 incoming->callId, std::nullopt, std::chrono::seconds(0)});
    ringTimer_ = clock_->after(timings_.ringTimeout, [this, attempt, alive] {
      if (!isCurrent(alive, attempt)) return;
      auto now = current();
      // When the time is up the call ends here as missed, without a request to the server.
      if (now && now->phase.is<CallIncomingRinging>()) endCall(CallEndReason::missed);
    });
    return;
  }
  auto call = current();
  if (!call) return;
  const QString callId = callIdOf(signal);
  // Signals of the held crossing call must not reach the checks below, which are about this side's
  // own call.
  if (crossing_ && crossing_->callId == callId) {
    // The held call was given up or taken elsewhere: only this side's own goes on.
    const bool over = std::holds_alternative<CallCancelledSignal>(signal) ||
                      std::holds_alternative<CallAnsweredElsewhereSignal>(signal) ||
                      std::holds_alternative<CallEndedSignal>(signal);
    if (over) crossing_.reset();
    return;
  }
  if (!call->id) {
    // The peer's answer can overtake the server's answer to start, which brings the id. Accepts
    // and declines are kept for dial to replay; other signals are dropped.
    const bool queueable = std::holds_alternative<CallAcceptedSignal>(signal) ||
                           std::holds_alternative<CallDeclinedSignal>(signal);
    if (call->direction == CallDirection::outgoing && call->phase.is<CallOutgoingRinging>() && queueable) {
      queuedSignals_.push_back(signal);
    }
    return;
  }
  if (*call->id != callId) return;
  const CallPhase& phase = call->phase;
  // A signal counts only in the phases where it makes sense, so late and repeated ones do nothing:
  // a second accept, for example, finds the call connecting.
  std::visit(Overloaded{
                 [](const IncomingCallSignal&) {},
                 [&](const CallAcceptedSignal& accepted) {
                   if (phase.is<CallOutgoingRinging>()) outgoingAccepted(accepted);
                 },
                 [&](const CallDeclinedSignal&) {
                   if (phase.is<CallOutgoingRinging>()) endCall(CallEndReason::declined);
                 },
                 [&](const CallCancelledSignal&) {
                   // `phase` belongs to the local copy and does not change when endCall runs, so
                   // at most one of these two lines acts.
                   if (phase.is<CallIncomingRinging>()) endCall(CallEndReason::missed);
                   if (phase.is<CallOutgoingRinging>()) endCall(CallEndReason::noAnswer);
                 },
                 [&](const CallEndedSignal&) {
                   if (inProgressOrConnecting(phase)) endCall(CallEndReason::hungUp);
                 },
                 [&](const CallAnsweredElsewhereSignal&) {
                   // Answered on another device, the call disappears here with no end screen.
                   if (phase.is<CallIncomingRinging>()) clear();
                 },
             },
             signal);
}

// ---- Crossing calls ----------------------------------------------------------------
//
// Two people who call each other at once both want the one conversation. The
// backend usually takes the first call and refuses the second caller; a side
// whose start was refused answers the peer's call. Where the backend took
// both, each side sees both ids and keeps the same one: the smaller.

bool CallController::crosses(const Call& call, const IncomingCallSignal& incoming) const {
  // Calls cross only until this side's own is accepted. After that an incoming call from the same
  // peer is declined like any other.
  return call.direction == CallDirection::outgoing && call.peer.id == incoming.peer.id &&
         (call.phase.is<CallPreparing>() || call.phase.is<CallOutgoingRinging>());
}

void CallController::resolveCrossing() {
  auto call = current();
  if (!call || !crossing_ || !crosses(*call, *crossing_)) return;
  // Not dialled yet: the peer's call is the only one.
  if (call->phase.is<CallPreparing>()) {
    takeCrossing();
    return;
  }
  // Dialled: wait for the start's answer, then keep the smaller id.
  if (!call->id) return;
  // With own id "b7" and the peer's "a3" this side takes "a3"; the peer compares the other way
  // round and keeps it, so both settle on one call. If the own id is smaller, the other call stays
  // held until a signal says it is over.
  if (crossing_->callId < *call->id) takeCrossing();
}

void CallController::takeCrossing() {
  auto call = current();
  if (!call || !crossing_) return;
  const IncomingCallSignal incoming = *crossing_;
  crossing_.reset();
  // This side's own call is withdrawn: a start still under way is withdrawn
  // when it answers, since the attempt changes here.
  if (call->id) quietly(signaling_->cancel(*call->id));
  // The user's own choices go over to the peer's call: someone who dialled by voice answers by
  // voice, even if the peer called with video, and stays muted if muted.
  const bool voiceOnly = call->media == CallMedia::voice;
  const bool muted = call->flags.muted;
  const int attempt = newAttempt();
  queuedSignals_.clear();
  // Clears what the engine had begun for the own call, such as the camera preview.
  engineCommand(engine_->disconnect(), QStringLiteral("leave the call"));
  CallFlags flags = initialFlags(incoming.media);
  flags.localCamera = false;
  flags.muted = muted;
  // Goes straight to connecting and never rings, because the user already wants to talk to this
  // person.
  publish(Call{incoming.peer, incoming.media, CallDirection::incoming, CallConnecting{}, flags, incoming.callId,
               std::nullopt, std::chrono::seconds(0)});
  spawn(answer(voiceOnly, attempt, lifetime_.guard(), true));
}

// ---- Ending ------------------------------------------------------------------------

void CallController::endCall(CallEndReason reason) {
  // Ends the call on this side only. Where the server has to know, the caller sends the request
  // itself.
  auto call = current();
  if (!call) return;
  cancelTimers();
  queuedSignals_.clear();
  crossing_.reset();
  // Raised once more so that steps still waiting for the call become stale; the end-screen timer
  // below belongs to the new number.
  const int attempt = ++attempt_;
  engineCommand(engine_->disconnect(), QStringLiteral("leave the call"));
  Call ended = *call;
  // Computed afresh, as the ticker's last value can lag behind. A call that never connected keeps
  // its zero.
  if (ended.connectedAt) ended.elapsed = wholeSecondsSince(*ended.connectedAt, clock_->now());
  ended.phase = CallEnded{reason};
  // Published even when no end screen follows, so listeners see the reason before the state
  // becomes empty.
  publish(ended);
  bool endScreen = false;
  switch (reason) {
    case CallEndReason::cancelled:
    case CallEndReason::missed:
      endScreen = false;
      break;
    case CallEndReason::declined:
      // Only the caller is shown that the call was declined; the one who declined knows.
      endScreen = call->direction == CallDirection::outgoing;
      break;
    case CallEndReason::noAnswer:
    case CallEndReason::busy:
    case CallEndReason::hungUp:
    case CallEndReason::connectionLost:
    case CallEndReason::failed:
    case CallEndReason::peerUnavailable:
    case CallEndReason::callsUnavailable:
    case CallEndReason::inCallElsewhere:
      endScreen = true;
      break;
  }
  if (!endScreen) {
    clear();
    return;
  }
  const LifetimeGuard alive = lifetime_.guard();
  endScreenTimer_ = clock_->after(timings_.endScreenTime, [this, attempt, alive] {
    // A new call or callAgain during the end screen raises the number, and this timer then leaves
    // that call alone.
    if (isCurrent(alive, attempt)) clear();
  });
}

void CallController::clear() {
  cancelTimers();
  queuedSignals_.clear();
  crossing_.reset();
  // Raised even when there is no call, while the engine is only told to disconnect if there was
  // one.
  ++attempt_;
  if (current()) {
    engineCommand(engine_->disconnect(), QStringLiteral("leave the call"));
    publish(std::nullopt);
  }
}

// ---- In-call controls and media events --------------------------------------------

void CallController::touch() {
  auto call = current();
  // Starts the countdown to hiding the controls again after a press. Hidden controls stay hidden.
  if (call && call->isVideo() && call->flags.controlsVisible) startControlsTimer();
}

void CallController::startControlsTimer() {
  if (controlsTimer_) {
    controlsTimer_->cancel();
    controlsTimer_.reset();
  }
  auto call = current();
  // Checked after the old timer is cancelled, so calling this in any other phase leaves no
  // countdown running.
  if (!call || !call->isVideo() || !call->phase.is<CallConnected>()) return;
  const int attempt = attempt_;
  const LifetimeGuard alive = lifetime_.guard();
  controlsTimer_ = clock_->after(timings_.controlsTimeout, [this, attempt, alive] {
    if (!isCurrent(alive, attempt)) return;
    auto now = current();
    if (!now || !now->phase.is<CallConnected>()) return;
    CallFlags flags = now->flags;
    flags.controlsVisible = false;
    publish(now->withFlags(flags));
  });
}

void CallController::startTicker() {
  if (ticker_) ticker_->cancel();
  const int attempt = attempt_;
  const LifetimeGuard alive = lifetime_.guard();
  // The length comes from the connection time and not from counting ticks, so a late or lost tick
  // does not add up to an error.
  ticker_ = clock_->every([this, attempt, alive] {
    if (!isCurrent(alive, attempt)) return;
    auto now = current();
    if (!now || !now->connectedAt || !inProgressOrConnecting(now->phase)) return;
    const std::chrono::seconds elapsed = wholeSecondsSince(*now->connectedAt, clock_->now());
    // Listeners are told only when the shown second changes.
    if (elapsed == now->elapsed) return;
    Call next = *now;
    next.elapsed = elapsed;
    publish(next);
  });
}

void CallController::onMediaEvent(const MediaEvent& event) {
  auto call = current();
  if (!call) return;
  const CallPhase& phase = call->phase;
  std::visit(Overloaded{
                 [&](const MediaConnected&) {
                   // Only a connecting call can become connected, so a repeated event does not set
                   // the call's length back to zero.
                   if (!phase.is<CallConnecting>()) return;
                   if (connectTimer_) connectTimer_->cancel();
                   Call connected = *call;
                   connected.phase = CallConnected{};
                   connected.connectedAt = clock_->now();
                   connected.elapsed = std::chrono::seconds(0);
                   publish(connected);
                   startTicker();
                   startControlsTimer();
                 },
                 [&](const MediaReconnecting&) {
                   if (!phase.is<CallConnected>()) return;
                   Call reconnecting = *call;
                   reconnecting.phase = CallReconnecting{};
                   // The controls are shown and their countdown stopped, so they stay visible
                   // while the connection is down.
                   reconnecting.flags.controlsVisible = true;
                   publish(reconnecting);
                   if (controlsTimer_) controlsTimer_->cancel();
                   const int attempt = attempt_;
                   const LifetimeGuard alive = lifetime_.guard();
                   reconnectTimer_ = clock_->after(timings_.reconnectTimeout, [this, attempt, alive] {
                     if (!isCurrent(alive, attempt)) return;
                     auto now = current();
                     if (!now || !now->phase.is<CallReconnecting>()) return;
                     // The server is told before endCall, which changes the phase.
                     if (now->id) quietly(signaling_->end(*now->id));
                     endCall(CallEndReason::connectionLost);
                   });
                 },
                 [&](const MediaReconnected&) {
                   if (!phase.is<CallReconnecting>()) return;
                   if (reconnectTimer_) reconnectTimer_->cancel();
                   // The connection time is kept, so the interruption counts towards the length of
                   // the call.
                   publish(call->withPhase(CallConnected{}));
                   startControlsTimer();
                 },
                 [&](const MediaDisconnected&) {
                   // Also ignores the event that may follow this side's own disconnect, as the
                   // call has ended by then.
                   if (!inProgressOrConnecting(phase)) return;
                   if (call->id) quietly(signaling_->end(*call->id));
                   endCall(CallEndReason::connectionLost);
                 },
                 [&](const MediaFailed&) {
                   if (!inProgressOrConnecting(phase)) return;
                   if (call->id) quietly(signaling_->end(*call->id));
                   endCall(CallEndReason::failed);
                 },
                 [&](const MicrophoneFailed&) {
                   if (phase.is<CallEnded>()) return;
                   CallFlags flags = call->flags;
                   // An unavailable microphone is not a muted one: the mute flag is taken back,
                   // and toggleMute refuses from here on.
                   flags.muted = false;
                   flags.microphoneAvailable = false;
                   publish(call->withFlags(flags));
                 },
                 [&](const CameraFailed&) {
                   if (phase.is<CallEnded>()) return;
                   CallFlags flags = call->flags;
                   flags.localCamera = false;
                   publish(call->withFlags(flags));
                 },
                 [&](const RemoteCameraChanged& changed) {
                   if (!inProgressOrConnecting(phase)) return;
                   Call next = *call;
                   // The peer switching a camera on turns a voice call into a video call here too.
                   // Sound moves from the phone to the speaker, other routes stay, and the local
                   // camera is not switched on.
                   if (changed.on && call->media == CallMedia::voice) {
                     next.media = CallMedia::video;
                     if (next.flags.route == AudioRoute::phone) next.flags.route = AudioRoute::speaker;
                     next.flags.controlsVisible = true;
                     next.flags.remoteCamera = true;
                     publish(next);
                     engineCommand(engine_->setAudioRoute(next.flags.route), QStringLiteral("set the audio route"));
                     startControlsTimer();
                   } else {
                     // Switching the peer's camera off does not make it a voice call again.
                     next.flags.remoteCamera = changed.on;
                     publish(next);
                   }
                 },
                 [&](const MediaQualityChanged&) {},
                 [&](const AudioRoutesChanged& changed) {
                   if (!phase.is<CallEnded>()) routesChanged(changed.routes);
                 },
             },
             event.value());
}

void CallController::routesChanged(const AudioRoutes& routes) {
  auto call = current();
  if (!call) return;
  const AudioRoute was = call->flags.route;
  std::optional<AudioRoute> chosen;
  for (const AudioRoute route : routes) {
    // A headset that has just appeared takes over the sound; one that was already listed does not,
    // so the user's choice of another route lasts.
    if ((route == AudioRoute::bluetooth || route == AudioRoute::wired) && !call->flags.routes.contains(route)) {
      chosen = route;
      break;
    }
  }
  // The old route stays while it exists. If Bluetooth goes away in a voice call with phone and
  // speaker left, the default picks the phone.
  if (!chosen) chosen = routes.contains(was) ? was : defaultRoute(call->media, routes);
  CallFlags flags = call->flags;
  flags.routes = routes;
  flags.route = *chosen;
  publish(call->withFlags(flags));
  // The engine is told only when the route really changes and the call is in a phase with sound
  // controls.
  if (*chosen != was && call->phase.canMinimise()) {
    engineCommand(engine_->setAudioRoute(*chosen), QStringLiteral("set the audio route"));
  }
}

void CallController::toggleMute() {
  auto call = current();
  if (!call || !call->phase.canMinimise() || !call->flags.microphoneAvailable) return;
  CallFlags flags = call->flags;
  flags.muted = !flags.muted;
  publish(call->withFlags(flags));
  // The engine takes the opposite of the flag: muted means the microphone is not enabled.
  engineCommand(engine_->setMicrophoneEnabled(!flags.muted), QStringLiteral("switch the microphone"));
  touch();
}

void CallController::toggleCamera() {
  auto call = current();
  if (!call || !call->isVideo() || !call->phase.canMinimise() || !call->flags.cameraAvailable) return;
  CallFlags flags = call->flags;
  flags.localCamera = !flags.localCamera;
  // Shown at once, before the engine has done it. A CameraFailed event later switches the flag off
  // again.
  publish(call->withFlags(flags));
  engineCommand(engine_->setCameraEnabled(flags.localCamera), QStringLiteral("switch the camera"));
  touch();
}

void CallController::flipCamera() {
  auto call = current();
  if (!call || !call->isVideo() || !call->phase.canMinimise()) return;
  CallFlags flags = call->flags;
  // The side is kept in the flags, where a preview started later also finds it.
  flags.facing = flags.facing == CameraFacing::front ? CameraFacing::back : CameraFacing::front;
  publish(call->withFlags(flags));
  engineCommand(engine_->setCameraFacing(flags.facing), QStringLiteral("switch the camera"));
  touch();
}

void CallController::toggleControls() {
  auto call = current();
  if (!call || !call->isVideo() || !call->phase.is<CallConnected>()) return;
  CallFlags flags = call->flags;
  flags.controlsVisible = !flags.controlsVisible;
  publish(call->withFlags(flags));
  // Showing the controls starts the countdown that hides them; hiding them makes it needless.
  if (flags.controlsVisible) {
    startControlsTimer();
  } else if (controlsTimer_) {
    controlsTimer_->cancel();
  }
}

QCoro::Task<bool> CallController::switchToVideo() {
  auto call = current();
  if (!call || call->isVideo() || !call->phase.canMinimise() || !call->flags.cameraAvailable) co_return false;
  const int attempt = attempt_;
  const LifetimeGuard alive = lifetime_.guard();
  auto permissions = permissions_;
  CallPermission answer = CallPermission::blocked;
  try {
    auto asking = permissions->camera();
    answer = co_await std::move(asking);
    // Asks only if the call is still the same one, so nobody sees a camera question for a call
    // that is over.
    if (answer == CallPermission::askable && isCurrent(alive, attempt)) {
      auto requesting = permissions->requestCamera();
      answer = co_await std::move(requesting);
    }
  } catch (...) {
    logCallError(QStringLiteral("could not ask for the camera: "));
    co_return false;
  }
  if (!isCurrent(alive, attempt)) co_return false;
  // Read again after the waits, since phase, route or flags may have changed; the changes below
  // must build on the present call.
  call = current();
  if (!call || !call->phase.canMinimise() || answer != CallPermission::granted) co_return false;
  Call video = *call;
  if (video.flags.route == AudioRoute::phone) video.flags.route = AudioRoute::speaker;
  video.flags.localCamera = true;
  video.flags.controlsVisible = true;
  video.media = CallMedia::video;
  publish(video);
  // While ringing there is no connection to send video over, so only the preview starts. The local
  // camera flag then makes outgoingAccepted treat the call as video.
  if (video.phase.is<CallOutgoingRinging>()) {
    engineCommand(engine_->startPreview(video.flags.facing), QStringLiteral("start the preview"));
  } else {
    engineCommand(engine_->setCameraEnabled(true), QStringLiteral("switch the camera"));
  }
  engineCommand(engine_->setAudioRoute(video.flags.route), QStringLiteral("set the audio route"));
  startControlsTimer();
  co_return true;
}

bool CallController::pressSpeaker() {
  auto call = current();
  if (!call || !call->phase.canMinimise()) return false;
  // True means that nothing was changed because Bluetooth is present: a switch between two routes
  // is not enough then, and the choice is left to the caller.
  if (call->flags.bluetoothAvailable()) return true;
  setAudioRoute(call->flags.route == AudioRoute::speaker ? call->flags.nearRoute() : AudioRoute::speaker);
  return false;
}

void CallController::setAudioRoute(AudioRoute route) {
  auto call = current();
  // A route that is not in the current set is ignored, so the flags never name one that this
  // method was not offered.
  if (!call || !call->phase.canMinimise() || !call->flags.routes.contains(route)) return;
  CallFlags flags = call->flags;
  flags.route = route;
  publish(call->withFlags(flags));
  engineCommand(engine_->setAudioRoute(route), QStringLiteral("set the audio route"));
  touch();
}

}  // namespace talvio
