/*
 * Runs the media side of a call: commands record what the user wants and apply it to the current
 * room, and the room's signals come back through onSignal() and leave as media events or video
 * listener calls. Awaits can outlast both the call and the engine, so code that goes on using
 * members first checks the lifetime guard and, where it matters, that the room is still the
 * current one. changed() is where the wake lock, the stall watch and the listeners catch up with
 * new state. disconnect() resets for a next call, while dispose() is final.
 */
#include "features/calls/data/livekit/livekit_media_engine.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/overloaded.h"
#include "features/calls/data/livekit/call_media_module.h"

#include <QUrl>

namespace talvio {

namespace {

const QString kLiveKitEngineLog = QStringLiteral("talvio.calls.media");

// Call it only from a catch handler: it names the exception being handled.
void logMediaFailure(const QString& what) {
  developerLog(kLiveKitEngineLog, LogLevel::warning,
               QStringLiteral("could not ") + what + QStringLiteral(": ") + errorTypeName(std::current_exception()));
}

// Taking the room by value keeps it alive in the coroutine until the close has finished, although
// the engine has already let go of it.
QCoro::Task<> closeRoomLater(std::shared_ptr<LiveKitMediaRoom> room) {
  try {
    auto closing = room->close();
    co_await std::move(closing);
  } catch (...) {
    logMediaFailure(QStringLiteral("close the room"));
  }
}

}  // namespace

// The scheme is compared in lower case, so HTTPS works like https; host, port and path are kept
// when it becomes wss. A missing host is refused before the scheme is looked at, and plain http or
// ws is refused after.
QString LiveKitMediaEngine::roomAddress(const QString& url) {
  QUrl address(url.trimmed(), QUrl::StrictMode);
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || address.host().isEmpty()) throw MediaJoinError("the call's media address is not valid");
  if (scheme == QStringLiteral("https")) {
    address.setScheme(QStringLiteral("wss"));
  } else if (scheme != QStringLiteral("wss")) {
    throw MediaJoinError("the call's media address is not a secure one");
  }
  return address.toString();
}

LiveKitMediaEngine::LiveKitMediaEngine(std::shared_ptr<LiveKitAudioDevices> devices, bool desktop,
                                       RoomFactory makeRoom, std::shared_ptr<ScreenWakeLock> wakeLock)
    : devices_(std::move(devices)), desktop_(desktop), makeRoom_(std::move(makeRoom)), wakeLock_(std::move(wakeLock)) {
  if (!makeRoom_) {
    makeRoom_ = [] { return std::make_shared<LiveKitMediaRoom>(CallMediaModule::client()); };
  }
  // The subscription comes before the first reading, so a change during that reading starts
  // another one. The value it carries is ignored, as the routes are read afresh.
  routeChanges_ = devices_->routeChanges().listen(lifetime_.bind([this](bool) { lifetime_.run(refreshRoutes(), [] {}); }));
  lifetime_.run(refreshRoutes(), [] {});
}

LiveKitMediaEngine::~LiveKitMediaEngine() {
  dispose();
  lifetime_.end();
}

void LiveKitMediaEngine::emit(MediaEvent event) {
  if (!disposed_) events_.add(std::move(event));
}

// The action is called inside the try, so a throw while its task is being made is caught like one
// from the task itself. True means it finished; false means the failure was logged and the caller
// may go on.
QCoro::Task<bool> LiveKitMediaEngine::safely(QString what, std::function<QCoro::Task<>()> action) {
  try {
    auto task = action();
    co_await std::move(task);
    co_return true;
  } catch (...) {
    logMediaFailure(what);
    co_return false;
  }
}

QCoro::Task<> LiveKitMediaEngine::refreshRoutes() {
  const LifetimeGuard alive = lifetime_.guard();
  AudioRoutes routes;
  try {
    auto task = devices_->routes();
    routes = co_await std::move(task);
  } catch (...) {
    logMediaFailure(QStringLiteral("read the sound devices"));
    co_return;
  }
  if (!alive || disposed_) co_return;
  // An unchanged list gives no event, and a failed reading above keeps the last known routes.
  if (routes == routes_) co_return;
  routes_ = routes;
  emit(AudioRoutesChanged{routes});
}

// An existing room is kept, so the room opened for a preview is the one connect() later joins. The
// listener holds a bare pointer for comparison only, which does not keep the room alive.
void LiveKitMediaEngine::makeRoom() {
  if (room_) return;
  auto room = makeRoom_();
  room_ = room;
  // Signals of a room that is no longer the current one are dropped.
  roomSignals_ = room->signals().listen(lifetime_.bind([this, raw = room.get()](const RoomSignal& signal) {
    if (room_.get() == raw) onSignal(signal);
  }));
}

// The address is checked first, so a bad one throws before a room is made. Failures to open the
// module or join the room reach the caller as MediaJoinError; a failed sound route is only logged.
QCoro::Task<> LiveKitMediaEngine::connect(QString url, QString token, bool microphone, bool camera) {
  const LifetimeGuard alive = lifetime_.guard();
  const QString address = roomAddress(url);
  try {
    makeRoom();
  } catch (const CallMediaUnavailable& unavailable) {
    throw MediaJoinError(std::string("calls cannot carry sound or video on this computer: ") + unavailable.what());
  }
  microphoneOn_ = microphone;
  cameraOn_ = camera;
  auto attempt = safely(QStringLiteral("route the sound"), [this] { return devices_->select(route_); });
  co_await std::move(attempt);
  if (!alive) co_return;
  // disconnect() may have taken the room away while the sound was being routed. The local copy
  // keeps the room alive through the awaits below and is compared with room_ after them.
  const auto room = room_;
  if (!room) co_return;
  try {
    auto join = room->connect(address, token);
    co_await std::move(join);
  } catch (const MediaRoomError& error) {
    throw MediaJoinError(error.what());
  }
  if (!alive || room != room_) co_return;
  joined_ = true;
  auto publishing = publishMicrophone(room);
  co_await std::move(publishing);
  if (!alive || room != room_) co_return;
  // The member is read, not the parameter, because the user may have switched the camera while the
  // room was being joined.
  if (cameraOn_) {
    auto camera = turnCameraOn(room, QStringLiteral("publish the camera"));
    co_await std::move(camera);
    if (!alive || room != room_) co_return;
  }
  peerVideoOn_ = room->hasPeerVideo();
  announceIfReady();
  changed();
  auto refreshing = refreshRoutes();
  co_await std::move(refreshing);
}

QCoro::Task<> LiveKitMediaEngine::publishMicrophone(std::shared_ptr<LiveKitMediaRoom> room) {
  const LifetimeGuard alive = lifetime_.guard();
  try {
    auto publish = room->setMicrophone(microphoneOn_);
    co_await std::move(publish);
    co_return;
  } catch (...) {
    // Off the desktop a microphone that cannot be published makes connect() fail; on the desktop
    // the call carries on without it.
    if (!desktop_) throw;
    logMediaFailure(QStringLiteral("publish the microphone"));
  }
  // This part stands after the handler because co_await is not allowed inside a catch block. If
  // the user has switched the microphone off meanwhile, there is nothing to report.
  if (!alive || !microphoneOn_) co_return;
  // The call goes on without sound from this side.
  microphoneOn_ = false;
  auto attempt = safely(QStringLiteral("turn the microphone off"), [room] { return room->setMicrophone(false); });
  co_await std::move(attempt);
  if (!alive) co_return;
  emit(MicrophoneFailed{});
}

QCoro::Task<> LiveKitMediaEngine::turnCameraOn(std::shared_ptr<LiveKitMediaRoom> room, QString what) {
  const LifetimeGuard alive = lifetime_.guard();
  const CameraFacing facing = facing_;
  auto attempt = safely(what, [room, facing] { return room->setCamera(true, facing); });
  const bool published = co_await std::move(attempt);
  // The guard has to be tested first, since the other operands read members of an engine that may
  // be gone. A camera the user turned off during the attempt, or one of an earlier room, is not
  // reported as failed.
  if (!alive || published || room != room_ || !cameraOn_) co_return;
  // A camera that could not be published is off again, and the call says so.
  cameraOn_ = false;
  emit(CameraFailed{});
  changed();
}

// Joining and the peer's arrival can come in either order, so both paths call this and the later
// one gets through. announced_ then holds until disconnect(), which gives one MediaConnected per
// call, sent before any news of the peer's camera.
void LiveKitMediaEngine::announceIfReady() {
  if (announced_ || !joined_ || !room_ || !room_->hasPeer()) return;
  announced_ = true;
  emit(MediaConnected{});
  peerVideoOn_ = room_->hasPeerVideo();
  if (peerVideoOn_) emit(RemoteCameraChanged{true});
  changed();
}

// Two flags, roomReconnecting_ and peerLost_, merge two kinds of loss. For example, once
// announced, the connection drops (MediaReconnecting is sent), the peer is lost (silent), the
// connection returns (silent, the peer is still lost), and the peer returns (MediaReconnected is
// sent and bothBack() runs).
void LiveKitMediaEngine::onSignal(const RoomSignal& signal) {
  std::visit(Overloaded{
                 [this](const RoomJoined&) {
                   joined_ = true;
                   announceIfReady();
                 },
                 [this](const RoomPeerChanged& peer) {
                   // Until the call is announced, a peer that leaves is no loss to report, and one
                   // that appears may complete the announcement.
                   if (!announced_) {
                     if (peer.present) announceIfReady();
                   } else if (!peer.present && !peerLost_) {
                     peerLost_ = true;
                     if (!roomReconnecting_) emit(MediaReconnecting{});
                   } else if (peer.present && peerLost_) {
                     peerLost_ = false;
                     if (!roomReconnecting_) {
                       emit(MediaReconnected{});
                       bothBack();
                     }
                   }
                 },
                 [this](const RoomReconnecting&) {
                   if (roomReconnecting_) return;
                   roomReconnecting_ = true;
                   if (announced_ && !peerLost_) emit(MediaReconnecting{});
                 },
                 [this](const RoomReconnected&) {
                   if (!roomReconnecting_) return;
                   roomReconnecting_ = false;
                   if (announced_ && !peerLost_) {
                     emit(MediaReconnected{});
                     bothBack();
                   }
                 },
                 [this](const RoomLeft& left) {
                   if (left.unexpected) emit(MediaDisconnected{});
                 },
                 [this](const RoomQualityChanged& quality) { emit(MediaQualityChanged{quality.quality}); },
                 [this](const RoomPeerVideoChanged& video) {
                   // While the picture is held, peerVideoOn_ stays true, so no camera event goes
                   // out and the screen stays awake. This works when the loss was signalled before
                   // the picture went.
                   if (!video.on && peerVideoOn_ && announced_ && (peerLost_ || roomReconnecting_)) {
                     // The picture went with the peer or the connection, not
                     // with the peer's camera: nobody turned it off.
                     peerVideoHeld_ = true;
                     changed();
                     return;
                   }
                   if (video.on) {
                     peerVideoHeld_ = false;
                     heldVideoTimer_.reset();
                   }
                   // A held picture that returns ends here, because peerVideoOn_ was never
                   // cleared: no event is sent, but the views are refreshed since the frames may
                   // come from a new source.
                   if (video.on == peerVideoOn_) {
                     changed();
                     return;
                   }
                   peerVideoOn_ = video.on;
                   if (announced_) emit(RemoteCameraChanged{video.on});
                   changed();
                 },
                 [this](const RoomLocalVideoChanged&) { changed(); },
                 [this](const RoomCameraFailed&) { cameraStopped(); },
                 [this](const RoomMicrophoneFailed&) { microphoneStopped(); },
                 [this](const RoomFailed&) {
                   // The call cannot go on; the controller ends it as failed.
                   if (roomFailed_) return;
                   roomFailed_ = true;
                   emit(MediaFailed{});
                 },
             },
             signal);
}

// Clearing cameraOn_ first makes a repeated failure signal return at once. The switch-off runs in
// the background because a signal handler cannot await, and it holds its own reference to the
// room.
void LiveKitMediaEngine::cameraStopped() {
  // A camera that stops working while it is wanted on is off again, and the
  // call says so: it does not show "camera on" while nothing is sent.
  if (!cameraOn_ || !room_) return;
  cameraOn_ = false;
  const auto room = room_;
  const CameraFacing facing = facing_;
  lifetime_.run(safely(QStringLiteral("switch the camera"), [room, facing] { return room->setCamera(false, facing); }),
                [](bool) {});
  emit(CameraFailed{});
  changed();
}

void LiveKitMediaEngine::microphoneStopped() {
  // The call goes on without sound from this side, and says so, once.
  if (microphoneFailed_ || !room_) return;
  microphoneFailed_ = true;
  microphoneOn_ = false;
  const auto room = room_;
  lifetime_.run(safely(QStringLiteral("turn the microphone off"), [room] { return room->setMicrophone(false); }),
                [](bool) {});
  emit(MicrophoneFailed{});
}

// Both callers have just seen the second of the two losses end. If the picture is already back,
// the hold simply ends; otherwise the timer decides, unless a signal that the video is on arrives
// first.
void LiveKitMediaEngine::bothBack() {
  if (!peerVideoHeld_) return;
  if (room_ && room_->hasPeerVideo()) {
    peerVideoHeld_ = false;
    changed();
    return;
  }
  // The peer's camera comes back a moment after the peer: only a picture
  // that stays away means the camera was turned off meanwhile.
  heldVideoTimer_ = Clock::current().startTimer(kHeldVideoLimit, lifetime_.bind([this] {
    heldVideoTimer_.reset();
    if (!peerVideoHeld_ || disposed_) return;
    peerVideoHeld_ = false;
    // The room is asked once more, so a picture that is there after all is not reported as a
    // camera turned off.
    if (room_ && room_->hasPeerVideo()) {
      changed();
      return;
    }
    peerVideoOn_ = false;
    if (announced_) emit(RemoteCameraChanged{false});
    changed();
  }));
}

void LiveKitMediaEngine::followRemoteFrames() {
  const std::optional<CallVideoView> view = remoteView();
  std::shared_ptr<VideoFrames> frames = view ? view->frames : nullptr;
  // A new source starts from a count of zero; otherwise, with 300 frames seen before, a new source
  // also standing at 300 would look as if nothing had arrived. A stall timer already running is
  // left alone, so a new source that stays silent still counts as stalled.
  if (frames != watchedFrames_) {
    if (watchedFrames_ && watchedListener_) watchedFrames_->removeListener(watchedListener_);
    watchedFrames_ = frames;
    watchedListener_ = 0;
    lastFrameCount_ = 0;
    if (frames) {
      watchedListener_ = frames->addListener(lifetime_.bind([this] { remoteFrameArrived(); }));
      // Frames may have come before the listener was added, so the count is looked at once now.
      remoteFrameArrived();
    }
  }
  // Without the peer's camera there is no picture to stall.
  if (!peerVideoOn_ || !announced_) {
    stallTimer_.reset();
    sawRemoteFrame_ = false;
    setRemoteStalled(false);
  }
}

void LiveKitMediaEngine::remoteFrameArrived() {
  if (!watchedFrames_ || disposed_) return;
  const std::uint64_t count = watchedFrames_->frameCount();
  // A call that brings no new frame must not put the stall off, and before the first frame there
  // is nothing to stall. Each new frame replaces the timer: with frames at 0 and 1.5 seconds, the
  // stall shows at 3.5 seconds.
  if (count == 0 || count == lastFrameCount_) return;
  lastFrameCount_ = count;
  sawRemoteFrame_ = true;
  setRemoteStalled(false);
  // A link that goes quiet (a media server gone, a peer whose network went)
  // shows only as frames that stop: the room says so many seconds later.
  stallTimer_ = Clock::current().startTimer(kRemoteStallLimit, lifetime_.bind([this] {
    stallTimer_.reset();
    if (peerVideoOn_ && sawRemoteFrame_) setRemoteStalled(true);
  }));
}

void LiveKitMediaEngine::setRemoteStalled(bool stalled) {
  if (stalled == remoteStalled_) return;
  remoteStalled_ = stalled;
  // Listeners are told directly, not through changed(), because followRemoteFrames() calls this
  // from within changed().
  notifyVideo();
}

// The lock and the frame watch are brought up to date before the listeners run, so that these read
// settled state. The lock is touched only when the wanted state flips.
void LiveKitMediaEngine::changed() {
  if (disposed_) return;
  const bool awake = room_ && (cameraOn_ || peerVideoOn_);
  if (awake != screenAwake_) {
    screenAwake_ = awake;
    try {
      wakeLock_->setHeld(awake);
    } catch (...) {
      logMediaFailure(QStringLiteral("keep the screen on"));
    }
  }
  followRemoteFrames();
  notifyVideo();
}

void LiveKitMediaEngine::notifyVideo() {
  if (disposed_) return;
  // Listeners may add or remove listeners while they run. The ids are copied first, removed ones
  // are skipped, ones added meanwhile wait for the next round, and the copied function stays valid
  // if a listener removes itself.
  std::vector<int> ids;
  for (const auto& [id, listener] : videoListeners_) ids.push_back(id);
  for (const int id : ids) {
    const auto found = videoListeners_.find(id);
    if (found == videoListeners_.end()) continue;
    auto listener = found->second;
    listener();
  }
}

QCoro::Task<> LiveKitMediaEngine::startPreview(CameraFacing facing) {
  const LifetimeGuard alive = lifetime_.guard();
  facing_ = facing;
  cameraOn_ = true;
  auto attempt = safely(QStringLiteral("start the preview"), [this, facing]() -> QCoro::Task<> {
    // Made inside the action, so that a media module that cannot be opened is logged by safely()
    // instead of thrown at the caller.
    makeRoom();
    return room_->startPreview(facing);
  });
  co_await std::move(attempt);
  if (!alive) co_return;
  changed();
}

QCoro::Task<> LiveKitMediaEngine::setMicrophoneEnabled(bool on) {
  microphoneOn_ = on;
  // Before the join the wish is only recorded; publishMicrophone() reads it once the room is
  // joined.
  if (!joined_ || !room_) co_return;
  const auto room = room_;
  auto attempt = safely(QStringLiteral("switch the microphone"), [room, on] { return room->setMicrophone(on); });
  co_await std::move(attempt);
}

QCoro::Task<> LiveKitMediaEngine::setCameraEnabled(bool on) {
  const LifetimeGuard alive = lifetime_.guard();
  cameraOn_ = on;
  if (room_) {
    const auto room = room_;
    // Only a camera turned on in a joined room reports its failure as an event. Turning it off, or
    // on during a preview, goes straight to the room and a failure is just logged.
    if (on && joined_) {
      auto camera = turnCameraOn(room, QStringLiteral("switch the camera"));
      co_await std::move(camera);
    } else {
      const CameraFacing facing = facing_;
      auto attempt = safely(QStringLiteral("switch the camera"), [room, on, facing] { return room->setCamera(on, facing); });
      co_await std::move(attempt);
    }
    if (!alive) co_return;
  }
  changed();
}

QCoro::Task<> LiveKitMediaEngine::setCameraFacing(CameraFacing facing) {
  const LifetimeGuard alive = lifetime_.guard();
  facing_ = facing;
  if (room_) {
    const auto room = room_;
    auto attempt = safely(QStringLiteral("flip the camera"), [room, facing] { return room->setFacing(facing); });
    co_await std::move(attempt);
    if (!alive) co_return;
  }
  changed();
}

QCoro::Task<> LiveKitMediaEngine::setAudioRoute(AudioRoute route) {
  // Kept for connect(), which selects this route again when a call starts.
  route_ = route;
  auto attempt = safely(QStringLiteral("route the sound"), [this, route] { return devices_->select(route); });
  co_await std::move(attempt);
}

std::optional<CallVideoView> LiveKitMediaEngine::localView(bool mirror) const {
  if (!cameraOn_ || !room_) return std::nullopt;
  return room_->localView(mirror);
}

// The peer's view needs a joined room, whereas localView() does not, since it also serves the
// preview.
std::optional<CallVideoView> LiveKitMediaEngine::remoteView() const {
  if (!peerVideoOn_ || !joined_ || !room_) return std::nullopt;
  return room_->remoteView();
}

// The room is taken out and the state reset before anything is awaited. A connect() that comes
// while the old room is closing therefore gets a fresh room, and coroutines still waiting on the
// old one see that it is no longer current.
QCoro::Task<> LiveKitMediaEngine::disconnect() {
  const LifetimeGuard alive = lifetime_.guard();
  auto room = std::move(room_);
  room_.reset();
  auto subscription = std::move(roomSignals_);
  joined_ = false;
  announced_ = false;
  roomReconnecting_ = false;
  peerLost_ = false;
  microphoneFailed_ = false;
  roomFailed_ = false;
  peerVideoOn_ = false;
  peerVideoHeld_ = false;
  heldVideoTimer_.reset();
  microphoneOn_ = true;
  cameraOn_ = false;
  facing_ = CameraFacing::front;
  changed();
  subscription.cancel();
  if (room) {
    try {
      auto close = room->close();
      co_await std::move(close);
    } catch (...) {
      logMediaFailure(QStringLiteral("leave the room"));
    }
  }
  // If a new call has taken a room during the close, the sound belongs to it and must not be given
  // back.
  if (!alive || room_ || disposed_) co_return;
  auto attempt = safely(QStringLiteral("give the sound back"), [this] { return devices_->giveBack(); });
  co_await std::move(attempt);
}

void LiveKitMediaEngine::dispose() {
  if (disposed_) return;
  // Set first, so that emit(), changed() and notifyVideo() do nothing from here on, even for
  // coroutines that finish late.
  disposed_ = true;
  heldVideoTimer_.reset();
  stallTimer_.reset();
  if (watchedFrames_ && watchedListener_) watchedFrames_->removeListener(watchedListener_);
  watchedFrames_.reset();
  routeChanges_.cancel();
  roomSignals_.cancel();
  if (room_) spawn(closeRoomLater(std::move(room_)));
  room_.reset();
  // Released here directly, because changed() returns at once on a disposed engine.
  if (screenAwake_) {
    screenAwake_ = false;
    try {
      wakeLock_->setHeld(false);
    } catch (...) {
      logMediaFailure(QStringLiteral("keep the screen on"));
    }
  }
  events_.close();
  videoListeners_.clear();
}

int LiveKitMediaEngine::addVideoListener(std::function<void()> changed) {
  // Ids count up and are not reused, so removing an old id cannot hit a newer listener.
  const int id = nextVideoListener_++;
  videoListeners_[id] = std::move(changed);
  return id;
}

void LiveKitMediaEngine::removeVideoListener(int id) { videoListeners_.erase(id); }

}  // namespace talvio
