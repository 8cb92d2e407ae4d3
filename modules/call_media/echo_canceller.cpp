/*
 * Sets up the client library's audio processing and feeds it both directions of a call's sound
 * through synchronous requests, which carry the address of the caller's samples and not the
 * samples. Microphone and speaker blocks go to the same processing handle, one as the stream to
 * process, the other as its reference. Request errors after construction do not reach the caller:
 * the first is logged and the call goes on.
 */
#include "echo_canceller.h"

namespace talvio::callmedia {

namespace {
constexpr int kEchoWarning = 900;
}  // namespace

EchoCanceller::EchoCanceller(FfiClient& ffi, const Settings& settings) : ffi_(ffi) {
  proto::FfiRequest request;
  auto* apm = request.mutable_new_apm();
  apm->set_echo_canceller_enabled(settings.echoCancellation);
  apm->set_noise_suppression_enabled(settings.noiseSuppression);
  apm->set_gain_controller_enabled(settings.autoGainControl);
  apm->set_high_pass_filter_enabled(settings.highPassFilter);
  apm_ = FfiHandle(ffi_.request(request).new_apm().apm().handle().id());
  if (!apm_) throw FfiError("the media client made no sound processing");
}

// One flag serves all three callers, so after a refused microphone block a refused speaker block
// is not logged either.
void EchoCanceller::failedOnce(const char* what) {
  // Every 10 ms would flood the log; once per call tells enough.
  if (warned_) return;
  warned_ = true;
  ffi_.log(kEchoWarning, QStringLiteral("the sound processing refused ") + QLatin1String(what));
}

void EchoCanceller::processCapture(std::int16_t* samples, int samplesPerChannel, int sampleRate, int channels) {
  proto::FfiRequest request;
  auto* stream = request.mutable_apm_process_stream();
  stream->set_apm_handle(apm_.id());
  // The library works on this memory in place, so it has to stay valid until request() returns.
  stream->set_data_ptr(reinterpret_cast<std::uint64_t>(samples));
  // Bytes, not samples: 10 ms of mono at 48 kHz is 480 samples, so 480 * 1 * 2 = 960.
  stream->set_size(static_cast<std::uint32_t>(samplesPerChannel * channels * 2));
  stream->set_sample_rate(static_cast<std::uint32_t>(sampleRate));
  stream->set_num_channels(static_cast<std::uint32_t>(channels));
  try {
    if (ffi_.request(request).apm_process_stream().has_error()) failedOnce("a block of the microphone");
  } catch (const FfiError&) {
    failedOnce("a block of the microphone");
  }
}

void EchoCanceller::processPlayback(std::int16_t* samples, int samplesPerChannel, int sampleRate, int channels) {
  proto::FfiRequest request;
  auto* stream = request.mutable_apm_process_reverse_stream();
  stream->set_apm_handle(apm_.id());
  stream->set_data_ptr(reinterpret_cast<std::uint64_t>(samples));
  stream->set_size(static_cast<std::uint32_t>(samplesPerChannel * channels * 2));
  stream->set_sample_rate(static_cast<std::uint32_t>(sampleRate));
  stream->set_num_channels(static_cast<std::uint32_t>(channels));
  try {
    if (ffi_.request(request).apm_process_reverse_stream().has_error()) failedOnce("a block of the speaker");
  } catch (const FfiError&) {
    failedOnce("a block of the speaker");
  }
}

void EchoCanceller::setDelay(int milliseconds) {
  proto::FfiRequest request;
  request.mutable_apm_set_stream_delay()->set_apm_handle(apm_.id());
  request.mutable_apm_set_stream_delay()->set_delay_ms(milliseconds);
  try {
    ffi_.request(request);
  } catch (const FfiError&) {
    failedOnce("the delay of the sound");
  }
}

}  // namespace talvio::callmedia
