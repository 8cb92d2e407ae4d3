// A camera track over a source that delivers from a thread of its own, as a
// real camera does: stopping it while a frame is being handed over; and a
// camera that fails after it started.

#include "local_camera_track.h"
#include "module_ffi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace talvio::callmedia {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// Delivers frame after frame from its own thread, with no pause between them,
// like a capture thread that has a backlog. Like a capture thread it is not
// waited for when the source goes: it is handed to `leftovers` still running.
class ThreadedCamera : public CameraSource {
 public:
  ThreadedCamera(std::shared_ptr<std::atomic<int>> made, std::vector<std::thread>& leftovers)
      : made_(std::move(made)), leftovers_(leftovers) {
    frame_.fill(Qt::darkCyan);
  }
  ~ThreadedCamera() override {
    quit_->store(true);
    if (thread_.joinable()) leftovers_.push_back(std::move(thread_));
  }
  bool start(QString*) override {
    setOpen(true);
    if (!thread_.joinable()) {
      thread_ = std::thread([gate = gate(), quit = quit_, made = made_, frame = frame_] {
        while (!quit->load()) {
          handOver(*gate, frame);
          made->fetch_add(1);
        }
      });
    }
    return true;
  }
  void stop() override { setOpen(false); }
  void setBackFacing(bool) override {}

 private:
  std::shared_ptr<std::atomic<int>> made_;
  std::vector<std::thread>& leftovers_;
  std::shared_ptr<std::atomic<bool>> quit_ = std::make_shared<std::atomic<bool>>(false);
  QImage frame_{960, 540, QImage::Format_RGBA8888};
  std::thread thread_;
};

TEST(CameraTrackTest, StoppingWhileTheCaptureThreadHandsOverAFrameLeavesNothingBehind) {
  FfiClient& ffi = moduleFfi();
  std::mt19937 random(53);
  std::uniform_int_distribution<int> microseconds(0, 3000);
  std::vector<std::thread> leftovers;
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    auto made = std::make_shared<std::atomic<int>>(0);
    QString error;
    auto track = CameraTrack::create(ffi, {}, std::make_unique<ThreadedCamera>(made, leftovers), &error);
    ASSERT_TRUE(track) << error.toStdString();
    const auto frames = track->frames();
    while (frames->frameCount() < 2) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds(random)));
    track->stop();
    // Nothing of the track is called after stop() returns.
    const std::uint64_t atStop = frames->frameCount();
    track.reset();
    std::this_thread::sleep_for(2ms);
    EXPECT_EQ(frames->frameCount(), atStop);
    EXPECT_TRUE(frames->latest().isNull()) << "a stopped camera shows nothing";
  }
  for (auto& thread : leftovers) thread.join();
}

// A camera that breaks down (unplugged, taken by another program) when told.
class BreakingCamera : public CameraSource {
 public:
  bool start(QString*) override {
    setOpen(true);
    return true;
  }
  void stop() override { setOpen(false); }
  void setBackFacing(bool) override {}
  void breakDown() {
    if (failed) failed(QStringLiteral("the camera stopped working"));
  }
};

TEST(CameraTrackTest, ACameraThatFailsAfterItStartedIsToldUntilTheTrackStops) {
  auto camera = std::make_unique<BreakingCamera>();
  BreakingCamera* source = camera.get();
  QString error;
  auto track = CameraTrack::create(moduleFfi(), {}, std::move(camera), &error);
  ASSERT_TRUE(track) << error.toStdString();
  int told = 0;
  track->failed = [&] { ++told; };
  source->breakDown();
  EXPECT_EQ(told, 1);
  track->stop();
  source->breakDown();
  EXPECT_EQ(told, 1) << "a stopped track is not told";
}

}  // namespace
}  // namespace talvio::callmedia
