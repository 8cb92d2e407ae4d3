#include "camera_source.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>

namespace talvio::callmedia {

QImage fitCameraFrame(const QImage& image, int width, int height) {
  if (image.isNull()) return {};
  if (image.width() == width && image.height() == height) return image.convertToFormat(QImage::Format_RGBA8888);
  const QImage scaled = image.scaled(width, height, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  const int x = (scaled.width() - width) / 2;
  const int y = (scaled.height() - height) / 2;
  return scaled.copy(x, y, width, height).convertToFormat(QImage::Format_RGBA8888);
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
  timer_.start();
  return true;
}

void TestPatternSource::stop() { timer_.stop(); }

void TestPatternSource::setBackFacing(bool backFacing) { settings_.backFacing = backFacing; }

void TestPatternSource::draw() {
  QImage frame(settings_.width, settings_.height, QImage::Format_RGBA8888);
  QPainter painter(&frame);
  static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
  const int barWidth = (settings_.width + 7) / 8;
  for (int i = 0; i < 8; ++i) painter.fillRect(i * barWidth, 0, barWidth, settings_.height, bars[i]);
  const int perSecond = std::max(2, static_cast<int>(std::lround(settings_.maxFramerate)));
  const int side = settings_.height / 4;
  const int x = static_cast<int>((frame_ % perSecond) * (settings_.width - side) / (perSecond - 1));
  painter.fillRect(x, (settings_.height - side) / 2, side, side, settings_.backFacing ? Qt::darkGray : Qt::gray);
  painter.setPen(Qt::black);
  painter.drawText(QRect(0, settings_.height - 40, settings_.width, 40), Qt::AlignCenter, QString::number(frame_));
  painter.end();
  ++frame_;
  if (frames) frames(frame);
}

QtCameraSource::QtCameraSource(const Settings& settings) : settings_(settings) {}

QtCameraSource::~QtCameraSource() { close(); }

bool QtCameraSource::open(QString* error) {
  const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
  if (devices.isEmpty()) {
    if (error) *error = QStringLiteral("this computer has no camera");
    return false;
  }
  const auto wanted = settings_.backFacing ? QCameraDevice::BackFace : QCameraDevice::FrontFace;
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
  session_ = std::make_unique<QMediaCaptureSession>();
  sink_ = std::make_unique<QVideoSink>();
  session_->setCamera(camera_.get());
  session_->setVideoSink(sink_.get());
  // Frames arrive on the capture's thread: take() copies what it keeps.
  QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, sink_.get(),
                   [this](const QVideoFrame& frame) { take(frame); }, Qt::DirectConnection);
  return true;
}

void QtCameraSource::close() {
  {
    const std::lock_guard lock(mutex_);
    running_ = false;
  }
  if (camera_) camera_->stop();
  session_.reset();
  sink_.reset();
  camera_.reset();
}

bool QtCameraSource::start(QString* error) {
  if (!camera_ && !open(error)) return false;
  {
    const std::lock_guard lock(mutex_);
    running_ = true;
  }
  camera_->start();
  if (camera_->error() != QCamera::NoError) {
    if (error) *error = QStringLiteral("the camera could not be started");
    close();
    return false;
  }
  return true;
}

void QtCameraSource::stop() {
  {
    const std::lock_guard lock(mutex_);
    running_ = false;
  }
  if (camera_) camera_->stop();
}

void QtCameraSource::setBackFacing(bool backFacing) {
  if (settings_.backFacing == backFacing) return;
  settings_.backFacing = backFacing;
  if (!camera_) return;
  const bool wasRunning = running_;
  close();
  QString ignored;
  if (wasRunning) start(&ignored);
}

void QtCameraSource::take(const QVideoFrame& frame) {
  const auto now = std::chrono::steady_clock::now();
  {
    const std::lock_guard lock(mutex_);
    if (!running_) return;
    const auto spacing = std::chrono::microseconds(static_cast<long long>(1'000'000 / settings_.maxFramerate));
    // Frames faster than the capture rate are dropped.
    if (lastFrame_.time_since_epoch().count() != 0 && now - lastFrame_ < spacing - std::chrono::milliseconds(2)) return;
    lastFrame_ = now;
  }
  const QImage image = fitCameraFrame(frame.toImage(), settings_.width, settings_.height);
  if (!image.isNull() && frames) frames(image);
}

}  // namespace talvio::callmedia
