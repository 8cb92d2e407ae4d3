#include "microphone_sender.h"

#include "audio_devices.h"
#include "audio_thread.h"

namespace talvio::callmedia {

namespace {
// At most this many blocks wait for the library (200 ms); older ones give way.
constexpr std::size_t kSenderWaitingLimit = 20;
}  // namespace

MicrophoneSender::MicrophoneSender(FfiClient& ffi, std::uint64_t source, int sampleRate, int channels)
    : ffi_(ffi), source_(source), sampleRate_(sampleRate), channels_(channels) {}

void MicrophoneSender::close() { closed_ = true; }

void MicrophoneSender::push(const std::int16_t* samples, int samplesPerChannel) {
  if (closed_) return;
  waiting_.emplace_back(samples, samples + static_cast<std::size_t>(samplesPerChannel) * channels_);
  if (waiting_.size() > kSenderWaitingLimit) {
    waiting_.pop_front();
    // Counted once for each time the library fell behind, not per block.
    if (!dropping_) countCaptureOverrun();
    dropping_ = true;
  } else {
    dropping_ = false;
  }
  sendNext();
}

void MicrophoneSender::sendNext() {
  if (inFlight_ || waiting_.empty() || closed_) return;
  sending_ = std::move(waiting_.front());
  waiting_.pop_front();
  const std::uint64_t asyncId = FfiClient::newRequestId();
  // Told on a thread of the library; the next block goes from the audio thread.
  ffi_.whenCaptured(asyncId, [weak = weak_from_this()] {
    AudioThread::instance().post([weak] {
      if (const auto self = weak.lock()) self->taken();
    });
  });
  proto::FfiRequest request;
  auto* capture = request.mutable_capture_audio_frame();
  capture->set_source_handle(source_);
  capture->set_request_async_id(asyncId);
  auto* buffer = capture->mutable_buffer();
  buffer->set_data_ptr(reinterpret_cast<std::uint64_t>(sending_.data()));
  buffer->set_num_channels(static_cast<std::uint32_t>(channels_));
  buffer->set_sample_rate(static_cast<std::uint32_t>(sampleRate_));
  buffer->set_samples_per_channel(static_cast<std::uint32_t>(sending_.size() / channels_));
  inFlight_ = true;
  try {
    // The library copies the samples before it answers.
    ffi_.request(request);
  } catch (const FfiError&) {
    // A block lost; the next one tries again.
    ffi_.forgetCaptured(asyncId);
    inFlight_ = false;
  }
}

void MicrophoneSender::taken() {
  inFlight_ = false;
  sendNext();
}

}  // namespace talvio::callmedia
