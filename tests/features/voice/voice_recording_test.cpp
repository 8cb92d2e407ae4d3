/*
 * Drives voice recordings from start to send, discard, time limit or shutdown, and checks the
 * outcome, the thread's messages and the recording files left on disk. One fixture records from a
 * real sound server and is skipped without one; the other replaces the platform recorder with a
 * scripted one through a provider override, so that missing input, a failed file and late sound
 * can be set up at will. Time passes either by really waiting or by advancing a fake clock. Tests
 * that count messages wait for the thread to load first, because messages arriving with the load
 * would otherwise look like newly sent ones.
 */
#include "core/utils/reactive/stream_await.h"
#include "features/media/application/media_providers.h"
#include "features/media/domain/media_repository.h"
#include "features/messages/application/conversation_state.h"
#include "features/voice/application/voice_playback.h"
#include "features/voice/data/record_voice_recorder.h"
#include "features/voice/domain/voice_recorder.h"
#include "features/voice/voice_fixture.h"
#include "support/eventually.h"
#include "support/fake_clock.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

namespace talvio::voicetest {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// The real recorder on the test session's sound server, whose default input
// plays a steady tone.
class VoiceRecordingTest : public VoiceFixture {
 protected:
  void SetUp() override {
    // The skip returns before the base setup, so no container is built. GoogleTest still calls
    // TearDown() after a skipped setup, so the base teardown has to cope with a setup that never
    // ran.
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) GTEST_SKIP() << "needs the test session's sound server";
    VoiceFixture::SetUp();
  }

  // The stored original of an attachment, downloaded into the test's folder.
  QString download(const Attachment& attachment) {
    const QString path = QDir(temp.path()).filePath(QStringLiteral("downloaded.m4a"));
    // The callback writes to these two by reference, so they are declared before the subscription
    // and outlive it. Both stay true once set, so a later progress value cannot undo an end
    // already seen.
    bool done = false;
    bool failed = false;
    auto subscription = container->read(mediaRepositoryProvider)
                            ->downloadToFile(attachment, path)
                            .listen([&](const DownloadProgress& progress) {
                              done = done || std::holds_alternative<DownloadDone>(progress);
                              failed = failed || std::holds_alternative<DownloadFailed>(progress);
                            });
    // Waiting for either end lets a failed download show up at once instead of at the timeout. The
    // fatal ASSERT macros cannot be used here, as they need a function returning void, so the path
    // is returned even after a failure.
    EXPECT_TRUE(until([&] { return done || failed; }));
    EXPECT_FALSE(failed);
    return path;
  }
};

TEST_F(VoiceRecordingTest, TwoSecondsOfTheToneAreSentAsAnAacVoiceMessageWithAWaveform) {
  const int before = [&] {
    until([&] { return thread().loaded(); });
    return int(thread().messages().size());
  }();
  // The highest level over the whole recording is kept, because a single look at the state could
  // catch a quiet moment.
  double loudest = 0;
  auto levels = container->listen(voiceRecordingProvider, [&](const VoiceRecordingState& state) {
    if (const auto* running = std::get_if<VoiceRecordingActive>(&state)) loudest = std::max(loudest, running->level);
  });
  ASSERT_EQ(waitForTask(voice()->start(kVoiceChat, true)), VoiceStartOutcome(VoiceStarted{}));
  // get_if() returns a pointer into the variant, so the state is held in a local that lives as
  // long as the pointer is used.
  const VoiceRecordingState started = recordingState();
  const auto* active = std::get_if<VoiceRecordingActive>(&started);
  ASSERT_TRUE(active);
  EXPECT_EQ(active->chatId, kVoiceChat);
  ASSERT_TRUE(until([&] {
    const VoiceRecordingState now = recordingState();
    const auto* running = std::get_if<VoiceRecordingActive>(&now);
    return running && running->elapsed >= 2s;
  }));
  EXPECT_GT(loudest, 0.5) << "the tone is loud";

  const VoiceFinishOutcome finished = waitForTask(voice()->finish());
  ASSERT_TRUE(std::holds_alternative<VoiceSent>(finished));
  EXPECT_TRUE(std::holds_alternative<VoiceRecordingIdle>(recordingState()));
  // The newest message comes first in the thread. The count has to grow before front() is read, or
  // an older message would be taken for the one just sent.
  ASSERT_TRUE(until([&] { return int(thread().messages().size()) == before + 1; }));
  ASSERT_TRUE(until([&] { return thread().messages().front().status == MessageStatus::sent; }));
  const Message sent = thread().messages().front();
  const auto* content = sent.content.as<VoiceContent>();
  ASSERT_TRUE(content);
  EXPECT_GE(content->duration, 2s);
  // Fatal on purpose: with an empty waveform the max_element() result below could not be
  // dereferenced.
  ASSERT_EQ(content->waveform.size(), 40);
  EXPECT_GE(*std::max_element(content->waveform.begin(), content->waveform.end()), 0.5) << "not a flat waveform";
  EXPECT_TRUE(content->attachment.fileName.startsWith(QStringLiteral("voice-")));
  EXPECT_EQ(content->attachment.mimeType, QStringLiteral("audio/mp4"));

  const ProbedAudio stored = probeAudio(download(content->attachment));
  EXPECT_EQ(stored.codec, QStringLiteral("aac"));
  EXPECT_EQ(stored.profile, QStringLiteral("LC"));
  EXPECT_EQ(stored.sampleRate, 44100);
  EXPECT_EQ(stored.channels, 1);
  // The tone source hands its sound over in blocks of up to two seconds; the
  // file holds what had arrived when the recording stopped, never more than
  // the time it ran.
  EXPECT_GE(stored.seconds, 1.9);
  // Together with the lower bound above, a message of 2.0 s accepts a file of 1.9 to 4.1 s.
  EXPECT_LE(stored.seconds, std::chrono::duration<double>(content->duration).count() + 2.1);
  // The recording stays on this device for playing it back until sign-out.
  EXPECT_EQ(recordingsIn(temp).size(), 1);

  // With the file store rebuilt, the message plays from the storage server's signed address.
  container->invalidate(voiceFileStoreProvider);
  auto playback = container->read(voicePlaybackProvider.notifier());
  int failures = 0;
  bool played = false;
  // Playback this short can end between two polls, so having played is remembered. A position
  // above zero is asked for as well, since the playing flag alone would not show that sound moved
  // on.
  auto following = container->listen(voicePlaybackProvider, [&](const VoicePlaybackState& state) {
    played = played || (state.playing && state.position > 0us);
  });
  ASSERT_TRUE(waitForTask(playback->toggle(sent, [&] { ++failures; })).ok());
  ASSERT_TRUE(until([&] { return played; }));
  // The current message is cleared when playback reaches its end, so an empty messageId marks a
  // complete run.
  EXPECT_TRUE(until([&] { return !container->read(voicePlaybackProvider).messageId; }));
  EXPECT_EQ(failures, 0);
}

// The one timed check: a recording is as long as it was held, by the wall
// clock, within what the sound server's blocks and a busy machine allow.
TEST_F(VoiceRecordingTest, ARecordingIsAsLongAsItWasHeld) {
  // The clock runs from before the start to the finish: never shorter than
  // the time the recorder ran.
  QElapsedTimer clock;
  clock.start();
  ASSERT_EQ(waitForTask(voice()->start(kVoiceChat, true)), VoiceStartOutcome(VoiceStarted{}));
  // Events are processed while waiting, so the recorder can go on working. The 30 s only limit the
  // wait; the condition is met after 5 s of wall time.
  processEventsUntil([&] { return clock.elapsed() >= 5000; }, std::chrono::seconds(30));
  const VoiceRecordingState now = recordingState();
  const auto* active = std::get_if<VoiceRecordingActive>(&now);
  ASSERT_TRUE(active);
  // This is the only recording in the folder, so the first name is the right one. A sent recording
  // stays on disk, which lets the file be probed after finish().
  const QString path = QDir(QDir(temp.path()).filePath(QStringLiteral("talvio-voice"))).filePath(recordingsIn(temp).front());
  // Read before finish(), so that the time spent completing and sending the file does not count as
  // held time.
  const double wall = double(clock.elapsed()) / 1000.0;
  const VoiceFinishOutcome finished = waitForTask(voice()->finish());
  ASSERT_TRUE(std::holds_alternative<VoiceSent>(finished));
  const ProbedAudio recorded = probeAudio(path);
  // Shorter by what the input had not handed over yet; never longer (the
  // encoder adds a few milliseconds).
  EXPECT_GT(recorded.seconds, wall - 2.5) << "held " << wall << " s";
  // With 5.0 s held, lengths above 2.5 s and below 5.25 s pass.
  EXPECT_LT(recorded.seconds, wall + 0.25) << "held " << wall << " s";
}

TEST_F(VoiceRecordingTest, UnderASecondIsDeletedAndNotSentFromASecondOnItIsSent) {
  FakeClock clock;
  // Declared after the clock, so the override ends before the clock it points to is destroyed.
  const ScopedClockOverride useClock(clock);
  until([&] { return thread().loaded(); });
  const int before = int(thread().messages().size());
  struct Case {
    std::chrono::milliseconds held;
    bool sent;
  };
  // The limit is inclusive: 900 ms is too short, while exactly 1000 ms is sent.
  for (const Case& c : {Case{900ms, false}, Case{1000ms, true}}) {
    SCOPED_TRACE(c.held.count());
    ASSERT_EQ(waitForTask(voice()->start(kVoiceChat, false)), VoiceStartOutcome(VoiceStarted{}));
    // Some sound arrives while the fake clock stands still.
    processEventsUntil([] { return false; }, 300ms);
    clock.advance(c.held);
    const VoiceFinishOutcome finished = waitForTask(voice()->finish());
    EXPECT_EQ(std::holds_alternative<VoiceSent>(finished), c.sent);
    EXPECT_EQ(std::holds_alternative<VoiceTooShort>(finished), !c.sent);
  }
  // Two recordings were made but the thread grows by one, so the short one left no message behind.
  ASSERT_TRUE(until([&] { return int(thread().messages().size()) == before + 1; }));
  // The duration follows the fake clock, not the sound: about 300 ms of real time passed, yet the
  // message is 1 s long.
  EXPECT_EQ(thread().messages().front().content.as<VoiceContent>()->duration, 1s);
  // Only the sent recording is kept.
  EXPECT_EQ(recordingsIn(temp).size(), 1);
}

TEST_F(VoiceRecordingTest, ADiscardedRecordingAndOneOfAClosedChatLeaveNoFile) {
  ASSERT_EQ(waitForTask(voice()->start(kVoiceChat, true)), VoiceStartOutcome(VoiceStarted{}));
  // A start during a running recording is turned down as busy and must not create a second file or
  // disturb the first.
  EXPECT_EQ(waitForTask(voice()->start(kVoiceChat, true)), VoiceStartOutcome(VoiceBusy{}));
  EXPECT_EQ(recordingsIn(temp).size(), 1);
  EXPECT_TRUE(std::holds_alternative<VoiceDiscarded>(waitForTask(voice()->discard())));
  EXPECT_TRUE(std::holds_alternative<VoiceRecordingIdle>(recordingState()));
  EXPECT_TRUE(recordingsIn(temp).isEmpty());

  // The composer of another chat going away leaves the recording alone; its own chat's ends it.
  ASSERT_EQ(waitForTask(voice()->start(kVoiceChat, true)), VoiceStartOutcome(VoiceStarted{}));
  voice()->discardIn(QStringLiteral("chat-design"));
  // Gives a discard begun by mistake time to take effect before the state is checked.
  processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(std::holds_alternative<VoiceRecordingActive>(recordingState()));
  voice()->discardIn(kVoiceChat);
  // discardIn() gives no outcome to wait for here, so the deletion is watched for on disk.
  EXPECT_EVENTUALLY(recordingsIn(temp).isEmpty());
  EXPECT_TRUE(std::holds_alternative<VoiceRecordingIdle>(recordingState()));
}

TEST_F(VoiceRecordingTest, ARecordingInProgressWhenTheAppQuitsIsStoppedAndDeleted) {
  ASSERT_EQ(waitForTask(voice()->start(kVoiceChat, true)), VoiceStartOutcome(VoiceStarted{}));
  ASSERT_EQ(recordingsIn(temp).size(), 1);
  // The fixture's watch on the thread is let go before the container it listens to is disposed of.
  threadWatch = {};
  container->dispose();
  container.reset();
  // Checked without waiting: the file has to be gone once the container is destroyed, because a
  // quitting app has no event loop left to delete it later.
  EXPECT_TRUE(recordingsIn(temp).isEmpty());
}

TEST_F(VoiceRecordingTest, ARecordingThatRepliesGoesAsTheReplyAndTheComposerWritesAgain) {
  ASSERT_TRUE(until([&] { return thread().loaded() && !thread().messages().isEmpty(); }));
  const Message target = thread().messages().front();
  // The id is optional and is dereferenced at the end of the test, so the target must already have
  // one.
  ASSERT_TRUE(target.id);
  container->read(composerModeOfProvider(kVoiceChat).notifier())->reply(target);
  // The empty listener keeps the composer's mode in use through the recording, as a composer on
  // the screen would.
  auto keepMode = container->listen(composerModeOfProvider(kVoiceChat), [](const ComposerMode&) {});
  FakeClock clock;
  const ScopedClockOverride useClock(clock);
  ASSERT_EQ(waitForTask(voice()->start(kVoiceChat, true)), VoiceStartOutcome(VoiceStarted{}));
  processEventsUntil([] { return false; }, 200ms);
  clock.advance(1500ms);
  ASSERT_TRUE(std::holds_alternative<VoiceSent>(waitForTask(voice()->finish())));
  // Sending uses up the reply: the mode has returned to writing by the time finish() is done.
  EXPECT_TRUE(std::holds_alternative<ComposerWriting>(container->read(composerModeOfProvider(kVoiceChat))));
  ASSERT_TRUE(until([&] { return thread().messages().front().content.as<VoiceContent>() != nullptr; }));
  const Message sent = thread().messages().front();
  ASSERT_TRUE(sent.replyTo);
  EXPECT_EQ(sent.replyTo->messageId, *target.id);
}

TEST_F(VoiceRecordingTest, ARecordingLeftRunningIsSentAtFifteenMinutes) {
  FakeClock clock;
  const ScopedClockOverride useClock(clock);
  until([&] { return thread().loaded(); });
  ASSERT_EQ(waitForTask(voice()->start(kVoiceChat, true)), VoiceStartOutcome(VoiceStarted{}));
  processEventsUntil([] { return false; }, 300ms);
  // Stops one second short of the limit: 899 s must still be recording, and the next second makes
  // 900 s, or fifteen minutes. finish() is not called in this test, so the send comes from the
  // limit itself.
  clock.advance(899s);
  EXPECT_TRUE(std::holds_alternative<VoiceRecordingActive>(recordingState()));
  clock.advance(1s);
  ASSERT_TRUE(until([&] { return std::holds_alternative<VoiceRecordingIdle>(recordingState()); }));
  ASSERT_TRUE(until([&] {
    // front() must not be called on an empty list, and the poll may run before the message is
    // there.
    const auto* voice =
        thread().messages().isEmpty() ? nullptr : thread().messages().front().content.as<VoiceContent>();
    return voice && voice->duration == 900s;
  }));
}

// The platform recorder scripted: no input at all, and a file the recorder
// could not complete.
class ScriptedVoiceRecordingTest : public VoiceFixture {
 protected:
  std::vector<Override> extraOverrides() override {
    // The factory holds its own reference to the scripted recorder, so it does not depend on the
    // fixture's member. Each call wraps that same object in a new SharedRecorder, because the
    // caller takes sole ownership of what it gets.
    auto scripted = platform;
    return {
        voiceRecorderProvider.overrideWithValue(std::shared_ptr<VoiceRecorder>(std::make_shared<RecordVoiceRecorder>(
            [scripted] { return std::unique_ptr<voicecapture::Recorder>(new SharedRecorder(scripted)); })))};
  }

  // Hands the calls to the test's recorder, which outlives it.
  class SharedRecorder final : public voicecapture::Recorder {
   public:
    explicit SharedRecorder(std::shared_ptr<ScriptedPlatformRecorder> to) : to_(std::move(to)) {}
    bool hasInput() override { return to_->hasInput(); }
    QString start(const QString& path) override { return to_->start(path); }
    double takePeakDbfs() override { return to_->takePeakDbfs(); }
    void markEnd() override { to_->markEnd(); }
    bool caughtUp() override { return to_->caughtUp(); }
    QString stopCapture() override { return to_->stopCapture(); }
    QString finishFile() override { return to_->finishFile(); }
    void cancel() override { to_->cancel(); }
    bool isRecording() const override { return to_->isRecording(); }

   private:
    std::shared_ptr<ScriptedPlatformRecorder> to_;
  };

  // Tests change its fields before or during a recording; the wrappers forward to this one object,
  // so a change takes effect at once.
  std::shared_ptr<ScriptedPlatformRecorder> platform = std::make_shared<ScriptedPlatformRecorder>();
};

TEST_F(ScriptedVoiceRecordingTest, WithoutAnInputTheStartIsUnavailableAndNothingIsLeft) {
  platform->input = false;
  EXPECT_EQ(waitForTask(voice()->start(kVoiceChat, true)), VoiceStartOutcome(VoiceUnavailable{}));
  EXPECT_TRUE(std::holds_alternative<VoiceRecordingIdle>(recordingState()));
  EXPECT_TRUE(recordingsIn(temp).isEmpty());
}

TEST_F(ScriptedVoiceRecordingTest, AFileTheRecorderCouldNotCompleteIsDeletedAndNotSent) {
  FakeClock clock;
  const ScopedClockOverride useClock(clock);
  until([&] { return thread().loaded(); });
  const int before = int(thread().messages().size());
  ASSERT_EQ(waitForTask(voice()->start(kVoiceChat, true)), VoiceStartOutcome(VoiceStarted{}));
  clock.advance(3s);
  // Set after the start has succeeded, so the failure can only show while the recording is being
  // finished.
  platform->stopFailure = QStringLiteral("completing the file failed (-5)");
  const VoiceFinishOutcome finished = waitForTask(voice()->finish());
  ASSERT_TRUE(std::holds_alternative<VoiceNotSent>(finished));
  EXPECT_TRUE(recordingsIn(temp).isEmpty());
  // A message sent by mistake would need the event loop to appear, so it gets 300 ms before the
  // count is compared.
  processEventsUntil([] { return false; }, 300ms);
  EXPECT_EQ(int(thread().messages().size()), before);
}

// The input hands its sound over behind time: the stop waits for what was
// due until then, but an input that never catches up does not hold it.
TEST_F(ScriptedVoiceRecordingTest, TheStopWaitsForTheLastSoundButNotForever) {
  FakeClock clock;
  const ScopedClockOverride useClock(clock);
  struct Case {
    std::chrono::milliseconds lag;
    bool kept;
  };
  // Sound that is 150 ms late arrives within the wait and its tail is kept. Sound an hour late
  // does not, yet the recording is still sent, without its tail.
  for (const Case& c : {Case{150ms, true}, Case{1h, false}}) {
    SCOPED_TRACE(c.lag.count());
    platform->soundLag = c.lag;
    // Both cases share one scripted recorder, so the first answer must not be read as the second.
    platform->tailKept.reset();
    ASSERT_EQ(waitForTask(voice()->start(kVoiceChat, true)), VoiceStartOutcome(VoiceStarted{}));
    clock.advance(3s);
    EXPECT_TRUE(std::holds_alternative<VoiceSent>(waitForTask(voice()->finish())));
    // An empty tailKept equals neither true nor false, so this also fails if the tail was never
    // reported on.
    EXPECT_EQ(platform->tailKept, c.kept);
  }
}

}  // namespace
}  // namespace talvio::voicetest
