#pragma once

#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace talvio::callmedia {

// Where a camera track's pictures come from: frames of the capture size at
// most at the capture rate, in RGBA, handed to the frame handler on whatever
// thread makes them. A source is made, started, stopped and destroyed on one
// thread (the UI thread).
class CameraSource {
 public:
  struct Settings {
    int width = 960;
    int height = 540;
    double maxFramerate = 25;
    bool backFacing = false;
  };
  using FrameHandler = std::function<void(const QImage& frame)>;

  virtual ~CameraSource() = default;
  // Starts or resumes the capture; false with `error` set when the camera cannot be opened.
  virtual bool start(QString* error) = 0;
  // Stops the capture: a frame being handed over has been handed over when
  // this returns, and none follows until the next start.
  virtual void stop() = 0;
  virtual void setBackFacing(bool backFacing) = 0;

  // Who takes the frames, or nobody. Cleared after stop(), nothing of the
  // old handler is called any more.
  void setFrameHandler(FrameHandler handler);
  // Told on the source's thread when a started camera fails later (unplugged,
  // taken by another program, refused).
  std::function<void(const QString& why)> failed;

  // The camera of this machine, or the moving test pattern when `testPattern`.
  static std::unique_ptr<CameraSource> make(const Settings& settings, bool testPattern);

 protected:
  // What a frame meets on its way out, under one lock: whether the source
  // runs and who takes its frames. Frames in flight keep it alive, so that a
  // source can go while its capture thread still holds a frame.
  struct Gate {
    std::mutex mutex;
    bool open = false;
    FrameHandler handler;
  };
  std::shared_ptr<Gate> gate() const { return gate_; }
  // Closing waits for a frame being handed over.
  void setOpen(bool open);
  // Hands a frame to the handler while the gate is open, holding its lock.
  static void handOver(Gate& gate, const QImage& frame);

 private:
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

// Scales and crops a picture to fill the capture size, in RGBA.
QImage fitCameraFrame(const QImage& image, int width, int height);

// A moving picture in place of a camera: colour bars, a square that crosses
// the picture once a second and a frame counter, drawn at the capture rate
// on the source's thread.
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

// A camera of this machine through Qt Multimedia. Its frames arrive on the
// capture's own thread.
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

  Settings settings_;
  std::unique_ptr<QMediaCaptureSession> session_;
  std::unique_ptr<QCamera> camera_;
  std::unique_ptr<QVideoSink> sink_;
  QMetaObject::Connection frames_;
  bool running_ = false;
};

}  // namespace talvio::callmedia
