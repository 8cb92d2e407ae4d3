/*
 * Produces pictures, from a camera or drawn, and passes them through a gate shared by source and
 * frame callback. The gate's one mutex covers the open flag, the handler and the call to it, so
 * closing the gate or swapping the handler waits for a frame being handed over. The test pattern
 * draws on its timer's thread; the Qt camera's frames are thinned, scaled and cropped on the
 * capture's thread. Its Qt objects are built at the first start and kept across stop().
 */
#include "camera_source.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

#include <chrono>
#include <cmath>
#include <utility>

namespace talvio::callmedia {

QImage fitCameraFrame(const QImage& image, int width, int height) {
  if (image.isNull()) return {};
  if (image.width() == width && image.height() == height) return image.convertToFormat(QImage::Format_RGBA8888);
  // Scaled until both sides cover the target, then cut evenly from the middle: 640x480 for 960x540
  // becomes 960x720 and loses 90 rows at the top and at the bottom.
  const QImage scaled = image.scaled(width, height, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  const int x = (scaled.width() - width) / 2;
  const int y = (scaled.height() - height) / 2;
  return scaled.copy(x, y, width, height).convertToFormat(QImage::Format_RGBA8888);
}

void CameraSource::setFrameHandler(FrameHandler handler) {
  // Declared before the lock, so it is destroyed after the unlock and whatever the old handler
  // owned is not torn down under the mutex.
  FrameHandler old;
  const std::lock_guard lock(gate_->mutex);
  old = std::exchange(gate_->handler, std::move(handler));
}

void CameraSource::setOpen(bool open) {
  const std::lock_guard lock(gate_->mutex);
  gate_->open = open;
}

void CameraSource::handOver(Gate& gate, const QImage& frame) {
  const std::lock_guard lock(gate.mutex);
  // The handler runs with the mutex held, so it must not call setOpen(), setFrameHandler() or
  // stop() on its own source: the mutex is not recursive.
  if (gate.open && gate.handler) gate.handler(frame);
}

std::unique_ptr<CameraSource> CameraSource::make(const Settings& settings, bool testPattern) {
  if (testPattern) return std::make_unique<TestPatternSource>(settings);
  return std::make_unique<QtCameraSource>(settings);
}

TestPatternSource::TestPatternSource(const Settings& settings) : settings_(settings) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(static_cast<int>(std::lround(1000.0 / settings_.maxFramerate)));
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { draw(); });
}

bool TestPatternSource::start(QString*) {
  setOpen(true);
  timer_.start();
  return true;
}

void TestPatternSource::stop() {
  timer_.stop();
  setOpen(false);
}

void TestPatternSource::setBackFacing(bool backFacing) { settings_.backFacing = backFacing; }

void TestPatternSource::draw() {
  QImage frame(settings_.width, settings_.height, QImage::Format_RGBA8888);
  QPainter painter(&frame);
  static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
  // Rounded up so that eight bars reach the right edge: a width of 854 gives 107, and 8 * 107 =
  // 856.
  const int barWidth = (settings_.width + 7) / 8;
  for (int i = 0; i < 8; ++i) painter.fillRect(i * barWidth, 0, barWidth, settings_.height, bars[i]);
  // At least 2, as the step below divides by perSecond - 1. At 960x540 and 25 frames a second the
  // square is 135 wide and moves from 0 in frame 0 to 825 in frame 24.
  const int perSecond = std::max(2, static_cast<int>(std::lround(settings_.maxFramerate)));
  const int side = settings_.height / 4;
  const int x = static_cast<int>((frame_ % perSecond) * (settings_.width - side) / (perSecond - 1));
  painter.fillRect(x, (settings_.height - side) / 2, side, side, settings_.backFacing ? Qt::darkGray : Qt::gray);
  painter.setPen(Qt::black);
  painter.drawText(QRect(0, settings_.height - 40, settings_.width, 40), Qt::AlignCenter, QString::number(frame_));
  painter.end();
  ++frame_;
  handOver(*gate(), frame);
}

namespace {

// Frames faster than the capture rate are dropped, on the capture's thread.
struct CameraPacing {
  std::mutex mutex;
  std::chrono::steady_clock::time_point last{};
  // Whether a frame arriving now is due.
  bool due(double maxFramerate) {
    const auto now = std::chrono::steady_clock::now();
    const auto spacing = std::chrono::microseconds(static_cast<long long>(1'000'000 / maxFramerate));
    const std::lock_guard lock(mutex);
    // A zero time means no frame was taken yet, so the first is due. The 2 ms allow for jitter: at
    // 25 per second the spacing is 40 ms, and a frame 38 ms after the last one taken passes.
    if (last.time_since_epoch().count() != 0 && now - last < spacing - std::chrono::milliseconds(2)) return false;
    last = now;
    return true;
  }
};

QString cameraErrorText(QCamera::Error error) {
  switch (error) {
    case QCamera::NoError:
      return {};
    case QCamera::CameraError:
      return QStringLiteral("the camera stopped working");
  }
  return QStringLiteral("the camera stopped working");
}

}  // namespace

QtCameraSource::QtCameraSource(const Settings& settings) : settings_(settings) {}

QtCameraSource::~QtCameraSource() { close(); }

bool QtCameraSource::open(QString* error) {
  const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
  if (devices.isEmpty()) {
    if (error) *error = QStringLiteral("this computer has no camera");
    return false;
  }
  const auto wanted = settings_.backFacing ? QCameraDevice::BackFace : QCameraDevice::FrontFace;
  // Stays the choice when no camera reports the wanted position; of several that do, the last
  // listed wins.
  QCameraDevice device = QMediaDevices::defaultVideoInput();
  for (const QCameraDevice& candidate : devices) {
    if (candidate.position() == wanted) device = candidate;
  }
  camera_ = std::make_unique<QCamera>(device);
  // The smallest format that covers the capture size, at the lowest rate that reaches the capture rate.
  QCameraFormat chosen;
  for (const QCameraFormat& format : device.videoFormats()) {
    const QSize size = format.resolution();
    if (size.width() < settings_.width || size.height() < settings_.height) continue;
    if (format.maxFrameRate() < settings_.maxFramerate) continue;
    if (chosen.isNull() || size.width() * size.height() < chosen.resolution().width() * chosen.resolution().height()) {
      chosen = format;
    }
  }
  if (!chosen.isNull()) camera_->setCameraFormat(chosen);
  // A camera that fails after it started (unplugged, taken, refused) says so.
  QObject::connect(camera_.get(), &QCamera::errorOccurred, this, [this](QCamera::Error cameraError, const QString&) {
    if (cameraError == QCamera::NoError || !running_) return;
    if (failed) failed(cameraErrorText(cameraError));
  });
  session_ = std::make_unique<QMediaCaptureSession>();
  sink_ = std::make_unique<QVideoSink>();
  session_->setCamera(camera_.get());
  session_->setVideoSink(sink_.get());
  // Frames arrive on the capture's thread and meet nothing of this object
  // but the gate, which a frame in flight keeps alive.
  frames_ = QObject::connect(
      sink_.get(), &QVideoSink::videoFrameChanged, sink_.get(),
      [gate = gate(), pacing = std::make_shared<CameraPacing>(), settings = settings_](const QVideoFrame& frame) {
        {
          // A cheap look before the costly conversion. The lock is let go meanwhile so that
          // closing need not wait for the scaling; handOver() checks the gate again.
          const std::lock_guard lock(gate->mutex);
          if (!gate->open) return;
        }
        if (!pacing->due(settings.maxFramerate)) return;
        const QImage image = fitCameraFrame(frame.toImage(), settings.width, settings.height);
        if (!image.isNull()) handOver(*gate, image);
      },
      Qt::DirectConnection);
  return true;
}

void QtCameraSource::close() {
  // The gate closes first, which waits out a frame being handed over; the session goes before the
  // sink and camera it points to.
  setOpen(false);
  QObject::disconnect(frames_);
  running_ = false;
  if (camera_) camera_->stop();
  session_.reset();
  sink_.reset();
  camera_.reset();
}

bool QtCameraSource::start(QString* error) {
  if (!camera_ && !open(error)) return false;
  running_ = true;
  setOpen(true);
  camera_->start();
  if (camera_->error() != QCamera::NoError) {
    if (error) *error = QStringLiteral("the camera could not be started");
    close();
    return false;
  }
  return true;
}

void QtCameraSource::stop() {
  setOpen(false);
  running_ = false;
  if (camera_) camera_->stop();
}

void QtCameraSource::setBackFacing(bool backFacing) {
  if (settings_.backFacing == backFacing) return;
  settings_.backFacing = backFacing;
  if (!camera_) return;
  const bool wasRunning = running_;
  // The device is picked in open(), so a new facing needs the camera rebuilt; one that was stopped
  // is opened again by the next start().
  close();
  QString ignored;
  if (wasRunning && !start(&ignored) && failed) failed(ignored);
}

}  // namespace talvio::callmedia
