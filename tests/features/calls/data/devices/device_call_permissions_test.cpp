// Camera and microphone permissions: the channel's answers, and what a run
// learns from refusals.

#include "features/calls/data/devices/device_call_permissions.h"
#include "features/voice/data/record_voice_recorder.h"
#include "core/utils/reactive/stream_controller.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <gtest/gtest.h>

#include <deque>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The platform side of the channel answers what the test queued, in order.
struct ScriptedPlatform {
  // One reply: a text, no text at all, or an error. A non-empty errorCode wins over the text.
  struct Answer {
    std::optional<QString> text;
    QString errorCode;  // set: a platform error
  };
  std::deque<Answer> answers;
  QStringList asked;

  // The returned handler keeps a pointer to this object, so the platform must outlive the channel
  // that uses it.
  CallDevicesChannel::PlatformHandler handler() {
    return [this](QString method) -> QCoro::Task<std::optional<QString>> {
      asked << method;
      // Copied before the pop below, which would destroy the queued element. With nothing queued
      // the reply is an empty one: no text and no error.
      const Answer answer = answers.empty() ? Answer{} : answers.front();
      if (!answers.empty()) answers.pop_front();
      // Thrown inside the coroutine, so the error reaches the caller when the task is awaited, as
      // a failed platform call would.
      if (!answer.errorCode.isEmpty()) throw PlatformChannelError(answer.errorCode);
      co_return answer.text;
    };
  }
};

// The voice recorder's microphone access as the test sets it; it never records.
class ScriptedMicrophone final : public VoiceRecorder {
 public:
  QCoro::Task<MicrophoneAccess> access() override { co_return current; }
  QCoro::Task<MicrophoneAccess> requestAccess() override { co_return requested; }
  QCoro::Task<RecordingStart> start(QString) override { co_return RecordingUnavailable{}; }
  QCoro::Task<std::optional<QString>> stop() override { co_return std::nullopt; }
  QCoro::Task<> cancel() override { co_return; }
  Stream<double> levels() override { return levels_.stream(); }
  void dispose() override {}
  // The status and the answer to a request are set separately, so a test can have the user refuse
  // a prompt while the reported status stays the same.
  MicrophoneAccess current = MicrophoneAccess::denied;
  MicrophoneAccess requested = MicrophoneAccess::granted;

 private:
  StreamController<double> levels_;
};

// Counts how often the settings are opened and reports success each time, so no real settings page
// appears.
class CountingMicrophoneSettings final : public MicrophoneSettings {
 public:
  QCoro::Task<bool> open() override {
    ++opened;
    co_return true;
  }
  int opened = 0;
};

TEST(CallDevicesChannel, WithoutAPlatformSideTheCameraIsGrantedAndRoutesNeverChange) {
  CallDevicesChannel channel;
  EXPECT_EQ(resultOf(channel.cameraStatus()), CallPermission::granted);
  EXPECT_EQ(resultOf(channel.requestCamera()), CallPermission::granted);
  int notices = 0;
  // The subscription is held in a variable so that listening lasts to the end of the test.
  auto listening = channel.audioRouteChanges().listen([&notices](bool) { ++notices; });
  EXPECT_EQ(notices, 0);
}

TEST(CallDevicesChannel, AnswersMapToPermissionsAndPlatformErrorsToBlocked) {
  ScriptedPlatform platform;
  // Only "granted" and "askable" have their own meaning here. An unrecognised text, a missing text
  // and a platform error all come out as blocked, so the channel fails towards refusal. The
  // replies are used up in the order of the calls below.
  platform.answers = {{QStringLiteral("granted"), {}},
                      {QStringLiteral("askable"), {}},
                      {QStringLiteral("restricted"), {}},
                      {std::nullopt, {}},
                      {std::nullopt, QStringLiteral("CAMERA_BUSY")}};
  CallDevicesChannel channel(platform.handler());
  LogCapture log;
  EXPECT_EQ(resultOf(channel.cameraStatus()), CallPermission::granted);
  EXPECT_EQ(resultOf(channel.cameraStatus()), CallPermission::askable);
  EXPECT_EQ(resultOf(channel.cameraStatus()), CallPermission::blocked);
  EXPECT_EQ(resultOf(channel.cameraStatus()), CallPermission::blocked);
  EXPECT_EQ(resultOf(channel.requestCamera()), CallPermission::blocked);
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.calls"), LogLevel::warning,
                           QStringLiteral("requestCamera failed: CAMERA_BUSY")));
}

TEST(CallDevicesChannel, RouteNoticesAreAnsweredOnlyWhileListenedTo) {
  CallDevicesChannel channel;
  // False tells the platform side that nobody handled the notice, because there is no listener
  // yet.
  EXPECT_FALSE(channel.receiveFromPlatform(QStringLiteral("audioRoutesChanged")));
  int notices = 0;
  auto listening = channel.audioRouteChanges().listen([&notices](bool) { ++notices; });
  EXPECT_TRUE(channel.receiveFromPlatform(QStringLiteral("audioRoutesChanged")));
  // An unknown method is still answered with true while someone listens, but it produces no
  // notice, so the count stays at one.
  EXPECT_TRUE(channel.receiveFromPlatform(QStringLiteral("somethingElse")));
  EXPECT_EQ(notices, 1);
  listening.cancel();
  // Cancelling the last listener brings back the unhandled answer.
  EXPECT_FALSE(channel.receiveFromPlatform(QStringLiteral("audioRoutesChanged")));
}

TEST(DeviceCallPermissions, ACameraTheSystemBlocksIsAskableUntilARequestOfThisRunIsRefused) {
  ScriptedPlatform platform;
  auto channel = std::make_shared<CallDevicesChannel>(platform.handler());
  auto camera = std::make_shared<ComputerCameraPermission>(channel);
  DeviceCallPermissions permissions(std::make_shared<ScriptedMicrophone>(), std::make_shared<CountingMicrophoneSettings>(),
                                    camera);
  const ScriptedPlatform::Answer blocked{QStringLiteral("denied"), {}};
  // The same refusal is queued several times so that each question below gets an identical reply;
  // the differing results then come from what the permissions object remembers, not from the
  // platform.
  platform.answers = {blocked, blocked, blocked, blocked, blocked};
  // The status alone cannot tell a final block from a camera never asked for, so before the first
  // request it reads as askable.
  EXPECT_EQ(resultOf(permissions.camera()), CallPermission::askable);
  EXPECT_EQ(resultOf(permissions.requestCamera()), CallPermission::blocked);
  // The platform's reply has not changed, but the request refused above is remembered and the
  // status now reads blocked.
  EXPECT_EQ(resultOf(permissions.camera()), CallPermission::blocked);
  // This desktop has no camera settings page; asking for it still lets the camera be asked again.
  EXPECT_FALSE(resultOf(permissions.openCameraSettings()));
  EXPECT_EQ(resultOf(permissions.camera()), CallPermission::askable);
  // Assigning replaces whatever is left in the queue, so the request meets the error first.
  platform.answers = {{std::nullopt, QStringLiteral("ERR")}};
  EXPECT_EQ(resultOf(permissions.requestCamera()), CallPermission::blocked);
  platform.answers = {blocked};
  EXPECT_EQ(resultOf(permissions.camera()), CallPermission::blocked) << "a platform error on a request refuses too";
}

TEST(DeviceCallPermissions, AMicrophonePromptAnsweredNoStaysAskableABlockStaysUntilGranted) {
  auto microphone = std::make_shared<ScriptedMicrophone>();
  auto settings = std::make_shared<CountingMicrophoneSettings>();
  DeviceCallPermissions permissions(microphone, settings,
                                    std::make_shared<ComputerCameraPermission>(std::make_shared<CallDevicesChannel>()));
  // The scripted status is denied by default, which means that a prompt can still be shown.
  EXPECT_EQ(resultOf(permissions.microphone()), CallPermission::askable);
  microphone->requested = MicrophoneAccess::denied;
  EXPECT_EQ(resultOf(permissions.requestMicrophone()), CallPermission::askable);
  microphone->requested = MicrophoneAccess::blocked;
  // Unlike a plain denial, a blocked answer to a request is remembered.
  EXPECT_EQ(resultOf(permissions.requestMicrophone()), CallPermission::blocked);
  // The recorder still reports only denied here; the block comes from the remembered request.
  EXPECT_EQ(resultOf(permissions.microphone()), CallPermission::blocked);
  EXPECT_TRUE(resultOf(permissions.openMicrophoneSettings()));
  EXPECT_EQ(settings->opened, 1);
  // Opening the microphone settings does not clear the block, whereas asking for the camera
  // settings does clear the camera's refusal.
  EXPECT_EQ(resultOf(permissions.microphone()), CallPermission::blocked);
  microphone->current = MicrophoneAccess::granted;
  // A granted status clears the remembered block, which is why the denial that follows reads as
  // askable again and not as blocked.
  EXPECT_EQ(resultOf(permissions.microphone()), CallPermission::granted);
  microphone->current = MicrophoneAccess::denied;
  EXPECT_EQ(resultOf(permissions.microphone()), CallPermission::askable);
}

TEST(DeviceCallPermissions, ThisDesktopsMicrophoneAndCameraNeedNoPermission) {
  // Uses the real recorder and a channel with no platform handler, so the answers are the desktop
  // defaults rather than scripted ones.
  DeviceCallPermissions permissions(std::make_shared<RecordVoiceRecorder>(), std::make_shared<CountingMicrophoneSettings>(),
                                    std::make_shared<ComputerCameraPermission>(std::make_shared<CallDevicesChannel>()));
  EXPECT_EQ(resultOf(permissions.microphone()), CallPermission::granted);
  EXPECT_EQ(resultOf(permissions.requestMicrophone()), CallPermission::granted);
  EXPECT_EQ(resultOf(permissions.camera()), CallPermission::granted);
}

}  // namespace
}  // namespace talvio
