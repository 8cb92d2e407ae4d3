#include "audio_devices.h"

#include "audio_thread.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace talvio::callmedia {

namespace {

using AudioClock = std::chrono::steady_clock;

// At most this much sound waits per stream; older samples give way (a late
// output must not grow the delay of the call).
constexpr std::size_t kSpeakerQueueLimit = SpeakerOutput::kSampleRate / 5;
// A stream is played from once it holds this much, so that the jitter of its
// arrival does not starve the output.
constexpr std::size_t kSpeakerPrebuffer = SpeakerOutput::kSampleRate * 50 / 1000;
constexpr std::size_t kSpeakerBlock = SpeakerOutput::kSampleRate / 100;
// The microphone's buffer, and how far behind the clock its sound may be read.
constexpr std::chrono::milliseconds kMicrophoneBuffer{40};
constexpr std::chrono::milliseconds kMicrophoneLateLimit{100};
// A microphone that gives nothing for this long has stopped.
constexpr std::chrono::seconds kMicrophoneQuietLimit{3};

std::atomic<std::uint64_t> playbackUnderrunCount{0};
std::atomic<std::uint64_t> playbackOverrunCount{0};
std::atomic<std::uint64_t> captureOverrunCount{0};

// Tells `told` on the UI thread unless `alive` went false first.
void tellOnUiThread(std::shared_ptr<std::atomic<bool>> alive, std::function<void()> told) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app,
      [alive = std::move(alive), told = std::move(told)] {
        if (*alive) told();
      },
      Qt::QueuedConnection);
}

}  // namespace

void countCaptureOverrun() { captureOverrunCount.fetch_add(1); }

AudioCounts audioCounts() {
  return {playbackUnderrunCount.load(), playbackOverrunCount.load(), captureOverrunCount.load()};
}

// ---- microphone -------------------------------------------------------------

MicrophoneCapture::MicrophoneCapture(QAudioDevice device) : wanted_(std::move(device)) {}

MicrophoneCapture::~MicrophoneCapture() {
  alive_->store(false);
  stop();
}

bool MicrophoneCapture::start(QString* error) {
  bool opened = false;
  AudioThread::instance().run([&] { opened = open(error); });
  return opened;
}

void MicrophoneCapture::setPaused(bool paused) {
  AudioThread::instance().run([this, paused] {
    paused_ = paused;
    if (!source_) return;
    if (paused) {
      source_->suspend();
      pending_.clear();
    } else {
      source_->resume();
      clockStart_ = AudioClock::now();
      lastRead_ = clockStart_;
      readSince_ = 0;
    }
  });
}

void MicrophoneCapture::stop() {
  AudioThread::instance().run([this] { close(); });
}

void MicrophoneCapture::setEchoCanceller(std::shared_ptr<EchoCanceller> canceller) {
  AudioThread::instance().run([this, &canceller] {
    canceller_ = std::move(canceller);
    // Played sound comes back after the output's and this input's buffers.
    if (canceller_) {
      canceller_->setDelay(static_cast<int>((SpeakerOutput::kOutputBuffer + kMicrophoneBuffer).count()));
    }
  });
}

void MicrophoneCapture::setBlockHandler(BlockHandler handler) {
  AudioThread::instance().run([this, &handler] { blocks_ = std::move(handler); });
}

bool MicrophoneCapture::open(QString* error) {
  if (source_) {
    if (paused_) return true;
    source_->resume();
    return true;
  }
  device_ = wanted_.isNull() ? QMediaDevices::defaultAudioInput() : wanted_;
  if (device_.isNull()) {
    if (error) *error = QStringLiteral("this computer has no microphone");
    return false;
  }
  QAudioFormat format;
  format.setSampleRate(48'000);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device_.isFormatSupported(format)) {
    format = device_.preferredFormat();
    format.setSampleFormat(QAudioFormat::Int16);
  }
  format_ = format;
  context_ = std::make_unique<QObject>();
  source_ = std::make_unique<QAudioSource>(device_, format_);
  source_->setBufferSize(format_.bytesForDuration(std::chrono::microseconds(kMicrophoneBuffer).count()));
  input_ = source_->start();
  if (!input_ || source_->error() != QAudio::NoError) {
    if (error) *error = QStringLiteral("the microphone could not be opened");
    close();
    return false;
  }
  failedOnce_ = false;
  clockStart_ = AudioClock::now();
  lastRead_ = clockStart_;
  readSince_ = 0;
  QObject::connect(input_, &QIODevice::readyRead, context_.get(), [this] { read(); });
  QObject::connect(source_.get(), &QAudioSource::stateChanged, context_.get(), [this](QAudio::State state) {
    if (state == QAudio::StoppedState && source_ && source_->error() != QAudio::NoError) {
      fail(QStringLiteral("the microphone stopped working"));
    }
  });
  // The device going away. (Qt does not reliably tell when the default input
  // moves to another device: the capture stays on the one it opened.)
  devices_ = std::make_unique<QMediaDevices>();
  QObject::connect(devices_.get(), &QMediaDevices::audioInputsChanged, context_.get(), [this] { check(); });
  watch_ = std::make_unique<QTimer>();
  watch_->setInterval(500);
  QObject::connect(watch_.get(), &QTimer::timeout, context_.get(), [this] { check(); });
  watch_->start();
  return true;
}

void MicrophoneCapture::close() {
  watch_.reset();
  // Nothing of this capture is called once its context is gone.
  context_.reset();
  if (source_) source_->stop();
  source_.reset();
  devices_.reset();
  input_ = nullptr;
  pending_.clear();
}

void MicrophoneCapture::read() {
  if (!input_ || failedOnce_) return;
  const QByteArray bytes = input_->readAll();
  if (bytes.isEmpty()) return;
  const auto now = AudioClock::now();
  lastRead_ = now;
  const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.constData());
  pending_.insert(pending_.end(), samples, samples + bytes.size() / 2);
  const int channels = std::max(1, format_.channelCount());
  const int rate = format_.sampleRate();
  const std::size_t block = static_cast<std::size_t>(rate / 100) * channels;
  std::size_t used = 0;
  while (pending_.size() - used >= block) {
    std::int16_t* data = pending_.data() + used;
    if (canceller_) canceller_->processCapture(data, static_cast<int>(block / channels), rate, channels);
    if (blocks_) blocks_(data, static_cast<int>(block / channels));
    used += block;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));

  // How far behind the clock the sound read so far is.
  readSince_ += static_cast<std::uint64_t>(bytes.size() / 2 / channels);
  const double elapsed = std::chrono::duration<double>(now - clockStart_).count();
  const double behind = elapsed - static_cast<double>(readSince_) / rate;
  if (behind > std::chrono::duration<double>(kMicrophoneLateLimit).count()) {
    captureOverrunCount.fetch_add(1);
    clockStart_ = now;
    readSince_ = 0;
  }
}

void MicrophoneCapture::check() {
  if (!source_ || failedOnce_) return;
  const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
  const bool present = std::any_of(inputs.begin(), inputs.end(),
                                   [this](const QAudioDevice& input) { return input.id() == device_.id(); });
  if (!present) {
    fail(QStringLiteral("the microphone was disconnected"));
    return;
  }
  if (!paused_ && AudioClock::now() - lastRead_ > kMicrophoneQuietLimit) {
    fail(QStringLiteral("the microphone stopped giving sound"));
  }
}

void MicrophoneCapture::fail(const QString& why) {
  if (failedOnce_) return;
  failedOnce_ = true;
  // Closed after the signal that told it has returned.
  AudioThread::instance().post([this, alive = alive_] {
    if (*alive) close();
  });
  tellOnUiThread(alive_, [this, why] {
    if (failed) failed(why);
  });
}

// ---- speaker ----------------------------------------------------------------

SpeakerOutput::SpeakerOutput(QAudioDevice device) : wanted_(std::move(device)) {}

SpeakerOutput::~SpeakerOutput() {
  AudioThread::instance().run([this] { stopOutput(); });
}

int SpeakerOutput::addStream() {
  int id = 0;
  bool first = false;
  {
    const std::lock_guard lock(mutex_);
    id = nextStream_++;
    first = queues_.empty();
    queues_[id];
  }
  if (first) AudioThread::instance().post([this] { startOutput(); });
  return id;
}

void SpeakerOutput::removeStream(int id) {
  bool empty = false;
  {
    const std::lock_guard lock(mutex_);
    if (queues_.erase(id) == 0) return;
    empty = queues_.empty();
  }
  if (empty) AudioThread::instance().post([this] { stopOutput(); });
}

void SpeakerOutput::setEchoCanceller(std::shared_ptr<EchoCanceller> canceller) {
  const std::lock_guard lock(mutex_);
  canceller_ = std::move(canceller);
}

void SpeakerOutput::forgetEchoCanceller(const std::shared_ptr<EchoCanceller>& canceller) {
  const std::lock_guard lock(mutex_);
  if (canceller_ == canceller) canceller_.reset();
}

void SpeakerOutput::push(int stream, const std::int16_t* samples, std::size_t count) {
  const std::lock_guard lock(mutex_);
  received_ += count;
  recent_.insert(recent_.end(), samples, samples + count);
  if (recent_.size() > kSampleRate / 2) recent_.erase(recent_.begin(), recent_.end() - kSampleRate / 2);
  const auto found = queues_.find(stream);
  if (found == queues_.end()) return;
  auto& queue = found->second.samples;
  queue.insert(queue.end(), samples, samples + count);
  if (queue.size() > kSpeakerQueueLimit) {
    queue.erase(queue.begin(), queue.end() - kSpeakerPrebuffer);
    playbackOverrunCount.fetch_add(1);
  }
}

std::uint64_t SpeakerOutput::receivedSamples() const {
  const std::lock_guard lock(mutex_);
  return received_;
}

std::vector<std::int16_t> SpeakerOutput::recentSamples() const {
  const std::lock_guard lock(mutex_);
  return {recent_.begin(), recent_.end()};
}

void SpeakerOutput::mixBlock(std::int16_t* block) {
  std::array<std::int32_t, kSpeakerBlock> sum{};
  std::shared_ptr<EchoCanceller> canceller;
  {
    const std::lock_guard lock(mutex_);
    canceller = canceller_;
    for (auto& [id, queue] : queues_) {
      if (!queue.playing) {
        if (queue.samples.size() < kSpeakerPrebuffer) continue;
        queue.playing = true;
      }
      const std::size_t take = std::min(kSpeakerBlock, queue.samples.size());
      for (std::size_t i = 0; i < take; ++i) sum[i] += queue.samples[i];
      queue.samples.erase(queue.samples.begin(), queue.samples.begin() + static_cast<std::ptrdiff_t>(take));
      if (take < kSpeakerBlock) {
        // Ran dry while playing: a gap the listener hears. It fills again first.
        playbackUnderrunCount.fetch_add(1);
        queue.playing = false;
      }
    }
  }
  for (std::size_t i = 0; i < kSpeakerBlock; ++i) {
    block[i] = static_cast<std::int16_t>(std::clamp(sum[i], -32768, 32767));
  }
  // The far end as it is played: the reference its echo is cancelled against.
  if (canceller) canceller->processPlayback(block, static_cast<int>(kSpeakerBlock), kSampleRate, kChannels);
}

void SpeakerOutput::feedOutput() {
  if (!sink_ || !output_) return;
  // Keeps the output's buffer full, a block at a time.
  std::array<std::int16_t, kSpeakerBlock> block{};
  constexpr qsizetype blockBytes = static_cast<qsizetype>(kSpeakerBlock * sizeof(std::int16_t));
  for (qsizetype free = sink_->bytesFree(); free >= blockBytes; free -= blockBytes) {
    mixBlock(block.data());
    if (output_->write(reinterpret_cast<const char*>(block.data()), blockBytes) < blockBytes) break;
  }
}

void SpeakerOutput::startOutput() {
  if (sink_) return;
  const QAudioDevice device = wanted_.isNull() ? QMediaDevices::defaultAudioOutput() : wanted_;
  if (device.isNull()) return;
  QAudioFormat format;
  format.setSampleRate(kSampleRate);
  format.setChannelCount(kChannels);
  format.setSampleFormat(QAudioFormat::Int16);
  sink_ = std::make_unique<QAudioSink>(device, format);
  sink_->setBufferSize(format.bytesForDuration(std::chrono::microseconds(kOutputBuffer).count()));
  output_ = sink_->start();
  if (!output_) {
    sink_.reset();
    return;
  }
  // Written from here, every 10 ms: the output never waits for another thread.
  ticks_ = std::make_unique<QTimer>();
  ticks_->setTimerType(Qt::PreciseTimer);
  ticks_->setInterval(10);
  QObject::connect(ticks_.get(), &QTimer::timeout, [this] { feedOutput(); });
  ticks_->start();
  feedOutput();
}

void SpeakerOutput::stopOutput() {
  ticks_.reset();
  output_ = nullptr;
  if (!sink_) return;
  sink_->stop();
  // A sink that ran dry asked the sound server to drain its stream and is
  // called back with the answer, which stopping does not call off: it is
  // deleted once that answer has long come.
  QAudioSink* stopped = sink_.release();
  QTimer::singleShot(kStoppedSinkGrace, stopped, &QObject::deleteLater);
}

}  // namespace talvio::callmedia
