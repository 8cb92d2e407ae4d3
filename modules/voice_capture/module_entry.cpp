// The voice capture module: the app opens this library with the first voice
// recording. Qt Multimedia reads the default input, FFmpeg's AAC encoder
// writes the file; start-up maps neither.

#include "aac_file_writer.h"
#include "encoder_thread.h"
#include "features/voice/data/voice_capture.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>

#include <cmath>
#include <deque>
#include <limits>
#include <memory>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace talvio::voicecapture {
namespace {

// The app's level for developer log warnings.
constexpr int kVoiceCaptureWarning = 900;

int avFormatOf(QAudioFormat::SampleFormat format) {
  switch (format) {
    case QAudioFormat::UInt8:
      return AV_SAMPLE_FMT_U8;
    case QAudioFormat::Int16:
      return AV_SAMPLE_FMT_S16;
    case QAudioFormat::Int32:
      return AV_SAMPLE_FMT_S32;
    case QAudioFormat::Float:
      return AV_SAMPLE_FMT_FLT;
    default:
      return AV_SAMPLE_FMT_NONE;
  }
}

// The loudest sample of interleaved PCM, 0..1 of full scale.
double peakOf(const QByteArray& bytes, const QAudioFormat& format) {
  double peak = 0;
  const char* data = bytes.constData();
  switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
      for (qsizetype i = 0; i < bytes.size(); ++i) {
        peak = std::max(peak, std::abs((static_cast<unsigned char>(data[i]) - 128) / 128.0));
      }
      break;
    case QAudioFormat::Int16: {
      const auto* samples = reinterpret_cast<const qint16*>(data);
      for (qsizetype i = 0; i < bytes.size() / 2; ++i) peak = std::max(peak, std::abs(samples[i] / 32768.0));
      break;
    }
    case QAudioFormat::Int32: {
      const auto* samples = reinterpret_cast<const qint32*>(data);
      for (qsizetype i = 0; i < bytes.size() / 4; ++i) peak = std::max(peak, std::abs(samples[i] / 2147483648.0));
      break;
    }
    case QAudioFormat::Float: {
      const auto* samples = reinterpret_cast<const float*>(data);
      for (qsizetype i = 0; i < bytes.size() / 4; ++i) peak = std::max(peak, double(std::abs(samples[i])));
      break;
    }
    default:
      break;
  }
  return std::min(peak, 1.0);
}

class ModuleRecorder final : public QObject, public Recorder {
 public:
  explicit ModuleRecorder(Config config) : config_(std::move(config)) {}
  ~ModuleRecorder() override { cancel(); }

  bool hasInput() override { return !QMediaDevices::defaultAudioInput().isNull(); }

  QString start(const QString& path) override {
    cancel();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) return QStringLiteral("there is no audio input");
    QAudioFormat format;
    format.setSampleRate(AacFileWriter::kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) format = device.preferredFormat();
    if (avFormatOf(format.sampleFormat()) == AV_SAMPLE_FMT_NONE) format.setSampleFormat(QAudioFormat::Int16);
    format_ = format;
    const QString opened = encoder_.open(path, format_.sampleRate(), format_.channelCount(),
                                         avFormatOf(format_.sampleFormat()), format_.bytesPerFrame());
    if (!opened.isEmpty()) return opened;
    source_ = std::make_unique<QAudioSource>(device, format_);
    source_->setBufferSize(format_.bytesForDuration(100'000));
    input_ = source_->start();
    if (!input_ || source_->error() != QAudio::NoError) {
      source_.reset();
      input_ = nullptr;
      encoder_.cancel();
      return QStringLiteral("the audio input could not be opened");
    }
    QObject::connect(input_, &QIODevice::readyRead, this, [this] { read(); });
    QObject::connect(source_.get(), &QAudioSource::stateChanged, this, [this](QAudio::State) {
      if (source_ && source_->error() != QAudio::NoError && failure_.isEmpty()) {
        failure_ = QStringLiteral("the audio input failed");
      }
    });
    failure_.clear();
    peaks_.clear();
    pendingPeak_ = 0;
    pendingBytes_ = 0;
    framesTaken_ = 0;
    endFrames_ = -1;
    ahead_.clear();
    running_.start();
    return {};
  }

  double takePeakDbfs() override {
    read();
    if (peaks_.empty()) return std::numeric_limits<double>::quiet_NaN();
    const double peak = peaks_.front();
    peaks_.pop_front();
    return peak > 0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
  }

  void markEnd() override {
    if (source_ && endFrames_ < 0) endFrames_ = framesDue();
  }

  bool caughtUp() override {
    read();
    return !source_ || !failure_.isEmpty() || (endFrames_ >= 0 && framesTaken_ >= endFrames_);
  }

  QString stopCapture() override {
    if (!source_) return QStringLiteral("not recording");
    read();
    source_->stop();
    source_.reset();
    input_ = nullptr;
    if (!failure_.isEmpty()) {
      encoder_.cancel();
      return failure_;
    }
    return {};
  }

  QString finishFile() override {
    if (!failure_.isEmpty()) return failure_;
    return encoder_.finish();
  }

  void cancel() override {
    if (source_) source_->stop();
    source_.reset();
    input_ = nullptr;
    encoder_.cancel();
  }

  bool isRecording() const override { return source_ != nullptr; }

 private:
  qint64 framesDue() const { return running_.elapsed() * format_.sampleRate() / 1000; }

  void read() {
    if (!input_) return;
    const int frameBytes = format_.bytesPerFrame();
    if (frameBytes <= 0) return;
    ahead_ += input_->readAll();
    // Never more sound than the time the recording ran: an input that hands
    // over whole blocks ahead of time (a test tone does) would otherwise make
    // a recording held 5 s come out seconds longer. Sound that came early
    // waits until its time has come; what is still early at the end is dropped.
    const qint64 due = endFrames_ >= 0 ? endFrames_ : framesDue();
    const qint64 room = std::max<qint64>(0, due - framesTaken_);
    const qint64 frames = std::min<qint64>(ahead_.size() / frameBytes, room);
    if (frames <= 0) return;
    QByteArray bytes = ahead_.left(frames * frameBytes);
    ahead_.remove(0, bytes.size());
    framesTaken_ += frames;
    // One level per 100 ms of sound, taken in order by the level ticks: an
    // input that delivers in bursts still gives a level for each stretch.
    const qsizetype blockBytes = qsizetype(std::max(1, format_.sampleRate() / 10)) * frameBytes;
    qsizetype at = 0;
    while (at < bytes.size()) {
      const qsizetype take = std::min(blockBytes - pendingBytes_, bytes.size() - at);
      pendingPeak_ = std::max(pendingPeak_, peakOf(bytes.mid(at, take), format_));
      pendingBytes_ += take;
      at += take;
      if (pendingBytes_ >= blockBytes) {
        peaks_.push_back(pendingPeak_);
        pendingPeak_ = 0;
        pendingBytes_ = 0;
      }
    }
    if (!failure_.isEmpty()) return;
    const QString written = encoder_.failure();
    if (!written.isEmpty()) {
      failure_ = written;
      if (config_.log) config_.log(kVoiceCaptureWarning, QStringLiteral("the recording could not be written"));
      return;
    }
    encoder_.write(std::move(bytes));
  }

  Config config_;
  QAudioFormat format_;
  std::unique_ptr<QAudioSource> source_;
  QIODevice* input_ = nullptr;
  EncoderThread encoder_;
  QElapsedTimer running_;
  qint64 framesTaken_ = 0;
  // Where the recording ends, in frames from its start; -1 while it runs.
  qint64 endFrames_ = -1;
  QByteArray ahead_;
  QString failure_;
  // Peaks of whole 100 ms stretches not yet taken, and the stretch being filled.
  std::deque<double> peaks_;
  double pendingPeak_ = 0;
  qsizetype pendingBytes_ = 0;
};

}  // namespace
}  // namespace talvio::voicecapture

extern "C" __attribute__((visibility("default"))) talvio::voicecapture::Recorder* talvio_voice_capture_open(
    const talvio::voicecapture::Config* config, QString* error) {
  if (!config) {
    if (error) *error = QStringLiteral("no configuration");
    return nullptr;
  }
  return new talvio::voicecapture::ModuleRecorder(*config);
}
