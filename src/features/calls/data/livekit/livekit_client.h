#pragma once

// The LiveKit client as the calls see it: rooms, participants, tracks, capture
// and rendering. It is served by the call media module (modules/call_media),
// which the app opens when the first call starts; this header is all the two
// share, so it holds interfaces and plain values only. Every function is
// called on the UI thread and every callback comes on the UI thread.

#include "features/calls/domain/video_frames.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace talvio::livekit {

enum class TrackKind { unknown, audio, video };
enum class TrackSource { unknown, camera, microphone, screenShare, screenShareAudio };
enum class ConnectionQuality { unknown, poor, good, excellent, lost };

struct CameraCaptureOptions {
  int width = 960;
  int height = 540;
  double maxFramerate = 25;
  bool backFacing = false;
};

struct AudioCaptureOptions {
  bool echoCancellation = true;
  bool noiseSuppression = true;
  bool autoGainControl = true;
  bool highPassFilter = false;
  bool typingNoiseDetection = true;
};

struct VideoPublishOptions {
  QString codec = QStringLiteral("vp8");
  double maxFramerate = 25;
  std::uint64_t maxBitrate = 800'000;
  bool simulcast = true;
  QString backupCodec = QStringLiteral("vp8");
  bool backupCodecSimulcast = true;
};

struct AudioPublishOptions {
  bool dtx = true;
  bool red = true;
  bool preConnectBuffer = false;
};

struct RoomOptions {
  bool adaptiveStream = true;
  bool dynacast = true;
  bool stopLocalTrackOnUnpublish = true;
  CameraCaptureOptions camera;
  AudioCaptureOptions audio;
  VideoPublishOptions videoPublish;
  AudioPublishOptions audioPublish;
};

struct TrackPublication {
  QString sid;
  TrackKind kind = TrackKind::unknown;
  TrackSource source = TrackSource::unknown;
  bool muted = false;
  // The track arrived here (it is subscribed and its media flows).
  bool subscribed = false;
};

struct RemoteParticipant {
  QString identity;
  std::vector<TrackPublication> publications;
};

struct RoomEvent {
  enum class Kind {
    connected,
    reconnecting,
    reconnected,
    disconnected,
    participantConnected,
    participantDisconnected,
    trackPublished,
    trackUnpublished,
    trackSubscribed,
    trackUnsubscribed,
    trackMuted,
    trackUnmuted,
    localTrackPublished,
    localTrackUnpublished,
    connectionQualityChanged,
    // This side's camera or microphone stopped working after it started.
    cameraFailed,
    microphoneFailed,
    // The client library failed: the room cannot go on.
    failed,
  };
  Kind kind = Kind::connected;
  QString participantIdentity;
  QString trackSid;
  // disconnected: this client asked for it.
  bool clientInitiated = false;
  // connectionQualityChanged: the rating and whether it is this client's own.
  ConnectionQuality quality = ConnectionQuality::unknown;
  bool local = false;
};

using talvio::VideoFrames;

// A camera capture feeding a video track of the client; made for a preview
// or for publishing. Muted, it captures nothing.
class LocalCameraTrack {
 public:
  virtual ~LocalCameraTrack() = default;
  virtual std::shared_ptr<VideoFrames> frames() = 0;
  virtual void setMuted(bool muted) = 0;
  virtual bool isMuted() const = 0;
  virtual void switchCamera(bool backFacing) = 0;
  // Stops the capture for good; the track can no longer be published.
  virtual void stop() = 0;
  virtual bool isStopped() const = 0;
};

// An error's text; empty means success.
using Done = std::function<void(const QString& error)>;

class Room {
 public:
  virtual ~Room() = default;
  // Room events, in order, on the UI thread; set before connect.
  virtual void setEventHandler(std::function<void(const RoomEvent&)> handler) = 0;
  virtual void connect(const QString& url, const QString& token, Done done) = 0;
  virtual void disconnect(std::function<void()> done) = 0;
  // Publishes the microphone the first time; later mutes or unmutes it.
  virtual void setMicrophoneEnabled(bool on, Done done) = 0;
  // Publishes a camera the first time; later mutes or unmutes it.
  virtual void setCameraEnabled(bool on, const CameraCaptureOptions& options, Done done) = 0;
  // A camera capture not yet published (a preview); null with `error` set
  // when no camera can be opened.
  virtual std::shared_ptr<LocalCameraTrack> createCameraTrack(const CameraCaptureOptions& options,
                                                              QString* error) = 0;
  virtual void publishCameraTrack(std::shared_ptr<LocalCameraTrack> track, Done done) = 0;
  // The published camera track, or null.
  virtual std::shared_ptr<LocalCameraTrack> publishedCamera() const = 0;
  virtual std::vector<RemoteParticipant> remoteParticipants() const = 0;
  // The frames of a subscribed remote video track, or null.
  virtual std::shared_ptr<VideoFrames> remoteVideo(const QString& trackSid) const = 0;
  // Frees the room object of the client: no more events, nothing captured.
  virtual void release() = 0;
};

// What the module reports of the machine's devices.
struct DeviceList {
  int audioInputs = 0;
  int videoInputs = 0;
  int audioOutputs = 0;
};

// The peer's sound as it arrived here (before the speaker), for checks and figures.
struct ReceivedAudio {
  std::uint64_t samples = 0;
  int sampleRate = 48'000;
  // The latest half second, mono.
  std::vector<std::int16_t> recent;
};

// How the module holds up, for checks and benchmarks.
struct MediaFigures {
  // Handles of the client library this side holds now.
  std::int64_t heldHandles = 0;
  // Events dropped on arrival because nothing here reads them (data packets,
  // streams and other kinds a call has no use for).
  std::uint64_t unreadEvents = 0;
  // The speaker wanted a playing peer's sound and had none (a gap heard).
  std::uint64_t playbackUnderruns = 0;
  // The speaker fell so far behind that a peer's sound was dropped.
  std::uint64_t playbackOverruns = 0;
  // The microphone's sound was read more than 100 ms behind the clock.
  std::uint64_t captureOverruns = 0;
  // Tracks of peers received now.
  int remoteTracks = 0;
};

class Client {
 public:
  virtual ~Client() = default;
  virtual std::shared_ptr<Room> createRoom(const RoomOptions& options) = 0;
  virtual DeviceList devices() = 0;
  virtual ReceivedAudio receivedAudio() const = 0;
  virtual MediaFigures figures() const = 0;
  // Why no call can carry media for the rest of the run (the client library
  // failed), or empty.
  virtual QString unavailable() const = 0;
};

// How the app starts the module.
struct ClientConfig {
  // The client library and the library that stands in for the host runtime it imports.
  QString sdkFile;
  QString stubFile;
  // Lines for the developer log under "talvio.calls.media", never with addresses or tokens.
  std::function<void(int level, const QString& message)> log;
  // A moving test pattern serves as the camera (machines without one: tests, the demo).
  bool testPatternCamera = false;
};

// The module's one entry point: the client, made once per process; null with
// `error` set when the client library cannot be loaded.
using OpenClientFunction = Client* (*)(const ClientConfig* config, QString* error);
inline constexpr const char* kOpenClientSymbol = "talvio_call_media_open";

}  // namespace talvio::livekit
