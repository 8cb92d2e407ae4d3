// The library hands its events over on its own threads, where an exception
// that escaped would end the process: an event that cannot be handled is
// dropped and counted instead.

#include "module_ffi.h"

#include <gtest/gtest.h>

#include <new>

namespace talvio::callmedia {
namespace TALVIO_FILE_LOCAL {

TEST(FfiEventTest, AnEventWhoseHandlerThrowsIsDroppedAndTheNextOneStillArrives) {
  FfiClient& ffi = moduleFfi();
  constexpr std::uint64_t kStream = 4242;
  int heard = 0;
  StreamHandlers handlers;
  handlers.audio = [&heard](const std::int16_t*, std::uint32_t samplesPerChannel, std::uint32_t, std::uint32_t) {
    ++heard;
    if (samplesPerChannel > 480) throw std::bad_alloc();
  };
  ffi.setStreamHandlers(kStream, std::move(handlers));
  const auto deliver = [&](std::uint32_t samplesPerChannel) {
    proto::FfiEvent event;
    auto* stream = event.mutable_audio_stream_event();
    stream->set_stream_handle(kStream);
    auto* info = stream->mutable_frame_received()->mutable_frame()->mutable_info();
    info->set_samples_per_channel(samplesPerChannel);
    info->set_num_channels(1);
    info->set_sample_rate(48'000);
    // Partial: the frame carries no buffer handle, so nothing goes back to the library.
    const std::string bytes = event.SerializePartialAsString();
    ffi.receive(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  };

  const std::uint64_t unreadBefore = FfiClient::unreadEvents();
  EXPECT_NO_THROW(deliver(4'000'000'000U));
  EXPECT_EQ(FfiClient::unreadEvents(), unreadBefore + 1);
  deliver(480);
  EXPECT_EQ(heard, 2);
  ffi.removeStreamHandlers(kStream);
}

}  // namespace
}  // namespace talvio::callmedia
