/*
 * Runs one call room from join to leave: it sends requests to the client library, and turns the
 * library's answers and events into the app's room events. A join fills the participant list, asks
 * for one camera and one microphone of the peers and only then opens the event flow, which
 * roomEvent handles from there on. Callbacks that lead back into the room hold it weakly, so the
 * room must be owned by a shared_ptr. The flags joining_, connected_, leaving_, left_ and
 * released_ decide what a late answer may still do; left_ and released_ are never cleared.
 */
#include "room_client.h"

#include "microphone_sender.h"
#include "remote_frame.h"

#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstring>

namespace talvio::callmedia {

namespace {

constexpr int kRoomWarning = 900;
// A multiple of 10 ms, longer than a burst of the input.
constexpr std::uint32_t kMicrophoneQueue = 100;
// How long a source outlives its track: its queue (at most twice the length
// above) is paced out in far less, on a busy machine too.
constexpr std::chrono::seconds kMicrophoneSourceGrace{2};

// Entries of remoteTracks_ summed over the rooms of the process: subscribe() adds one when it
// stores an entry, unsubscribe() takes one off when it removes it. Atomic, so it can be read
// without holding anything of a room.
std::atomic<int> remoteTrackCount{0};

// Error texts of the client library can name the server's address or carry a
// token; what reaches the app (and its log) keeps neither.
QString roomErrorText(const std::string& text) {
  // Matches a scheme, the "://" and everything up to the next white space, so a port, path or
  // query goes with the address. Static, so the pattern is compiled once.
  static const QRegularExpression address(QStringLiteral("\\b[a-z][a-z0-9+.-]*://\\S+"),
                                          QRegularExpression::CaseInsensitiveOption);
  // A JSON Web Token starts with eyJ, the Base64 form of an opening brace and quote. The pattern
  // asks for a dot after the first part, so a plain word that starts the same way stays.
  static const QRegularExpression token(QStringLiteral("\\beyJ[A-Za-z0-9_-]+\\.[A-Za-z0-9_.-]+"));
  QString cleaned = QString::fromStdString(text);
  // Addresses go first: a token inside a query string disappears with its address, and the second
  // pass catches those that stand alone.
  cleaned.replace(address, QStringLiteral("<address>"));
  cleaned.replace(token, QStringLiteral("<token>"));
  // An empty string means success to the callbacks that get this text, so a failure without a
  // reason must still say something.
  return cleaned.isEmpty() ? QStringLiteral("the media client gave no reason") : cleaned;
}

livekit::TrackKind kindOf(proto::TrackKind kind) {
  switch (kind) {
    case proto::KIND_AUDIO:
      return livekit::TrackKind::audio;
    case proto::KIND_VIDEO:
      return livekit::TrackKind::video;
    default:
      return livekit::TrackKind::unknown;
  }
}

livekit::TrackSource sourceOf(proto::TrackSource source) {
  switch (source) {
    case proto::SOURCE_CAMERA:
      return livekit::TrackSource::camera;
    case proto::SOURCE_MICROPHONE:
      return livekit::TrackSource::microphone;
    case proto::SOURCE_SCREENSHARE:
      return livekit::TrackSource::screenShare;
    case proto::SOURCE_SCREENSHARE_AUDIO:
      return livekit::TrackSource::screenShareAudio;
    default:
      return livekit::TrackSource::unknown;
  }
}

livekit::ConnectionQuality qualityOf(proto::ConnectionQuality quality) {
  switch (quality) {
    case proto::QUALITY_POOR:
      return livekit::ConnectionQuality::poor;
    case proto::QUALITY_GOOD:
      return livekit::ConnectionQuality::good;
    case proto::QUALITY_EXCELLENT:
      return livekit::ConnectionQuality::excellent;
    case proto::QUALITY_LOST:
      return livekit::ConnectionQuality::lost;
  }
  // Reached by a value outside the four named above.
  return livekit::ConnectionQuality::unknown;
}

// The subscribed mark is not taken from the info: it keeps its initial value until a
// track-subscribed event sets it.
livekit::TrackPublication publicationOf(const proto::TrackPublicationInfo& info) {
  livekit::TrackPublication publication;
  publication.sid = QString::fromStdString(info.sid());
  publication.kind = kindOf(info.kind());
  publication.source = sourceOf(info.source());
  publication.muted = info.muted();
  return publication;
}

// Fills only the fields that most events share; callers add quality, local or clientInitiated
// themselves. Events about the room as a whole leave identity and sid empty.
livekit::RoomEvent eventOf(livekit::RoomEvent::Kind kind, const std::string& identity = {},
                           const std::string& trackSid = {}) {
  livekit::RoomEvent event;
  event.kind = kind;
  event.participantIdentity = QString::fromStdString(identity);
  event.trackSid = QString::fromStdString(trackSid);
  return event;
}

// Leaves a room whose owner is gone (it let go during the join): the room's
// handle is kept until the library confirms.
void leaveOrphanRoom(FfiClient& ffi, FfiHandle room) {
  if (!room) return;
  proto::FfiRequest request;
  request.mutable_disconnect()->set_room_handle(room.id());
  request.mutable_disconnect()->set_reason(proto::CLIENT_INITIATED);
  try {
    const std::uint64_t asyncId = ffi.request(request).disconnect().async_id();
    // Moved only after the request went out: the request needs the id, and if it throws, the
    // handle is still in room and goes at the end of this function. The shared pointer is there
    // because a std::function must be copyable and the handle can only be moved.
    auto kept = std::make_shared<FfiHandle>(std::move(room));
    ffi.whenAnswered(asyncId, [kept](const proto::FfiEvent&, HandleBag&) { kept->reset(); });
  } catch (const FfiError&) {
    ffi.log(kRoomWarning, QStringLiteral("could not leave a room that was let go while it joined"));
  }
}

}  // namespace

RoomClient::RoomClient(FfiClient& ffi, SpeakerOutput& speaker, const livekit::RoomOptions& options,
                       ModuleSettings settings)
    : ffi_(ffi), speaker_(speaker), options_(options), settings_(settings) {}

// Dropping the last reference without a release() still leaves the room; after an earlier
// release() this does nothing.
RoomClient::~RoomClient() { release(); }

void RoomClient::setEventHandler(std::function<void(const livekit::RoomEvent&)> handler) {
  handler_ = std::move(handler);
}

void RoomClient::emit(livekit::RoomEvent event) {
  if (handler_ && !released_) {
    // Called through a copy, since the handler may set another handler while it runs, which would
    // destroy the function being executed.
    auto handler = handler_;
    handler(event);
  }
}

void RoomClient::connect(const QString& url, const QString& token, livekit::Done done) {
  if (released_) {
    done(QStringLiteral("the room was released"));
    return;
  }
  // A room object is joined at most once: left_ stays set after leaving, so a new call needs a new
  // room.
  if (joining_ || connected_ || left_) {
    done(QStringLiteral("the room was joined before"));
    return;
  }
  if (const QString failure = ffi_.failure(); !failure.isEmpty()) {
    done(failure);
    return;
  }
  // A library that fails ends the room, whatever it was doing.
  failureListener_ = ffi_.listenFailure([weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->libraryFailed();
  });
  proto::FfiRequest request;
  auto* connect = request.mutable_connect();
  connect->set_url(url.toStdString());
  connect->set_token(token.toStdString());
  auto* options = connect->mutable_options();
  // Only the peer's camera and microphone are received, one of each.
  options->set_auto_subscribe(false);
  options->set_adaptive_stream(options_.adaptiveStream);
  options->set_dynacast(options_.dynacast);
  std::uint64_t asyncId = 0;
  try {
    asyncId = ffi_.request(request).connect().async_id();
  } catch (const FfiError& failure) {
    done(QString::fromUtf8(failure.what()));
    return;
  }
  joining_ = true;
  // Shared by three parties: the answer below, libraryFailed() and release(). Whoever comes first
  // swaps the callback for null, so done runs once. The room itself keeps only a weak pointer in
  // joinPending_, and the answer's handler keeps the callback alive.
  auto pending = std::make_shared<livekit::Done>(std::move(done));
  joinPending_ = pending;
  ffi_.whenAnswered(asyncId, [weak = weak_from_this(), ffi = &ffi_, pending](const proto::FfiEvent& event,
                                                                             HandleBag& handles) {
    livekit::Done done = std::exchange(*pending, nullptr);
    const auto self = weak.lock();
    // An empty done means that release() or libraryFailed() has already answered the caller. The
    // join must then not complete, even if the room object still exists, and the new room is left
    // instead.
    if (self && !self->released_ && done) {
      self->joined(event.connect(), handles, std::move(done));
      return;
    }
    // The room came after its owner let it go: it is left here, once.
    if (event.connect().has_result()) {
      leaveOrphanRoom(*ffi, handles.take(event.connect().result().room().handle().id()));
    }
    if (done) done(QStringLiteral("the room was released while it joined"));
  });
}

void RoomClient::joined(const proto::ConnectCallback& answer, HandleBag& handles, livekit::Done done) {
  joining_ = false;
  if (!answer.has_result()) {
    done(roomErrorText(answer.has_error() ? answer.error() : std::string()));
    return;
  }
  const auto& result = answer.result();
  room_ = handles.take(result.room().handle().id());
  localParticipant_ = handles.take(result.local_participant().handle().id());
  localIdentity_ = QString::fromStdString(result.local_participant().info().identity());
  for (const auto& remote : result.participants()) {
    Participant participant{QString::fromStdString(remote.participant().info().identity()), {}};
    for (const auto& publication : remote.publications()) participant.publications.push_back(publicationOf(publication.info()));
    participants_.push_back(std::move(participant));
  }
  // Runs over the participants in the order of the answer, and the first camera and first
  // microphone found win. With two peers who both have a camera on, only the first one's is asked
  // for, because its slot is taken when the second is considered.
  for (const auto& remote : result.participants()) {
    for (const auto& publication : remote.publications()) {
      considerReceiving(QString::fromStdString(remote.participant().info().identity()), publication, handles);
    }
  }
  // Registered before the library is told to start sending; the other way round, the first events
  // could arrive with nobody listening.
  roomListener_ = ffi_.listenRooms([weak = weak_from_this()](const proto::RoomEvent& event, HandleBag& bag) {
    if (const auto self = weak.lock()) self->roomEvent(event, bag);
  });
  // The library holds the room's events until this side is ready for them.
  proto::FfiRequest ready;
  ready.mutable_ready_for_room_event()->set_room_handle(room_.id());
  try {
    ffi_.request(ready);
  } catch (const FfiError&) {
    ffi_.log(kRoomWarning, QStringLiteral("the room's events could not be opened"));
  }
  // Set before the event and the callback, so that either of them can turn on the microphone or
  // camera at once; those calls are refused while connected_ is false. The connected event comes
  // before done.
  connected_ = true;
  emit(eventOf(livekit::RoomEvent::Kind::connected));
  done(QString());
}

// Returns a pointer into the vectors of participants_, valid only until a participant or
// publication is added or removed. Null when the identity or the sid is unknown.
livekit::TrackPublication* RoomClient::publication(const QString& identity, const QString& sid) {
  for (auto& participant : participants_) {
    if (participant.identity != identity) continue;
    for (auto& publication : participant.publications) {
      if (publication.sid == sid) return &publication;
    }
  }
  return nullptr;
}

void RoomClient::roomEvent(const proto::RoomEvent& event, HandleBag& handles) {
  using Kind = livekit::RoomEvent::Kind;
  // The listener is not tied to one room, so the handle tells whether the event belongs to this
  // one.
  if (released_ || !room_ || event.room_handle() != room_.id()) return;
  switch (event.message_case()) {
    case proto::RoomEvent::kParticipantConnected: {
      const auto& info = event.participant_connected().info().info();
      const QString identity = QString::fromStdString(info.identity());
      // A participant who was in the join answer or is announced twice is not listed a second
      // time, though the event still goes to the app.
      const bool known = std::any_of(participants_.begin(), participants_.end(),
                                     [&](const Participant& p) { return p.identity == identity; });
      if (!known) participants_.push_back({identity, {}});
      emit(eventOf(Kind::participantConnected, info.identity()));
      break;
    }
    case proto::RoomEvent::kParticipantDisconnected: {
      const QString identity = QString::fromStdString(event.participant_disconnected().participant_identity());
      for (auto it = participants_.begin(); it != participants_.end();) {
        if (it->identity != identity) {
          ++it;
          continue;
        }
        // Must come before the erase below, which destroys the sids. A publication that was never
        // received has no entry in remoteTracks_, and unsubscribe() returns at once for it.
        for (const auto& publication : it->publications) unsubscribe(publication.sid);
        it = participants_.erase(it);
      }
      // Empties the slots this peer held, so considerReceiving() can give them to the next camera
      // or microphone that is announced.
      for (auto* received : {&peerCamera_, &peerMicrophone_}) {
        if (received->identity == identity) *received = {};
      }
      emit(eventOf(Kind::participantDisconnected, event.participant_disconnected().participant_identity()));
      break;
    }
    case proto::RoomEvent::kLocalTrackPublished:
      emit(eventOf(Kind::localTrackPublished, localIdentity_.toStdString(), event.local_track_published().track_sid()));
      break;
    case proto::RoomEvent::kLocalTrackUnpublished:
      emit(eventOf(Kind::localTrackUnpublished, localIdentity_.toStdString(),
                   event.local_track_unpublished().publication_sid()));
      break;
    case proto::RoomEvent::kTrackPublished: {
      const auto& published = event.track_published();
      const QString identity = QString::fromStdString(published.participant_identity());
      const auto info = publicationOf(published.publication().info());
      // A track can be announced again after a rejoin. The stored entry is then replaced whole,
      // which also puts its subscribed mark back to the initial value until the track arrives
      // anew.
      if (auto* known = publication(identity, info.sid)) {
        *known = info;
      } else {
        for (auto& participant : participants_) {
          if (participant.identity == identity) participant.publications.push_back(info);
        }
      }
      considerReceiving(identity, published.publication(), handles);
      emit(eventOf(Kind::trackPublished, published.participant_identity(), published.publication().info().sid()));
      break;
    }
    case proto::RoomEvent::kTrackUnpublished: {
      const auto& unpublished = event.track_unpublished();
      const QString sid = QString::fromStdString(unpublished.publication_sid());
      // Publication and track go by the same sid here: this finds the entry that subscribe()
      // stored under the track's sid.
      unsubscribe(sid);
      for (auto* received : {&peerCamera_, &peerMicrophone_}) {
        if (received->sid == sid) *received = {};
      }
      for (auto& participant : participants_) {
        std::erase_if(participant.publications, [&](const livekit::TrackPublication& p) { return p.sid == sid; });
      }
      emit(eventOf(Kind::trackUnpublished, unpublished.participant_identity(), unpublished.publication_sid()));
      break;
    }
    case proto::RoomEvent::kTrackSubscribed: {
      const auto& subscribed = event.track_subscribed();
      const QString identity = QString::fromStdString(subscribed.participant_identity());
      const auto& info = subscribed.track().info();
      const QString sid = QString::fromStdString(info.sid());
      if (auto* known = publication(identity, sid)) {
        known->subscribed = true;
      } else {
        // The track arrived without a known publication, so an entry is made from the track's own
        // info. That fills no source, which keeps its initial value. With an unknown identity
        // nothing is listed, but the track is still received below.
        livekit::TrackPublication added;
        added.sid = sid;
        added.kind = kindOf(info.kind());
        added.muted = info.muted();
        added.subscribed = true;
        for (auto& participant : participants_) {
          if (participant.identity == identity) participant.publications.push_back(added);
        }
      }
      // Done before the event goes out, so that a handler which calls remoteVideo() with this sid
      // finds the frames already there. The track's handle passes from the bag to the new entry.
      subscribe(identity, handles.take(subscribed.track().handle().id()), info);
      emit(eventOf(Kind::trackSubscribed, subscribed.participant_identity(), info.sid()));
      break;
    }
    case proto::RoomEvent::kTrackUnsubscribed: {
      const auto& unsubscribed = event.track_unsubscribed();
      const QString sid = QString::fromStdString(unsubscribed.track_sid());
      if (auto* known = publication(QString::fromStdString(unsubscribed.participant_identity()), sid)) {
        known->subscribed = false;
      }
      // Only the stream goes. Unlike on trackUnpublished, the slot keeps its publication handle,
      // so askAgainToReceive() can ask for the track again after a reconnect.
      unsubscribe(sid);
      emit(eventOf(Kind::trackUnsubscribed, unsubscribed.participant_identity(), unsubscribed.track_sid()));
      break;
    }
    case proto::RoomEvent::kTrackMuted:
    case proto::RoomEvent::kTrackUnmuted: {
      // One branch serves both messages; which of the two is set decides where identity and sid
      // are read from.
      const bool muted = event.has_track_muted();
      const auto& identity = muted ? event.track_muted().participant_identity() : event.track_unmuted().participant_identity();
      const auto& sid = muted ? event.track_muted().track_sid() : event.track_unmuted().track_sid();
      if (auto* known = publication(QString::fromStdString(identity), QString::fromStdString(sid))) known->muted = muted;
      emit(eventOf(muted ? Kind::trackMuted : Kind::trackUnmuted, identity, sid));
      break;
    }
    case proto::RoomEvent::kConnectionQualityChanged: {
      const auto& changed = event.connection_quality_changed();
      auto quality = eventOf(Kind::connectionQualityChanged, changed.participant_identity());
      quality.quality = qualityOf(changed.quality());
      quality.local = quality.participantIdentity == localIdentity_;
      emit(quality);
      break;
    }
    case proto::RoomEvent::kReconnecting:
      emit(eventOf(Kind::reconnecting));
      break;
    case proto::RoomEvent::kReconnected:
      askAgainToReceive();
      emit(eventOf(Kind::reconnected));
      break;
    case proto::RoomEvent::kDisconnected:
      // This event can come before the answer to our own disconnect request. leaving_ is set by
      // then, so the departure is still reported as the client's, and since leftRoom() works once,
      // the first report decides.
      leftRoom(leaving_ || event.disconnected().reason() == proto::CLIENT_INITIATED);
      break;
    case proto::RoomEvent::kEos:
      // The room's events ended: it is gone, whatever the reason.
      leftRoom(leaving_);
      break;
    default:
      break;
  }
}

void RoomClient::considerReceiving(const QString& identity, const proto::OwnedTrackPublication& publication,
                                   HandleBag& handles) {
  const auto& info = publication.info();
  ReceivedPublication* slot = nullptr;
  if (info.kind() == proto::KIND_VIDEO && info.source() == proto::SOURCE_CAMERA) slot = &peerCamera_;
  if (info.kind() == proto::KIND_AUDIO && info.source() == proto::SOURCE_MICROPHONE) slot = &peerMicrophone_;
  // Screens, further cameras and microphones are never received.
  if (!slot || slot->publication) return;
  // Taken only once the track has won a free slot, so the handles of tracks that are turned away
  // stay in the bag.
  FfiHandle handle = handles.take(publication.handle().id());
  // The slot is filled only after the request went through. After a failure it stays empty and a
  // later track can have it.
  if (!handle || !askToReceive(handle)) return;
  *slot = {identity, QString::fromStdString(info.sid()), std::move(handle)};
}

// True means that the library took the request, not that the track is there: that is told later by
// a track-subscribed event.
bool RoomClient::askToReceive(const FfiHandle& publication) {
  proto::FfiRequest request;
  request.mutable_set_subscribed()->set_subscribe(true);
  request.mutable_set_subscribed()->set_publication_handle(publication.id());
  try {
    ffi_.request(request);
  } catch (const FfiError&) {
    ffi_.log(kRoomWarning, QStringLiteral("could not receive a track of the peer"));
    return false;
  }
  return true;
}

void RoomClient::askAgainToReceive() {
  // A room that rejoins announces the peer's tracks again while it is still
  // reconnecting, and the library drops a subscription asked for then: ask
  // once more for every chosen track that has not arrived.
  for (const ReceivedPublication* received : {&peerCamera_, &peerMicrophone_}) {
    if (!received->publication) continue;
    const livekit::TrackPublication* known = publication(received->identity, received->sid);
    if (known && !known->subscribed) askToReceive(received->publication);
  }
}

int receivedRemoteTracks() { return remoteTrackCount.load(); }

void RoomClient::subscribe(const QString& identity, FfiHandle track, const proto::TrackInfo& info) {
  Q_UNUSED(identity);
  const QString sid = QString::fromStdString(info.sid());
  // An older entry with the same sid stops first, so the old and the new stream do not feed the
  // output side by side. It is gone even when the new handle turns out to be empty.
  unsubscribe(sid);
  RemoteTrack remote;
  remote.track = std::move(track);
  if (!remote.track) return;
  try {
    if (info.kind() == proto::KIND_AUDIO) {
      proto::FfiRequest request;
      auto* stream = request.mutable_new_audio_stream();
      stream->set_track_handle(remote.track.id());
      stream->set_type(proto::AUDIO_STREAM_NATIVE);
      stream->set_sample_rate(SpeakerOutput::kSampleRate);
      stream->set_num_channels(SpeakerOutput::kChannels);
      remote.stream = FfiHandle(ffi_.request(request).new_audio_stream().stream().handle().id());
      remote.speakerStream = speaker_.addStream();
      StreamHandlers handlers;
      // Captures the speaker and a stream id, not the room, so a block of sound that comes while
      // the room goes away does not touch it. The speaker belongs to the client and outlives the
      // room.
      handlers.audio = [speaker = &speaker_, id = remote.speakerStream](const std::int16_t* samples,
                                                                        std::uint32_t samplesPerChannel,
                                                                        std::uint32_t channels, std::uint32_t) {
        // The stream was asked for ten-millisecond frames; a frame that claims
        // more than a second is not one, whatever the library's state.
        if (channels == 0 || channels > 8 || samplesPerChannel > SpeakerOutput::kSampleRate) return;
        if (channels == 1) {
          speaker->push(id, samples, samplesPerChannel);
          return;
        }
        std::vector<std::int16_t> mono(samplesPerChannel);
        // Keeps the first channel and skips the others. With two channels the samples L0 R0 L1 R1
        // become L0 L1, read at indexes 0 and 2.
        for (std::uint32_t i = 0; i < samplesPerChannel; ++i) mono[i] = samples[i * channels];
        speaker->push(id, mono.data(), mono.size());
      };
      ffi_.setStreamHandlers(remote.stream.id(), std::move(handlers));
    } else if (info.kind() == proto::KIND_VIDEO) {
      proto::FfiRequest request;
      auto* stream = request.mutable_new_video_stream();
      stream->set_track_handle(remote.track.id());
      stream->set_type(proto::VIDEO_STREAM_NATIVE);
      stream->set_format(proto::RGBA);
      stream->set_normalize_stride(true);
      remote.stream = FfiHandle(ffi_.request(request).new_video_stream().stream().handle().id());
      // Shared by the entry, the handler below and whoever asked remoteVideo() for it, so it stays
      // valid for a viewer after the track has ended.
      remote.frames = std::make_shared<FrameStore>();
      StreamHandlers handlers;
      handlers.video = [frames = remote.frames](const proto::VideoBufferInfo& buffer) {
        QImage frame = acceptRemoteFrame(buffer);
        if (!frame.isNull()) frames->push(std::move(frame));
      };
      ffi_.setStreamHandlers(remote.stream.id(), std::move(handlers));
    }
  } catch (const FfiError&) {
    ffi_.log(kRoomWarning, QStringLiteral("could not receive a track of the peer"));
  }
  // Not a repeat of the call above: queued events may have run in the meantime and stored the same
  // sid. Overwriting that entry would leave its handlers registered and count the track twice. An
  // entry is stored even if its stream could not be made; unsubscribe() checks each part before it
  // stops it.
  unsubscribe(sid);
  remoteTracks_[sid] = std::move(remote);
  remoteTrackCount.fetch_add(1);
}

void RoomClient::unsubscribe(const QString& trackSid) {
  const auto found = remoteTracks_.find(trackSid);
  if (found == remoteTracks_.end()) return;
  // Taken out first: stopping the output can run queued events, which may
  // end the same track again.
  auto node = remoteTracks_.extract(found);
  remoteTrackCount.fetch_sub(1);
  RemoteTrack& track = node.mapped();
  // The handlers go first, so that no new sound is handed to a speaker stream that is being
  // removed. The stream and track handles go last, when node leaves scope.
  if (track.stream) ffi_.removeStreamHandlers(track.stream.id());
  if (track.speakerStream) speaker_.removeStream(track.speakerStream);
  // A viewer may still hold the store, so it is emptied and not just let go.
  if (track.frames) track.frames->clear();
}

void RoomClient::dropRemoteTracks() {
  // The sids are copied first, because unsubscribe() removes entries from the map being walked and
  // may run events that remove more. A sid that is gone by its turn is passed over.
  std::vector<QString> sids;
  for (const auto& [sid, track] : remoteTracks_) sids.push_back(sid);
  for (const QString& sid : sids) unsubscribe(sid);
}

std::vector<livekit::RemoteParticipant> RoomClient::remoteParticipants() const {
  std::vector<livekit::RemoteParticipant> participants;
  for (const auto& participant : participants_) participants.push_back({participant.identity, participant.publications});
  return participants;
}

// Null for an unknown sid and also for an audio track, whose entry never gets a frame store.
std::shared_ptr<livekit::VideoFrames> RoomClient::remoteVideo(const QString& trackSid) const {
  const auto found = remoteTracks_.find(trackSid);
  return found == remoteTracks_.end() ? nullptr : found->second.frames;
}

void RoomClient::publish(std::uint64_t trackHandle, const proto::TrackPublishOptions& options,
                         std::function<void(const QString& error, const QString& sid)> done) {
  proto::FfiRequest request;
  auto* publish = request.mutable_publish_track();
  publish->set_local_participant_handle(localParticipant_.id());
  publish->set_track_handle(trackHandle);
  *publish->mutable_options() = options;
  std::uint64_t asyncId = 0;
  try {
    asyncId = ffi_.request(request).publish_track().async_id();
  } catch (const FfiError& failure) {
    done(QString::fromUtf8(failure.what()), {});
    return;
  }
  // The room is not captured here: done runs even if the room is gone by then, so the callers hold
  // it weakly and check it themselves. An empty error means success.
  ffi_.whenAnswered(asyncId, [done](const proto::FfiEvent& event, HandleBag&) {
    const auto& answer = event.publish_track();
    if (!answer.has_publication()) {
      done(roomErrorText(answer.has_error() ? answer.error() : std::string()), {});
      return;
    }
    done(QString(), QString::fromStdString(answer.publication().info().sid()));
  });
}

void RoomClient::setMicrophoneEnabled(bool on, livekit::Done done) {
  if (!connected_) {
    done(QStringLiteral("the room is not joined"));
    return;
  }
  // Recorded before anything else, since applyMicrophone() reads it later. If the microphone is
  // turned on and off again before the library has answered, the second call only changes this
  // flag and joins the waiting list; the track is then published muted, and both callbacks are
  // answered together.
  microphone_.wanted = on;
  if (microphone_.published) {
    applyMicrophone();
    done(QString());
    return;
  }
  // Turning off what was never published needs no work, and no input device is opened for it.
  if (!on && !microphone_.publishing) {
    done(QString());
    return;
  }
  microphone_.waiting.push_back(std::move(done));
  if (!microphone_.publishing) publishMicrophone();
}

void RoomClient::publishMicrophone() {
  microphone_.publishing = true;
  auto capture = std::make_unique<MicrophoneCapture>();
  // A microphone that fails later (unplugged, stopped, gone quiet) is told.
  capture->failed = [weak = weak_from_this()](const QString& why) {
    if (const auto self = weak.lock()) self->microphoneFailed(why);
  };
  QString error;
  // The input starts before the source is made, because the source needs the sample rate and
  // channel count that the device really delivers.
  if (!capture->start(&error)) {
    microphoneSettled(error);
    return;
  }
  // Stays paused until the publication is confirmed; applyMicrophone() then resumes it if the
  // microphone is still wanted.
  capture->setPaused(true);
  try {
    proto::FfiRequest sourceRequest;
    auto* source = sourceRequest.mutable_new_audio_source();
    source->set_type(proto::AUDIO_SOURCE_NATIVE);
    auto* processing = source->mutable_options();
    processing->set_echo_cancellation(options_.audio.echoCancellation);
    processing->set_noise_suppression(options_.audio.noiseSuppression);
    processing->set_auto_gain_control(options_.audio.autoGainControl);
    source->set_sample_rate(static_cast<std::uint32_t>(capture->sampleRate()));
    source->set_num_channels(static_cast<std::uint32_t>(capture->channels()));
    // The input hands over its sound in bursts (a buffer at a time); the
    // library sends it on in steps of 10 ms from a queue of this length.
    // Without one it sends each burst as it comes and the far end hears gaps.
    source->set_queue_size_ms(kMicrophoneQueue);
    microphone_.source = FfiHandle(ffi_.request(sourceRequest).new_audio_source().source().handle().id());

    proto::FfiRequest trackRequest;
    trackRequest.mutable_create_audio_track()->set_name("microphone");
    trackRequest.mutable_create_audio_track()->set_source_handle(microphone_.source.id());
    // If this throws, the source made above is already in microphone_.source, and
    // microphoneSettled() lets it go.
    microphone_.track = FfiHandle(ffi_.request(trackRequest).create_audio_track().track().handle().id());
  } catch (const FfiError& failure) {
    microphoneSettled(QString::fromUtf8(failure.what()));
    return;
  }
  // The far end played here is cancelled from what the microphone sends.
  try {
    microphone_.canceller = std::make_shared<EchoCanceller>(
        ffi_, EchoCanceller::Settings{.echoCancellation = options_.audio.echoCancellation,
                                      .noiseSuppression = options_.audio.noiseSuppression,
                                      .autoGainControl = options_.audio.autoGainControl,
                                      .highPassFilter = options_.audio.highPassFilter});
  } catch (const FfiError&) {
    ffi_.log(kRoomWarning, QStringLiteral("the sound processing could not be made; the call goes on without it"));
  }
  capture->setEchoCanceller(microphone_.canceller);
  // The speaker needs it too, as it is what plays the far end. If making the canceller failed, the
  // pointer is empty in both places.
  speaker_.setEchoCanceller(microphone_.canceller);
  // Blocks come on the audio thread and go to the library in order.
  microphone_.sender = std::make_shared<MicrophoneSender>(ffi_, microphone_.source.id(), capture->sampleRate(),
                                                          capture->channels());
  // The handler shares ownership of the sender, so the sender lives as long as the capture can
  // still call it.
  capture->setBlockHandler([sender = microphone_.sender](const std::int16_t* samples, int samplesPerChannel) {
    sender->push(samples, samplesPerChannel);
  });
  microphone_.capture = std::move(capture);
  proto::TrackPublishOptions options;
  options.set_dtx(options_.audioPublish.dtx);
  options.set_red(options_.audioPublish.red);
  options.set_preconnect_buffer(options_.audioPublish.preConnectBuffer);
  options.set_source(proto::SOURCE_MICROPHONE);
  publish(microphone_.track.id(), options, [weak = weak_from_this()](const QString& error, const QString&) {
    if (const auto self = weak.lock()) self->microphoneSettled(error);
  });
}

void RoomClient::dropMicrophoneCapture() {
  // The capture stops (on the audio thread) before what it feeds goes.
  microphone_.capture.reset();
  // Closed explicitly, because the capture's handler was not necessarily its only other owner.
  if (microphone_.sender) microphone_.sender->close();
  microphone_.sender.reset();
  // The speaker is shared between rooms, so it is told which canceller to forget.
  if (microphone_.canceller) speaker_.forgetEchoCanceller(microphone_.canceller);
  microphone_.canceller.reset();
}

void RoomClient::letGoOfMicrophoneTrack() {
  microphone_.track.reset();
  if (!microphone_.source) return;
  // The library paces a source's sound out of a queue, on a thread that it
  // stops only after it has freed the queue: a source that goes with sound
  // queued is read and written there once freed, and the heap is corrupted.
  // So the queue is emptied first, and the source let go once a block that
  // was still on its way has landed and been paced out.
  proto::FfiRequest request;
  request.mutable_clear_audio_buffer()->set_source_handle(microphone_.source.id());
  try {
    ffi_.request(request);
  } catch (const FfiError&) {
    // Paced out within the grace all the same.
  }
  // Only the handle is kept for the timer, not the room, so the source lasts through the grace
  // even when the room is destroyed now. The timer fires on the calling thread, which needs a
  // running event loop.
  auto source = std::make_shared<FfiHandle>(std::move(microphone_.source));
  QTimer::singleShot(kMicrophoneSourceGrace, [source] { source->reset(); });
}

void RoomClient::microphoneFailed(const QString& why) {
  // After the first failure capture is empty, so further reports of the same microphone are
  // ignored. The same check drops a failure that comes before publishMicrophone() has handed the
  // capture over.
  if (released_ || left_ || !microphone_.capture) return;
  ffi_.log(kRoomWarning, QStringLiteral("the microphone failed: ") + why);
  // Only the capture side goes; the track stays published and simply gets no more sound.
  dropMicrophoneCapture();
  emit(eventOf(livekit::RoomEvent::Kind::microphoneFailed, localIdentity_.toStdString()));
}

void RoomClient::microphoneSettled(const QString& error) {
  microphone_.publishing = false;
  // Every way out of publishMicrophone() ends here, early errors included. A publication that
  // succeeds after the room was left is undone like a failed one, and the callers get an error
  // text.
  if (!error.isEmpty() || released_ || left_) {
    dropMicrophoneCapture();
    letGoOfMicrophoneTrack();
    microphone_.published = false;
  } else {
    microphone_.published = true;
    applyMicrophone();
  }
  const QString result = error.isEmpty() && (released_ || left_) ? QStringLiteral("the room was left") : error;
  // Moved out before the calls, since a callback may call setMicrophoneEnabled() and add to the
  // list while it is walked. The clear() makes the list surely empty, which a move alone does not
  // promise.
  auto waiting = std::move(microphone_.waiting);
  microphone_.waiting.clear();
  for (auto& done : waiting) done(result);
}

void RoomClient::applyMicrophone() {
  if (!microphone_.published) return;
  proto::FfiRequest request;
  request.mutable_local_track_mute()->set_track_handle(microphone_.track.id());
  request.mutable_local_track_mute()->set_mute(!microphone_.wanted);
  try {
    ffi_.request(request);
  } catch (const FfiError&) {
    ffi_.log(kRoomWarning, QStringLiteral("the microphone track could not be muted"));
  }
  // Done even when the mute request failed: a paused capture keeps the sound from going out all
  // the same.
  if (microphone_.capture) microphone_.capture->setPaused(!microphone_.wanted);
}

std::shared_ptr<livekit::LocalCameraTrack> RoomClient::createCameraTrack(const livekit::CameraCaptureOptions& options,
                                                                         QString* error) {
  if (released_) {
    if (error) *error = QStringLiteral("the room was released");
    return nullptr;
  }
  auto track = CameraTrack::create(ffi_, options, settings_.testPatternCamera, error);
  // A camera that fails after it started (unplugged, taken by another program) is told.
  if (track) {
    track->failed = [weak = weak_from_this()] {
      const auto self = weak.lock();
      if (self && !self->released_) self->emit(eventOf(livekit::RoomEvent::Kind::cameraFailed));
    };
  }
  return track;
}

void RoomClient::setCameraEnabled(bool on, const livekit::CameraCaptureOptions& options, livekit::Done done) {
  if (!connected_) {
    done(QStringLiteral("the room is not joined"));
    return;
  }
  // A published camera is kept and only muted or unmuted. The options matter here just for which
  // side is used, and only when turning on.
  if (camera_) {
    camera_->setMuted(!on);
    if (on) camera_->switchCamera(options.backFacing);
    done(QString());
    return;
  }
  if (!on) {
    done(QString());
    return;
  }
  QString error;
  auto track = createCameraTrack(options, &error);
  if (!track) {
    done(error);
    return;
  }
  // The callback holds the track, so it stays alive until the library has answered.
  publishCameraTrack(track, [track, done](const QString& failure) {
    // A camera that could not be published does not go on capturing.
    if (!failure.isEmpty()) track->stop();
    done(failure);
  });
}

void RoomClient::publishCameraTrack(std::shared_ptr<livekit::LocalCameraTrack> track, livekit::Done done) {
  // Only this module's own track has the handle that publishing needs; a track of another type, or
  // a null one, ends up as null here.
  auto camera = std::dynamic_pointer_cast<CameraTrack>(track);
  if (!camera || camera->isStopped()) {
    done(QStringLiteral("the camera track is stopped"));
    return;
  }
  if (!connected_) {
    done(QStringLiteral("the room is not joined"));
    return;
  }
  // camera_ is the published camera. Passing the same track again gets through this check, a
  // different one does not.
  if (camera_ && camera_ != camera) {
    done(QStringLiteral("a camera is published already"));
    return;
  }
  proto::TrackPublishOptions options;
  options.mutable_video_encoding()->set_max_bitrate(options_.videoPublish.maxBitrate);
  options.mutable_video_encoding()->set_max_framerate(options_.videoPublish.maxFramerate);
  options.set_video_codec(proto::VP8);
  options.set_simulcast(options_.videoPublish.simulcast);
  options.set_source(proto::SOURCE_CAMERA);
  publish(camera->trackHandle(), options,
          [weak = weak_from_this(), camera, done](const QString& error, const QString&) {
            const auto self = weak.lock();
            if (error.isEmpty() && self && !self->released_ && !self->left_) self->camera_ = camera;
            done(error);
          });
}

void RoomClient::disconnect(std::function<void()> done) {
  if (!room_ || left_ || released_) {
    done();
    return;
  }
  // Set before the request, because the room's disconnected event may arrive ahead of the answer
  // and must already count as the client's wish.
  leaving_ = true;
  proto::FfiRequest request;
  request.mutable_disconnect()->set_room_handle(room_.id());
  request.mutable_disconnect()->set_reason(proto::CLIENT_INITIATED);
  std::uint64_t asyncId = 0;
  try {
    asyncId = ffi_.request(request).disconnect().async_id();
  } catch (const FfiError&) {
    // The library could not be told, but for the app the room is over: everything local stops and
    // the disconnected event is sent.
    leftRoom(true);
    done();
    return;
  }
  ffi_.whenAnswered(asyncId, [weak = weak_from_this(), done](const proto::FfiEvent&, HandleBag&) {
    // The disconnected event may have done this already, in which case leftRoom() returns at once.
    // done runs in either case, also when the room is gone.
    if (const auto self = weak.lock()) self->leftRoom(true);
    done();
  });
}

void RoomClient::libraryFailed() {
  if (released_ || left_) return;
  // A join under way fails now: its answer will never come.
  if (const auto pending = joinPending_.lock(); pending && *pending) {
    joining_ = false;
    livekit::Done done = std::exchange(*pending, nullptr);
    done(ffi_.failure());
  }
  // A failed join stops here, reported through its callback alone. A joined room goes on to stop
  // its tracks and tells the app with the failed event; left_ stays false, since the room was not
  // left in the ordinary way.
  if (!connected_) return;
  dropRemoteTracks();
  dropMicrophoneCapture();
  if (camera_) camera_->stop();
  emit(eventOf(livekit::RoomEvent::Kind::failed));
}

void RoomClient::leftRoom(bool clientInitiated) {
  // The answer to disconnect(), the disconnected event and the end of the event flow all lead
  // here, often for the same departure. The first one does the work and the app gets one event.
  if (left_) return;
  left_ = true;
  // Both flags change before the teardown, so that a call made from an event during it already
  // finds the room left. The app is told last, when the tracks have stopped.
  connected_ = false;
  dropRemoteTracks();
  dropMicrophoneCapture();
  if (camera_) camera_->stop();
  livekit::RoomEvent event;
  event.kind = livekit::RoomEvent::Kind::disconnected;
  event.clientInitiated = clientInitiated;
  emit(event);
}

void RoomClient::release() {
  if (released_) return;
  // Set first, which silences emit(): the app gets no events from the teardown that follows.
  released_ = true;
  // A join under way is answered now; the room it brings later is left on arrival.
  if (const auto pending = joinPending_.lock(); pending && *pending) {
    livekit::Done done = std::exchange(*pending, nullptr);
    done(QStringLiteral("the room was released while it joined"));
  }
  // The listeners go before the tracks, so that no further room event starts a track while they
  // are being dropped.
  if (roomListener_) ffi_.unlisten(roomListener_);
  roomListener_ = 0;
  if (failureListener_) ffi_.unlistenFailure(failureListener_);
  failureListener_ = 0;
  dropRemoteTracks();
  dropMicrophoneCapture();
  letGoOfMicrophoneTrack();
  if (camera_) camera_->stop();
  camera_.reset();
  peerCamera_ = {};
  peerMicrophone_ = {};
  localParticipant_.reset();
  // A room still joined is left before its handle goes.
  if (room_ && !left_ && !leaving_) {
    leaveOrphanRoom(ffi_, std::move(room_));
  }
  room_.reset();
}

}  // namespace talvio::callmedia
