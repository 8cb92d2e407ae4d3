#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace talvio::callmedia {

// Where a camera track's pictures come from: frames of the capture size at
// most at the capture rate, in RGBA, handed to `frames` (on any thread).
class CameraSource {
 public:
  struct Settings {
    int width = 960;
    int height = 540;
    double maxFramerate = 25;
    bool backFacing = false;
  };
  virtual ~CameraSource() = default;
  // Starts or resumes the capture; false with `error` set when the camera cannot be opened.
  virtual bool start(QString* error) = 0;
  virtual void stop() = 0;
  virtual void setBackFacing(bool backFacing) = 0;

  std::function<void(const QImage& frame)> frames;

  // The camera of this machine, or the moving test pattern when `testPattern`.
  static std::unique_ptr<CameraSource> make(const Settings& settings, bool testPattern);
};

// Scales and crops a picture to fill the capture size, in RGBA.
QImage fitCameraFrame(const QImage& image, int width, int height);

// A moving picture in place of a camera: colour bars, a square that crosses
// the picture once a second and a frame counter, drawn at the capture rate.
class TestPatternSource : public QObject, public CameraSource {
 public:
  explicit TestPatternSource(const Settings& settings);
  bool start(QString* error) override;
  void stop() override;
  void setBackFacing(bool backFacing) override;

 private:
  void draw();

  Settings settings_;
  QTimer timer_;
  std::uint64_t frame_ = 0;
};

// A camera of this machine through Qt Multimedia.
class QtCameraSource : public QObject, public CameraSource {
 public:
  explicit QtCameraSource(const Settings& settings);
  ~QtCameraSource() override;
  bool start(QString* error) override;
  void stop() override;
  void setBackFacing(bool backFacing) override;

 private:
  bool open(QString* error);
  void close();
  void take(const QVideoFrame& frame);

  Settings settings_;
  std::unique_ptr<QMediaCaptureSession> session_;
  std::unique_ptr<QCamera> camera_;
  std::unique_ptr<QVideoSink> sink_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point lastFrame_{};
  bool running_ = false;
};

}  // namespace talvio::callmedia
