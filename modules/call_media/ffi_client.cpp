#include "ffi_client.h"

#include "audio_thread.h"
#include "livekit_ffi_handles.h"
#include "realtime_rights.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QThread>

#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <typeinfo>

namespace talvio::callmedia {

namespace {

using InitializeFunction = void (*)(void (*)(const std::uint8_t*, std::size_t), bool, const char*, const char*);
using RequestFunction = std::uint64_t (*)(const std::uint8_t*, std::size_t, const std::uint8_t**, std::size_t*);
using DropFunction = bool (*)(std::uint64_t);
using DisposeFunction = void (*)();

struct FfiFunctions {
  InitializeFunction initialize = nullptr;
  RequestFunction request = nullptr;
  DropFunction drop = nullptr;
  DisposeFunction dispose = nullptr;
};

FfiFunctions ffiFunctions;
std::atomic<FfiClient*> ffiInstance{nullptr};
std::atomic<int> ffiUnknownDrops{0};
std::atomic<std::int64_t> ffiHeldHandles{0};
std::atomic<std::uint64_t> ffiUnreadEvents{0};

// Log levels of the developer log.
constexpr int kFfiWarning = 900;
constexpr int kFfiSevere = 1000;

// A call frees a picture of megabytes many times a second. Each such free
// raises the C library's threshold for giving large blocks their own
// mapping, after which pictures come from the heaps and the many small
// blocks of a participant's data settle between them: memory that was given
// back stays with the process (seen: +57 MB after 120 MB of data packets).
// A fixed threshold keeps large blocks in mappings of their own, returned
// to the system when freed.
void keepLargeBlocksApart() { ::mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

// How long the process's exit waits for the library to stop its threads.
constexpr std::chrono::seconds kFfiDisposeLimit{3};

void disposeFfiAtExit() {
  if (!ffiFunctions.dispose) return;
  // Nothing captures or plays into the library while it goes.
  AudioThread::stop();
  // The library's threads stop before the process takes its objects apart.
  // A library that does not stop in time (a room whose server is gone) is
  // left to the process's end, so that quitting always ends.
  auto stopped = std::make_shared<std::promise<void>>();
  std::future<void> waiting = stopped->get_future();
  std::thread([stopped] {
    ffiFunctions.dispose();
    stopped->set_value();
  }).detach();
  if (waiting.wait_for(kFfiDisposeLimit) == std::future_status::ready) return;
  if (FfiClient* client = ffiInstance.load()) {
    client->log(kFfiWarning, QStringLiteral("the media client did not stop in time; the program ends all the same"));
  }
}

// The handles an event hands over, whatever its kind: found through every
// field of the library's messages that can lead to one.
std::vector<std::uint64_t> ownedHandlesOf(const proto::FfiEvent& event) {
  std::vector<std::uint64_t> ids;
  generated::collectOwnedHandles(event, ids);
  return ids;
}

// Whether the client reads an event of this kind; the others are dropped on
// arrival with every handle they hand over.
bool readByClient(const proto::FfiEvent& event) {
  switch (event.message_case()) {
    case proto::FfiEvent::kConnect:
    case proto::FfiEvent::kDisconnect:
    case proto::FfiEvent::kDispose:
    case proto::FfiEvent::kPublishTrack:
    case proto::FfiEvent::kUnpublishTrack:
      return true;
    case proto::FfiEvent::kRoomEvent:
      switch (event.room_event().message_case()) {
        case proto::RoomEvent::kParticipantConnected:
        case proto::RoomEvent::kParticipantDisconnected:
        case proto::RoomEvent::kLocalTrackPublished:
        case proto::RoomEvent::kLocalTrackUnpublished:
        case proto::RoomEvent::kTrackPublished:
        case proto::RoomEvent::kTrackUnpublished:
        case proto::RoomEvent::kTrackSubscribed:
        case proto::RoomEvent::kTrackUnsubscribed:
        case proto::RoomEvent::kTrackMuted:
        case proto::RoomEvent::kTrackUnmuted:
        case proto::RoomEvent::kConnectionQualityChanged:
        case proto::RoomEvent::kDisconnected:
        case proto::RoomEvent::kReconnecting:
        case proto::RoomEvent::kReconnected:
        case proto::RoomEvent::kEos:
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

}  // namespace

FfiHandle::FfiHandle(std::uint64_t id) noexcept : id_(id) {
  if (id_ != 0) ffiHeldHandles.fetch_add(1);
}

FfiHandle& FfiHandle::operator=(FfiHandle&& other) noexcept {
  if (this != &other) {
    reset();
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void FfiHandle::reset() noexcept {
  if (id_ != 0) FfiClient::dropHandle(id_);
  id_ = 0;
}

HandleBag::HandleBag(std::vector<std::uint64_t> ids) : ids_(std::move(ids)) {
  ffiHeldHandles.fetch_add(static_cast<std::int64_t>(ids_.size()));
}

HandleBag::~HandleBag() {
  for (const std::uint64_t id : ids_) FfiClient::dropHandle(id);
}

FfiHandle HandleBag::take(std::uint64_t id) {
  for (auto it = ids_.begin(); it != ids_.end(); ++it) {
    if (*it == id) {
      ids_.erase(it);
      return FfiHandle(id, FfiHandle::Counted{});
    }
  }
  return {};
}

FfiClient::FfiClient(LogFunction log) : log_(std::move(log)) {}

FfiClient* FfiClient::instance() { return ffiInstance.load(); }

FfiClient* FfiClient::open(const QString& sdkFile, const QString& stubFile, LogFunction log, QString* error) {
  if (FfiClient* client = ffiInstance.load()) return client;
  const auto fail = [error](const QString& why) -> FfiClient* {
    if (error) *error = why;
    return nullptr;
  };
  if (!QFile::exists(sdkFile)) return fail(QStringLiteral("the media client library is not installed"));
  // Before the library makes its first thread.
  keepOffRealTimePriority();
  keepLargeBlocksApart();
  // The stub's symbols must be global for the client library's imports to find them.
  if (!::dlopen(QFile::encodeName(stubFile).constData(), RTLD_NOW | RTLD_GLOBAL)) {
    return fail(QStringLiteral("the media client's runtime stub cannot be loaded: ") + QString::fromLocal8Bit(::dlerror()));
  }
  // Kept open for the rest of the process, like a linked library.
  void* library = ::dlopen(QFile::encodeName(sdkFile).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    return fail(QStringLiteral("the media client library cannot be loaded: ") + QString::fromLocal8Bit(::dlerror()));
  }
  FfiFunctions functions;
  functions.initialize = reinterpret_cast<InitializeFunction>(::dlsym(library, "livekit_ffi_initialize"));
  functions.request = reinterpret_cast<RequestFunction>(::dlsym(library, "livekit_ffi_request"));
  functions.drop = reinterpret_cast<DropFunction>(::dlsym(library, "livekit_ffi_drop_handle"));
  functions.dispose = reinterpret_cast<DisposeFunction>(::dlsym(library, "livekit_ffi_dispose"));
  if (!functions.initialize || !functions.request || !functions.drop || !functions.dispose) {
    ::dlclose(library);
    return fail(QStringLiteral("the media client library lacks its C interface"));
  }
  ffiFunctions = functions;
  auto* client = new FfiClient(std::move(log));
  if (QCoreApplication* app = QCoreApplication::instance()) client->moveToThread(app->thread());
  ffiInstance.store(client);
  // Logs come as events, so that this side decides what reaches its log.
  ffiFunctions.initialize(&FfiClient::onEvent, true, "talvio", TALVIO_CALL_MEDIA_VERSION);
  qAddPostRoutine(&disposeFfiAtExit);
  return client;
}

void FfiClient::dropHandle(std::uint64_t id) noexcept {
  if (id == 0) return;
  ffiHeldHandles.fetch_sub(1);
  if (!ffiFunctions.drop) return;
  if (!ffiFunctions.drop(id)) ffiUnknownDrops.fetch_add(1);
}

int FfiClient::unknownDrops() const { return ffiUnknownDrops.load(); }

std::int64_t FfiClient::heldHandles() { return ffiHeldHandles.load(); }

std::uint64_t FfiClient::unreadEvents() { return ffiUnreadEvents.load(); }

proto::FfiResponse FfiClient::request(const proto::FfiRequest& request) {
  // A library that panicked is not called again: it may never answer.
  if (failed_) throw FfiError("the media client failed");
  // A request may make threads of the library on this thread.
  keepOffRealTimePriority();
  std::string bytes;
  if (!request.SerializePartialToString(&bytes)) throw FfiError("the request could not be written");
  const std::uint8_t* answer = nullptr;
  std::size_t answerLength = 0;
  const std::uint64_t answerHandle =
      ffiFunctions.request(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &answer, &answerLength);
  if (answerHandle == 0) throw FfiError("the media client refused a request");
  // The answer's bytes live as long as its handle.
  const FfiHandle answerOwner(answerHandle);
  proto::FfiResponse response;
  if (!response.ParsePartialFromArray(answer, static_cast<int>(answerLength))) {
    throw FfiError("the media client's answer could not be read");
  }
  return response;
}

void FfiClient::whenAnswered(std::uint64_t asyncId,
                             std::function<void(const proto::FfiEvent&, HandleBag&)> answered) {
  pending_[asyncId] = std::move(answered);
}

int FfiClient::listenRooms(std::function<void(const proto::RoomEvent&, HandleBag&)> listener) {
  const int id = nextListener_++;
  roomListeners_[id] = std::move(listener);
  return id;
}

void FfiClient::unlisten(int id) { roomListeners_.erase(id); }

int FfiClient::listenFailure(std::function<void()> failed) {
  const int id = nextListener_++;
  failureListeners_[id] = std::move(failed);
  return id;
}

void FfiClient::unlistenFailure(int id) { failureListeners_.erase(id); }

QString FfiClient::failure() const { return failed_ ? QStringLiteral("the media client failed") : QString(); }

void FfiClient::failed() {
  std::vector<int> ids;
  for (const auto& [id, listener] : failureListeners_) ids.push_back(id);
  for (const int id : ids) {
    const auto found = failureListeners_.find(id);
    if (found == failureListeners_.end()) continue;
    auto listener = found->second;
    listener();
  }
  // Answers that will never come are given as empty ones: each waiter takes
  // that as its request failing.
  auto pending = std::move(pending_);
  pending_.clear();
  const proto::FfiEvent none;
  for (auto& [asyncId, answered] : pending) {
    HandleBag nothing;
    answered(none, nothing);
  }
}

void FfiClient::whenCaptured(std::uint64_t asyncId, std::function<void()> done) {
  const std::lock_guard lock(capturesMutex_);
  captures_[asyncId] = std::move(done);
}

void FfiClient::forgetCaptured(std::uint64_t asyncId) {
  const std::lock_guard lock(capturesMutex_);
  captures_.erase(asyncId);
}

std::uint64_t FfiClient::newRequestId() {
  // Far above the library's own ids, which count up from 1.
  static std::atomic<std::uint64_t> next{std::uint64_t{1} << 62};
  return next.fetch_add(1);
}

void FfiClient::setStreamHandlers(std::uint64_t streamHandle, StreamHandlers handlers) {
  const std::lock_guard lock(streamsMutex_);
  streams_[streamHandle] = std::move(handlers);
}

void FfiClient::removeStreamHandlers(std::uint64_t streamHandle) {
  const std::lock_guard lock(streamsMutex_);
  streams_.erase(streamHandle);
}

void FfiClient::log(int level, const QString& message) const {
  if (log_) log_(level, message);
}

void FfiClient::onEvent(const std::uint8_t* data, std::size_t length) {
  if (FfiClient* client = ffiInstance.load()) client->receive(data, length);
}

void FfiClient::receive(const std::uint8_t* data, std::size_t length) noexcept {
  // This runs on the library's own thread: an exception that unwound into it
  // would end the process, so an event that cannot be handled is dropped.
  try {
    handle(data, length);
  } catch (const std::exception& error) {
    dropUnhandled(typeid(error).name());
  } catch (...) {
    dropUnhandled("an unknown exception");
  }
}

void FfiClient::dropUnhandled(const char* why) noexcept {
  ffiUnreadEvents.fetch_add(1);
  try {
    log(kFfiWarning, QStringLiteral("an event of the media client could not be handled: ") + QLatin1String(why));
  } catch (...) {
  }
}

void FfiClient::handle(const std::uint8_t* data, std::size_t length) {
  auto event = std::make_shared<proto::FfiEvent>();
  if (!event->ParsePartialFromArray(data, static_cast<int>(length))) {
    log(kFfiWarning, QStringLiteral("an event of the media client could not be read"));
    return;
  }
  switch (event->message_case()) {
    case proto::FfiEvent::kAudioStreamEvent: {
      const auto& stream = event->audio_stream_event();
      if (!stream.has_frame_received()) break;
      const auto& frame = stream.frame_received().frame();
      const FfiHandle buffer(frame.handle().id());
      const std::lock_guard lock(streamsMutex_);
      const auto found = streams_.find(stream.stream_handle());
      if (found != streams_.end() && found->second.audio) {
        const auto& info = frame.info();
        found->second.audio(reinterpret_cast<const std::int16_t*>(info.data_ptr()), info.samples_per_channel(),
                            info.num_channels(), info.sample_rate());
      }
      return;
    }
    case proto::FfiEvent::kVideoStreamEvent: {
      const auto& stream = event->video_stream_event();
      if (!stream.has_frame_received()) break;
      const auto& owned = stream.frame_received().buffer();
      const FfiHandle buffer(owned.handle().id());
      const std::lock_guard lock(streamsMutex_);
      const auto found = streams_.find(stream.stream_handle());
      if (found != streams_.end() && found->second.video) found->second.video(owned.info());
      return;
    }
    case proto::FfiEvent::kLogs:
      // The library's own lines may carry addresses and tokens: only its errors
      // are told, by where they come from.
      for (const auto& record : event->logs().records()) {
        if (record.level() == proto::LOG_ERROR) {
          log(kFfiWarning, QStringLiteral("the media client reported an error in ") +
                               QString::fromStdString(record.target()));
        }
      }
      return;
    case proto::FfiEvent::kPanic:
      // Its message may name addresses or tokens: it is not logged.
      if (failed_.exchange(true)) return;
      log(kFfiSevere, QStringLiteral("the media client failed"));
      QMetaObject::invokeMethod(this, [this] { failed(); }, Qt::QueuedConnection);
      return;
    case proto::FfiEvent::kCaptureAudioFrame: {
      std::function<void()> done;
      {
        const std::lock_guard lock(capturesMutex_);
        const auto found = captures_.find(event->capture_audio_frame().async_id());
        if (found != captures_.end()) {
          done = std::move(found->second);
          captures_.erase(found);
        }
      }
      if (done) done();
      return;
    }
    default:
      break;
  }
  if (!readByClient(*event)) {
    // Dropped here, on the library's thread, with whatever it hands over: a
    // flood of them never waits in the UI thread's queue.
    const HandleBag unread(ownedHandlesOf(*event));
    ffiUnreadEvents.fetch_add(1);
    return;
  }
  QMetaObject::invokeMethod(this, [this, event] { dispatch(*event); }, Qt::QueuedConnection);
}

void FfiClient::dispatch(const proto::FfiEvent& event) {
  HandleBag handles(ownedHandlesOf(event));
  std::uint64_t asyncId = 0;
  switch (event.message_case()) {
    case proto::FfiEvent::kConnect:
      asyncId = event.connect().async_id();
      break;
    case proto::FfiEvent::kDisconnect:
      asyncId = event.disconnect().async_id();
      break;
    case proto::FfiEvent::kDispose:
      asyncId = event.dispose().async_id();
      break;
    case proto::FfiEvent::kPublishTrack:
      asyncId = event.publish_track().async_id();
      break;
    case proto::FfiEvent::kUnpublishTrack:
      asyncId = event.unpublish_track().async_id();
      break;
    case proto::FfiEvent::kRoomEvent: {
      std::vector<int> ids;
      for (const auto& [id, listener] : roomListeners_) ids.push_back(id);
      for (const int id : ids) {
        const auto found = roomListeners_.find(id);
        if (found == roomListeners_.end()) continue;
        auto listener = found->second;
        listener(event.room_event(), handles);
      }
      return;
    }
    default:
      return;
  }
  const auto found = pending_.find(asyncId);
  if (found == pending_.end()) return;
  auto answered = std::move(found->second);
  pending_.erase(found);
  answered(event, handles);
}

}  // namespace talvio::callmedia
