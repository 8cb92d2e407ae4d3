#include "audio_devices.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QAudioSource>
#include <QMediaDevices>

#include <algorithm>
#include <cstring>

namespace talvio::callmedia {

namespace {
// At most this much sound waits per stream; older samples give way (a late
// output must not grow the delay of the call).
constexpr std::size_t kSpeakerQueueLimit = SpeakerOutput::kSampleRate / 5;
}  // namespace

MicrophoneCapture::MicrophoneCapture() = default;

MicrophoneCapture::~MicrophoneCapture() { stop(); }

bool MicrophoneCapture::start(QString* error) {
  if (source_) {
    setPaused(false);
    return true;
  }
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull()) {
    if (error) *error = QStringLiteral("this computer has no microphone");
    return false;
  }
  QAudioFormat format;
  format.setSampleRate(48'000);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) {
    format = device.preferredFormat();
    format.setSampleFormat(QAudioFormat::Int16);
  }
  format_ = format;
  source_ = std::make_unique<QAudioSource>(device, format_);
  source_->setBufferSize(format_.bytesForDuration(40'000));
  input_ = source_->start();
  if (!input_ || source_->error() != QAudio::NoError) {
    if (error) *error = QStringLiteral("the microphone could not be opened");
    source_.reset();
    input_ = nullptr;
    return false;
  }
  QObject::connect(input_, &QIODevice::readyRead, this, [this] { read(); });
  return true;
}

void MicrophoneCapture::setPaused(bool paused) {
  if (!source_) return;
  if (paused) {
    source_->suspend();
    pending_.clear();
  } else {
    source_->resume();
  }
}

void MicrophoneCapture::stop() {
  if (source_) source_->stop();
  source_.reset();
  input_ = nullptr;
  pending_.clear();
}

void MicrophoneCapture::read() {
  if (!input_) return;
  const QByteArray bytes = input_->readAll();
  const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.constData());
  pending_.insert(pending_.end(), samples, samples + bytes.size() / 2);
  const int channels = std::max(1, format_.channelCount());
  const std::size_t block = static_cast<std::size_t>(format_.sampleRate() / 100) * channels;
  std::size_t used = 0;
  while (pending_.size() - used >= block) {
    if (blocks) blocks(pending_.data() + used, static_cast<int>(block / channels));
    used += block;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
}

SpeakerOutput::SpeakerOutput() { open(QIODevice::ReadOnly); }

SpeakerOutput::~SpeakerOutput() { stopOutput(); }

int SpeakerOutput::addStream() {
  int id = 0;
  {
    const std::lock_guard lock(mutex_);
    id = nextStream_++;
    queues_[id];
  }
  startOutput();
  return id;
}

void SpeakerOutput::removeStream(int id) {
  bool empty = false;
  {
    const std::lock_guard lock(mutex_);
    queues_.erase(id);
    empty = queues_.empty();
  }
  if (empty) stopOutput();
}

void SpeakerOutput::push(int stream, const std::int16_t* samples, std::size_t count) {
  const std::lock_guard lock(mutex_);
  received_ += count;
  recent_.insert(recent_.end(), samples, samples + count);
  if (recent_.size() > kSampleRate / 2) recent_.erase(recent_.begin(), recent_.end() - kSampleRate / 2);
  const auto found = queues_.find(stream);
  if (found == queues_.end()) return;
  auto& queue = found->second;
  queue.insert(queue.end(), samples, samples + count);
  if (queue.size() > kSpeakerQueueLimit) queue.erase(queue.begin(), queue.end() - kSpeakerQueueLimit);
}

std::uint64_t SpeakerOutput::playedSamples() const {
  const std::lock_guard lock(mutex_);
  return played_;
}

std::uint64_t SpeakerOutput::receivedSamples() const {
  const std::lock_guard lock(mutex_);
  return received_;
}

std::vector<std::int16_t> SpeakerOutput::recentSamples() const {
  const std::lock_guard lock(mutex_);
  return {recent_.begin(), recent_.end()};
}

qint64 SpeakerOutput::readData(char* data, qint64 maxSize) {
  const std::size_t count = static_cast<std::size_t>(maxSize / 2);
  auto* out = reinterpret_cast<std::int16_t*>(data);
  std::vector<std::int32_t> mixed(count, 0);
  std::size_t sound = 0;
  {
    const std::lock_guard lock(mutex_);
    for (auto& [id, queue] : queues_) {
      const std::size_t take = std::min(count, queue.size());
      for (std::size_t i = 0; i < take; ++i) mixed[i] += queue[i];
      queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(take));
      sound = std::max(sound, take);
    }
    played_ += sound;
  }
  // The output keeps running on silence while nothing arrives.
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::int16_t>(std::clamp(mixed[i], -32768, 32767));
  return static_cast<qint64>(count * 2);
}

void SpeakerOutput::startOutput() {
  if (sink_) return;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return;
  QAudioFormat format;
  format.setSampleRate(kSampleRate);
  format.setChannelCount(kChannels);
  format.setSampleFormat(QAudioFormat::Int16);
  sink_ = std::make_unique<QAudioSink>(device, format);
  sink_->setBufferSize(format.bytesForDuration(60'000));
  sink_->start(this);
}

void SpeakerOutput::stopOutput() {
  if (!sink_) return;
  sink_->stop();
  sink_.reset();
}

}  // namespace talvio::callmedia
