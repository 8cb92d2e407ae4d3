#pragma once

#include "core/utils/reactive/stream.h"
#include "features/calls/domain/call_media_enums.h"
#include "features/calls/domain/call_video.h"
#include "features/calls/domain/media_event.h"

#include <QCoroTask>
#include <QString>

#include <stdexcept>

namespace talvio {

// The room of a call could not be joined; the text says why (never the
// room's address or token).
class MediaJoinError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The media side of a call: joins the room the signalling handed out,
// publishes the microphone and camera, follows the peer and the connection,
// and reports what happens as MediaEvents. One engine serves call after call.
class MediaEngine {
 public:
  virtual ~MediaEngine() = default;
  virtual Stream<MediaEvent> events() const = 0;
  virtual AudioRoutes audioRoutes() const = 0;
  // Completes when the room is joined and the tracks are published; throws
  // MediaJoinError when the room cannot be joined.
  virtual QCoro::Task<> connect(QString url, QString token, bool microphone, bool camera) = 0;
  virtual QCoro::Task<> disconnect() = 0;
  virtual QCoro::Task<> startPreview(CameraFacing facing) = 0;
  virtual QCoro::Task<> setMicrophoneEnabled(bool on) = 0;
  virtual QCoro::Task<> setCameraEnabled(bool on) = 0;
  virtual QCoro::Task<> setCameraFacing(CameraFacing facing) = 0;
  virtual QCoro::Task<> setAudioRoute(AudioRoute route) = 0;
  // The own camera's view (mirrored when asked) or none; the peer's or none.
  virtual std::optional<CallVideoView> localView(bool mirror) const = 0;
  virtual std::optional<CallVideoView> remoteView() const = 0;
  virtual void dispose() = 0;
};

// The engine when the backend offers no calls: nothing happens, at once.
class NoMediaEngine : public MediaEngine {
 public:
  Stream<MediaEvent> events() const override { return {}; }
  AudioRoutes audioRoutes() const override { return {AudioRoute::phone, AudioRoute::speaker}; }
  QCoro::Task<> connect(QString, QString, bool, bool) override { co_return; }
  QCoro::Task<> disconnect() override { co_return; }
  QCoro::Task<> startPreview(CameraFacing) override { co_return; }
  QCoro::Task<> setMicrophoneEnabled(bool) override { co_return; }
  QCoro::Task<> setCameraEnabled(bool) override { co_return; }
  QCoro::Task<> setCameraFacing(CameraFacing) override { co_return; }
  QCoro::Task<> setAudioRoute(AudioRoute) override { co_return; }
  std::optional<CallVideoView> localView(bool) const override { return std::nullopt; }
  std::optional<CallVideoView> remoteView() const override { return std::nullopt; }
  void dispose() override {}
};

}  // namespace talvio
