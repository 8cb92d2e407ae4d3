// The camera capture module: the app opens this library the first time the
// attach menu asks for the camera. Qt Multimedia shows the default camera,
// takes its photos and records its videos; start-up maps none of it.

#include "features/media/data/camera_capture_module.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QObject>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>
#include <optional>

namespace talvio::cameracapture {
namespace {

// The app's level for developer log warnings.
constexpr int kCameraCaptureWarning = 900;

// The first video container and codec this backend can encode: WebM with VP8
// (or VP9), which GStreamer's good plugins and FFmpeg both write.
std::optional<QMediaFormat> videoFormat(bool withSound) {
  // The order of the loops sets the preference: VP8 with Opus, VP8 with Vorbis, VP8 with no audio
  // codec named, then the same three for VP9. So VP8 without a named audio codec wins over VP9
  // with Opus.
  for (const QMediaFormat::VideoCodec codec : {QMediaFormat::VideoCodec::VP8, QMediaFormat::VideoCodec::VP9}) {
    QMediaFormat format(QMediaFormat::WebM);
    format.setVideoCodec(codec);
    if (withSound) {
      for (const QMediaFormat::AudioCodec audio : {QMediaFormat::AudioCodec::Opus, QMediaFormat::AudioCodec::Vorbis}) {
        // Each try works on a copy, so that format still has no audio codec when the check after
        // the loop uses it.
        QMediaFormat withAudio = format;
        withAudio.setAudioCodec(audio);
        if (withAudio.isSupported(QMediaFormat::Encode)) return withAudio;
      }
    }
    if (format.isSupported(QMediaFormat::Encode)) return format;
  }
  return std::nullopt;
}

// Ties one camera to a preview sink, a photo capture and, if a format was found, a recorder.
// Results come back through Qt signals whose handlers use context_ as receiver. At most one photo
// and one stop can be waiting, in photoDone_ and stopDone_; whichever handler answers first
// empties the slot, so later signals find nothing to answer.
class QtCameraSession final : public CameraSession {
 public:
  QtCameraSession(const Config& config, const QCameraDevice& device)
      : config_(config), camera_(device), format_(videoFormat(!QMediaDevices::audioInputs().isEmpty())) {
    session_.setCamera(&camera_);
    session_.setVideoSink(&sink_);
    capture_.setFileFormat(QImageCapture::JPEG);
    capture_.setQuality(QImageCapture::HighQuality);
    session_.setImageCapture(&capture_);
    // Without an encodable format the recorder is never attached, and startRecording() refuses for
    // the same reason.
    if (format_) {
      if (!QMediaDevices::audioInputs().isEmpty()) {
        audio_ = std::make_unique<QAudioInput>();
        session_.setAudioInput(audio_.get());
      }
      recorder_.setMediaFormat(*format_);
      recorder_.setQuality(QMediaRecorder::NormalQuality);
      session_.setRecorder(&recorder_);
    }
    QObject::connect(&capture_, &QImageCapture::imageSaved, &context_, [this](int id, const QString&) {
      if (id != photoId_ || !photoDone_) return;
      // The slot is emptied before the call, so done may ask for the next photo at once without
      // its new callback being wiped. A moved-from std::function has no defined content, hence the
      // explicit nullptr.
      auto done = std::move(photoDone_);
      photoDone_ = nullptr;
      done(QString());
    });
    QObject::connect(&capture_, &QImageCapture::errorOccurred, &context_,
                     [this](int id, QImageCapture::Error, const QString& text) {
                       // An id of -1 is an error tied to no particular capture; it also ends the
                       // photo that is waiting.
                       if ((id != photoId_ && id != -1) || !photoDone_) return;
                       auto done = std::move(photoDone_);
                       photoDone_ = nullptr;
                       log(QStringLiteral("photo failed: ") + text);
                       done(QStringLiteral("the photo could not be taken"));
                     });
    QObject::connect(&capture_, &QImageCapture::readyForCaptureChanged, &context_, [this](bool ready) {
      // A photo asked for before the camera was ready waits as a non-empty pendingPath_ and is
      // taken here.
      if (ready && !pendingPath_.isEmpty()) capture();
    });
    QObject::connect(&recorder_, &QMediaRecorder::errorOccurred, &context_,
                     [this](QMediaRecorder::Error, const QString& text) {
                       log(QStringLiteral("recording failed: ") + text);
                       // Remembered even when no stop is waiting, so that a later stopRecording()
                       // can still report a recording that broke midway.
                       recordingFailed_ = true;
                       if (stopDone_) {
                         auto done = std::move(stopDone_);
                         stopDone_ = nullptr;
                         done(QStringLiteral("the video could not be recorded"));
                       }
                     });
    QObject::connect(&recorder_, &QMediaRecorder::recorderStateChanged, &context_,
                     [this](QMediaRecorder::RecorderState state) {
                       // A stop is answered only when the recorder has really reached the stopped
                       // state. If the error handler answered first, stopDone_ is empty and this
                       // does nothing.
                       if (state != QMediaRecorder::StoppedState || !stopDone_) return;
                       auto done = std::move(stopDone_);
                       stopDone_ = nullptr;
                       done(recordingFailed_ ? QStringLiteral("the video could not be recorded") : QString());
                     });
  }

  ~QtCameraSession() override {
    // The signals are cut first because stopping the recorder and camera can emit them, and
    // context_, declared before these parts, outlives them. Otherwise handlers could run on a
    // session that is half gone.
    QObject::disconnect(&capture_, nullptr, &context_, nullptr);
    QObject::disconnect(&recorder_, nullptr, &context_, nullptr);
    QObject::disconnect(&camera_, nullptr, &context_, nullptr);
    QObject::disconnect(&sink_, nullptr, &context_, nullptr);
    if (recorder_.recorderState() != QMediaRecorder::StoppedState) recorder_.stop();
    camera_.stop();
  }

  // Call this once per session: each call adds connections, so a second one would deliver every
  // frame to both callbacks. The handlers are connected before the camera starts so that an early
  // error is not missed.
  void start(std::function<void(const QImage&)> onFrame, std::function<void(const QString&)> onFailure) override {
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &context_,
                     [onFrame = std::move(onFrame)](const QVideoFrame& frame) {
                       const QImage image = frame.toImage();
                       // A frame that cannot be converted gives a null image and is skipped.
                       if (!image.isNull()) onFrame(image);
                     });
    QObject::connect(&camera_, &QCamera::errorOccurred, &context_,
                     [this, onFailure = std::move(onFailure)](QCamera::Error error, const QString& text) {
                       if (error == QCamera::NoError) return;
                       log(QStringLiteral("camera failed: ") + text);
                       onFailure(QStringLiteral("the camera could not be used"));
                     });
    camera_.start();
  }

  // Holds one request at a time, so wait for done before asking again. An empty string passed to
  // done means the photo was saved.
  void takePhoto(const QString& path, std::function<void(const QString&)> done) override {
    photoDone_ = std::move(done);
    pendingPath_ = path;
    if (capture_.isReadyForCapture()) capture();
  }

  // An empty suffix tells the caller that this session cannot record video.
  QString videoSuffix() const override { return format_ ? QStringLiteral("webm") : QString(); }

  QString startRecording(const QString& path) override {
    if (!format_) return QStringLiteral("no video encoder");
    // Cleared before record(), since an error may be signalled during that call; the check after
    // it then turns the flag into a returned message. Errors that come later are reported by
    // stopRecording().
    recordingFailed_ = false;
    recorder_.setOutputLocation(QUrl::fromLocalFile(path));
    recorder_.record();
    if (recordingFailed_) return QStringLiteral("the video could not be recorded");
    return QString();
  }

  void stopRecording(std::function<void(const QString&)> done) override {
    // A recorder that has already stopped sends no further state change, so the answer is given
    // here from the remembered flag.
    if (recorder_.recorderState() == QMediaRecorder::StoppedState) {
      done(recordingFailed_ ? QStringLiteral("the video could not be recorded") : QString());
      return;
    }
    // Stored before stop(), because the state change may be signalled inside that call.
    stopDone_ = std::move(done);
    recorder_.stop();
  }

 private:
  void capture() {
    const QString path = pendingPath_;
    // Cleared before capturing, so the next ready signal does not take the same photo again.
    pendingPath_.clear();
    photoId_ = capture_.captureToFile(path);
    // A negative id means the capture did not start. If the error handler already ran during
    // captureToFile(), photoDone_ is empty and done is not called twice.
    if (photoId_ < 0 && photoDone_) {
      auto done = std::move(photoDone_);
      photoDone_ = nullptr;
      log(QStringLiteral("photo failed: ") + capture_.errorString());
      done(QStringLiteral("the photo could not be taken"));
    }
  }

  void log(const QString& message) const {
    if (config_.log) config_.log(kCameraCaptureWarning, message);
  }

  Config config_;
  QObject context_;
  QCamera camera_;
  QVideoSink sink_;
  QImageCapture capture_;
  QMediaRecorder recorder_;
  std::unique_ptr<QAudioInput> audio_;
  // Goes first, letting go of the parts above before they go.
  QMediaCaptureSession session_;
  std::optional<QMediaFormat> format_;
  QString pendingPath_;
  int photoId_ = -1;
  std::function<void(const QString&)> photoDone_;
  std::function<void(const QString&)> stopDone_;
  bool recordingFailed_ = false;
};

// Hands each session its own copy of the configuration, so a session does not depend on this
// object staying alive.
class QtCameraCapture final : public CameraCapture {
 public:
  explicit QtCameraCapture(const Config& config) : config_(config) {}

  bool hasCamera() override { return !QMediaDevices::videoInputs().isEmpty(); }

  std::unique_ptr<CameraSession> open() override {
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    // With no default camera the caller gets a null session, not an error text.
    if (device.isNull()) return nullptr;
    return std::make_unique<QtCameraSession>(config_, device);
  }

 private:
  Config config_;
};

}  // namespace
}  // namespace talvio::cameracapture

// C linkage and default visibility let the app find this function by its plain name. The
// configuration is copied, so the pointer need only last for the call, and the caller owns the
// returned object. The error text is written only when null is returned.
extern "C" __attribute__((visibility("default"))) talvio::CameraCapture* talvio_camera_capture_open(
    const talvio::cameracapture::Config* config, QString* error) {
  if (!config) {
    if (error) *error = QStringLiteral("no configuration");
    return nullptr;
  }
  return new talvio::cameracapture::QtCameraCapture(*config);
}
