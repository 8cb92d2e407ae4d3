#pragma once

#include "livekit_ffi.pb.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace talvio::callmedia {

namespace proto = ::livekit::proto;

// A request the client library refused or could not read.
class FfiError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using LogFunction = std::function<void(int level, const QString& message)>;

// One handle of the client library that this side owns: dropped once, when
// the owner lets it go. Handles are the library's references to its objects
// (rooms, tracks, sources, streams, buffers, answers).
class FfiHandle {
 public:
  FfiHandle() = default;
  // Takes over a handle the library handed out (an answer's).
  explicit FfiHandle(std::uint64_t id) noexcept;
  FfiHandle(FfiHandle&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  FfiHandle& operator=(FfiHandle&& other) noexcept;
  FfiHandle(const FfiHandle&) = delete;
  FfiHandle& operator=(const FfiHandle&) = delete;
  ~FfiHandle() { reset(); }

  std::uint64_t id() const noexcept { return id_; }
  explicit operator bool() const noexcept { return id_ != 0; }
  void reset() noexcept;

 private:
  friend class HandleBag;
  struct Counted {};
  // A handle already counted as held (taken out of a bag).
  FfiHandle(std::uint64_t id, Counted) noexcept : id_(id) {}
  std::uint64_t id_ = 0;
};

// The handles that one event hands over. A receiver takes the ones it keeps;
// the others are dropped with the bag, so every handle is dropped exactly once
// even when nobody waits for the event any more.
class HandleBag {
 public:
  HandleBag() = default;
  explicit HandleBag(std::vector<std::uint64_t> ids);
  HandleBag(const HandleBag&) = delete;
  HandleBag& operator=(const HandleBag&) = delete;
  ~HandleBag();
  // The handle with `id` when this event handed it over and nobody took it yet.
  FfiHandle take(std::uint64_t id);

 private:
  std::vector<std::uint64_t> ids_;
};

// What one stream of remote media receives, on the library's own threads: it
// must copy what it keeps and return quickly.
struct StreamHandlers {
  std::function<void(const std::int16_t* samples, std::uint32_t samplesPerChannel, std::uint32_t channels,
                     std::uint32_t sampleRate)>
      audio;
  std::function<void(const proto::VideoBufferInfo& buffer)> video;
};

// The client library, opened once per process, and the traffic with it:
// requests and their answers, answers that come later as events (by async
// id), room events, and media streams. Events arrive on the library's threads;
// everything but the media streams is passed to the UI thread.
class FfiClient : public QObject {
  Q_OBJECT

 public:
  // Opens the library on first use (UI thread); null with `error` set when it
  // cannot be loaded. Later calls give the same client.
  static FfiClient* open(const QString& sdkFile, const QString& stubFile, LogFunction log, QString* error);
  static FfiClient* instance();

  // Sends one request and gives its answer; throws FfiError on refusal.
  proto::FfiResponse request(const proto::FfiRequest& request);

  // Calls `answered` on the UI thread with the event carrying `asyncId`.
  void whenAnswered(std::uint64_t asyncId, std::function<void(const proto::FfiEvent&, HandleBag&)> answered);
  // Calls `done` on a thread of the library once it has taken the captured
  // sound of the request sent with `asyncId` (CaptureAudioFrameRequest's own).
  void whenCaptured(std::uint64_t asyncId, std::function<void()> done);
  void forgetCaptured(std::uint64_t asyncId);
  // An id for a request that names its own.
  static std::uint64_t newRequestId();
  // Every room event, on the UI thread; the listener picks its room's by handle.
  int listenRooms(std::function<void(const proto::RoomEvent&, HandleBag&)> listener);
  void unlisten(int id);

  // Media of one stream handle; handlers are called on the library's threads
  // until removed (removal waits for a running call to end).
  void setStreamHandlers(std::uint64_t streamHandle, StreamHandlers handlers);
  void removeStreamHandlers(std::uint64_t streamHandle);

  // Told on the UI thread when the library failed for the rest of the run (a
  // panic inside it): rooms end, and every later request fails at once.
  int listenFailure(std::function<void()> failed);
  void unlistenFailure(int id);
  // Why the library can no longer be used, or empty.
  QString failure() const;

  // Each event of the library, as its callback hands it over (on its threads).
  void receive(const std::uint8_t* data, std::size_t length) noexcept;

  void log(int level, const QString& message) const;
  // How often a handle was dropped that the library did not know (a second drop).
  int unknownDrops() const;
  // Handles of the library this side holds now, and the events it dropped
  // unread (kinds the app has no use for: data packets, streams and the like).
  static std::int64_t heldHandles();
  static std::uint64_t unreadEvents();

  static void dropHandle(std::uint64_t id) noexcept;

 private:
  explicit FfiClient(LogFunction log);
  static void onEvent(const std::uint8_t* data, std::size_t length);
  void handle(const std::uint8_t* data, std::size_t length);
  void dropUnhandled(const char* why) noexcept;
  void dispatch(const proto::FfiEvent& event);
  void failed();

  LogFunction log_;
  std::map<std::uint64_t, std::function<void(const proto::FfiEvent&, HandleBag&)>> pending_;
  std::map<int, std::function<void(const proto::RoomEvent&, HandleBag&)>> roomListeners_;
  std::map<int, std::function<void()>> failureListeners_;
  int nextListener_ = 1;
  std::atomic<bool> failed_{false};

  std::mutex capturesMutex_;
  std::map<std::uint64_t, std::function<void()>> captures_;

  // Held while a handler runs, so that removing one waits for it.
  mutable std::mutex streamsMutex_;
  std::map<std::uint64_t, StreamHandlers> streams_;
};

}  // namespace talvio::callmedia
