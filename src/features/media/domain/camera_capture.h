#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace talvio {

// One use of the default camera: a live picture, then a photo or a video.
// UI thread only; every answer comes on it.
class CameraSession {
 public:
  virtual ~CameraSession() = default;
  // Starts the camera. Each new picture goes to `onFrame`; a camera that
  // cannot be used (taken by another program, refused, unplugged) to
  // `onFailure`, in words of our own.
  virtual void start(std::function<void(const QImage&)> onFrame, std::function<void(const QString&)> onFailure) = 0;
  // Saves one picture as a JPEG at `path`; `done` gets an empty text once the
  // file is written, else what failed.
  virtual void takePhoto(const QString& path, std::function<void(const QString&)> done) = 0;
  // The file suffix of a recorded video ("webm"); empty when no video can be
  // encoded here.
  virtual QString videoSuffix() const = 0;
  // Starts recording into `path`. Empty when it runs, else what failed.
  virtual QString startRecording(const QString& path) = 0;
  // Ends the recording; `done` gets an empty text once the file is whole.
  virtual void stopRecording(std::function<void(const QString&)> done) = 0;
};

// The cameras of this machine.
class CameraCapture {
 public:
  virtual ~CameraCapture() = default;
  // Whether the system lists a video input.
  virtual bool hasCamera() = 0;
  // A session with the default camera; null when it cannot be had.
  virtual std::unique_ptr<CameraSession> open() = 0;
};

}  // namespace talvio
