#include "core/widgets/kit_widget.h"
#include "features/messages/presentation/message_row.h"
#include "features/voice/application/voice_playback.h"
#include "features/voice/data/mpv_voice_player.h"
#include "features/voice/domain/voice_audio_source.h"
#include "features/voice/voice_fixture.h"
#include "l10n/app_localizations.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <QUrl>

namespace talvio::voicetest {
namespace {

using namespace std::chrono_literals;

class VoicePlaybackTest : public VoiceFixture {
 protected:
  void SetUp() override {
    VoiceFixture::SetUp();
    if (IsSkipped()) return;
    eventuallyTimeout() = 15s;
  }
  void TearDown() override {
    eventuallyTimeout() = 5s;
    VoiceFixture::TearDown();
  }

  // A voice message of `chatId` whose attachment is the local file at `path`.
  Message voiceMessage(const QString& clientId, const QString& path, const QString& chatId = kVoiceChat) {
    Attachment attachment;
    attachment.id = QStringLiteral("media-") + clientId;
    attachment.url = QUrl::fromLocalFile(path).toString();
    attachment.fileName = QStringLiteral("voice.m4a");
    attachment.mimeType = QStringLiteral("audio/mp4");
    Message message;
    message.clientId = clientId;
    message.chatId = chatId;
    message.status = MessageStatus::sent;
    message.content = VoiceContent{attachment, 1s, {}};
    return message;
  }

  std::shared_ptr<VoicePlayback> playback() { return container->read(voicePlaybackProvider.notifier()); }
  VoicePlaybackState state() { return container->read(voicePlaybackProvider); }
  QString tone(const QString& name, double seconds = 1.0) {
    return makeToneFile(QDir(temp.path()).filePath(name), seconds);
  }
};

TEST_F(VoicePlaybackTest, AGeneratedFilePlaysThroughToItsEndAndTheStateReturnsToIdle) {
  const Message message = voiceMessage(QStringLiteral("c1"), tone(QStringLiteral("one.m4a")));
  int failures = 0;
  std::vector<VoicePlaybackState> seen;
  auto following = container->listen(voicePlaybackProvider, [&](const VoicePlaybackState& s) { seen.push_back(s); });
  ASSERT_TRUE(waitForTask(playback()->toggle(message, [&] { ++failures; })).ok());
  EXPECT_EVENTUALLY(state().playing);
  EXPECT_EQ(state().messageId, QStringLiteral("c1"));
  EXPECT_EVENTUALLY(!state().messageId);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(state(), VoicePlaybackState{});
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(seen.front().loading) << "loading first, then playing";
  EXPECT_TRUE(
      std::any_of(seen.begin(), seen.end(), [](const VoicePlaybackState& s) { return s.playing && s.position > 0us; }));
}

TEST_F(VoicePlaybackTest, AFileThatCannotBePlayedCallsTheFailureOnceAndGoesIdle) {
  const QString broken = QDir(temp.path()).filePath(QStringLiteral("broken.m4a"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(4096, 'x'));
  file.close();
  int failures = 0;
  ASSERT_TRUE(waitForTask(playback()->toggle(voiceMessage(QStringLiteral("c2"), broken), [&] { ++failures; })).ok());
  EXPECT_EVENTUALLY_EQ(failures, 1);
  EXPECT_EQ(state(), VoicePlaybackState{});
  // Not a voice message: not found, nothing changes.
  Message text = voiceMessage(QStringLiteral("c3"), broken);
  text.content = TextContent{QStringLiteral("hi")};
  const Result<void> refused = waitForTask(playback()->toggle(text, [] {}));
  ASSERT_TRUE(refused.err());
  EXPECT_TRUE(refused.err()->failure.is<AppFailureNotFound>());
}

TEST_F(VoicePlaybackTest, OneVoicePlaysAtATimeAndClosingItsChatStopsIt) {
  const Message first = voiceMessage(QStringLiteral("a"), tone(QStringLiteral("a.m4a"), 5.0));
  const Message second = voiceMessage(QStringLiteral("b"), tone(QStringLiteral("b.m4a"), 5.0));
  ASSERT_TRUE(waitForTask(playback()->toggle(first, [] {})).ok());
  EXPECT_EVENTUALLY(state().playing);
  ASSERT_TRUE(waitForTask(playback()->toggle(second, [] {})).ok());
  EXPECT_EQ(state().messageId, QStringLiteral("b"));
  EXPECT_EVENTUALLY(state().playing && state().position > 0us);
  // A second toggle pauses the current one; it stays current.
  ASSERT_TRUE(waitForTask(playback()->toggle(second, [] {})).ok());
  EXPECT_EVENTUALLY(!state().playing);
  EXPECT_EQ(state().messageId, QStringLiteral("b"));
  // A seek on the paused message moves it at once.
  ASSERT_TRUE(waitForTask(playback()->seek(second, 1.7, [] {})).ok());
  EXPECT_EQ(state().position, state().duration) << "the fraction is clamped to 1 of the length the engine reported";
  EXPECT_EQ(state().duration, 5s);

  playback()->stopIn(QStringLiteral("chat-design"));
  EXPECT_EQ(state().messageId, QStringLiteral("b"));
  playback()->stopIn(kVoiceChat);
  EXPECT_EQ(state(), VoicePlaybackState{});

  // Seeking a message that is not current starts it at that point of its stored length.
  ASSERT_TRUE(waitForTask(playback()->seek(first, 0.5, [] {})).ok());
  EXPECT_EQ(state().messageId, QStringLiteral("a"));
  EXPECT_EVENTUALLY(state().playing && state().position >= 500ms);
}

TEST_F(VoicePlaybackTest, StartingARecordingPausesPlaybackAndTheMessageStaysCurrent) {
  if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) GTEST_SKIP() << "needs the test session's sound server";
  const Message message = voiceMessage(QStringLiteral("r"), tone(QStringLiteral("r.m4a"), 5.0));
  ASSERT_TRUE(waitForTask(playback()->toggle(message, [] {})).ok());
  EXPECT_EVENTUALLY(state().playing);
  ASSERT_EQ(waitForTask(voice()->start(kVoiceChat, true)), VoiceStartOutcome(VoiceStarted{}));
  EXPECT_EVENTUALLY(!state().playing);
  EXPECT_EQ(state().messageId, QStringLiteral("r"));
  waitForTask(voice()->discard());
}

TEST_F(VoicePlaybackTest, TheOwnRecordingPlaysFromItsFileWhileItIsThere) {
  const QString recording = tone(QStringLiteral("mine.m4a"));
  auto source = container->read(voiceAudioSourceProvider);
  source->remember(QStringLiteral("mine"), recording);
  Attachment remote;
  remote.id = QStringLiteral("media-unknown");
  const Result<QUrl> local = waitForTask(source->uriFor(QStringLiteral("mine"), remote));
  ASSERT_TRUE(local.ok());
  EXPECT_EQ(local.ok()->value, QUrl::fromLocalFile(recording));
  QFile::remove(recording);
  // Gone: the attachment's own address is asked for (unknown to the backend here).
  EXPECT_FALSE(waitForTask(source->uriFor(QStringLiteral("mine"), remote)).ok());
}

TEST_F(VoicePlaybackTest, TheRowOffersPlayAndPauseAsOneActionThatFollowsThePlayback) {
  ensureUiKit();
  MessageRowInputs inputs;
  inputs.message = voiceMessage(QStringLiteral("v"), tone(QStringLiteral("v.m4a"), 5.0));
  inputs.currentUserId = QStringLiteral("user-demo");
  inputs.container = container.get();
  std::unique_ptr<QWidget> row(buildMessageRow(inputs, AppLocalizations::english()));
  auto* node = dynamic_cast<KitWidget*>(row.get());
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->accessibleCustomActions().contains(QStringLiteral("Play voice message")));
  ASSERT_TRUE(node->runAccessibleCustomAction(QStringLiteral("Play voice message")));
  EXPECT_EVENTUALLY(state().playing && state().messageId == QStringLiteral("v"));
  EXPECT_TRUE(node->accessibleCustomActions().contains(QStringLiteral("Pause voice message")));
  EXPECT_FALSE(node->accessibleCustomActions().contains(QStringLiteral("Play voice message")));
  ASSERT_TRUE(node->runAccessibleCustomAction(QStringLiteral("Pause voice message")));
  EXPECT_EVENTUALLY(!state().playing);
  EXPECT_EQ(state().messageId, QStringLiteral("v"));
  EXPECT_TRUE(node->accessibleCustomActions().contains(QStringLiteral("Play voice message")));
}

}  // namespace
}  // namespace talvio::voicetest
