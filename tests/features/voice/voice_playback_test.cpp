#include "core/widgets/kit_widget.h"
#include "features/conversation/presentation/message_row.h"
#include "features/voice/application/voice_playback.h"
#include "features/voice/data/mpv_voice_player.h"
#include "features/voice/data/device_voice_audio_source.h"
#include "features/voice/domain/voice_audio_source.h"
#include "features/media/application/media_providers.h"
#include "features/media/domain/media_repository.h"
#include "features/media/domain/media_staging.h"
#include "features/media/presentation/mpv_video_playback.h"
#include "features/voice/voice_fixture.h"
#include "l10n/app_localizations.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <QTcpServer>
#include <QUrl>

namespace talvio::voicetest {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

class VoicePlaybackTest : public VoiceFixture {
 protected:
  void SetUp() override {
    VoiceFixture::SetUp();
    // A skipped base set-up has not built the container, so nothing more may be done here.
    if (IsSkipped()) return;
    // Kept in a member so that the longer limit of 15 seconds holds for the whole test and not
    // just for the set-up.
    waits_.emplace(15s);
  }

  // A voice message of `chatId` that plays from the file at `path`, as the
  // user's own recording does.
  Message voiceMessage(const QString& clientId, const QString& path, const QString& chatId = kVoiceChat) {
    // Ties the client id to the file. Without this the source would refuse the path, because a
    // file that a message merely names is not played.
    container->read(voiceAudioSourceProvider)->remember(clientId, path);
    Attachment attachment;
    attachment.id = QStringLiteral("media-") + clientId;
    attachment.url = QUrl::fromLocalFile(path).toString();
    attachment.fileName = QStringLiteral("voice.m4a");
    attachment.mimeType = QStringLiteral("audio/mp4");
    Message message;
    message.clientId = clientId;
    message.chatId = chatId;
    message.status = MessageStatus::sent;
    // The stored length is one second whatever the file's real length is. A seek that starts a
    // message counts from this value, one on the current message from the length the player
    // reports.
    message.content = VoiceContent{attachment, 1s, {}};
    return message;
  }

  std::shared_ptr<VoicePlayback> playback() { return container->read(voicePlaybackProvider.notifier()); }

  std::optional<LongerWaits> waits_;
  VoicePlaybackState state() { return container->read(voicePlaybackProvider); }
  QString tone(const QString& name, double seconds = 1.0) {
    return makeToneFile(QDir(temp.path()).filePath(name), seconds);
  }
};

TEST_F(VoicePlaybackTest, AGeneratedFilePlaysThroughToItsEndAndTheStateReturnsToIdle) {
  const Message message = voiceMessage(QStringLiteral("c1"), tone(QStringLiteral("one.m4a")));
  int failures = 0;
  std::vector<VoicePlaybackState> seen;
  // Records each change from before the toggle on, because the loading state can pass between two
  // polls.
  auto following = container->listen(voicePlaybackProvider, [&](const VoicePlaybackState& s) { seen.push_back(s); });
  // Success here means the request was accepted. Playing starts later, and a file that fails to
  // play is told through the callback.
  ASSERT_TRUE(waitForTask(playback()->toggle(message, [&] { ++failures; })).ok());
  EXPECT_EVENTUALLY(state().playing);
  EXPECT_EQ(state().messageId, QStringLiteral("c1"));
  // Nobody stops the message: the id is cleared when the tone has run out.
  EXPECT_EVENTUALLY(!state().messageId);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(state(), VoicePlaybackState{});
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(seen.front().loading) << "loading first, then playing";
  // A position above zero while playing shows that the sound moved on, not just that the flag was
  // set.
  EXPECT_TRUE(
      std::any_of(seen.begin(), seen.end(), [](const VoicePlaybackState& s) { return s.playing && s.position > 0us; }));
}

TEST_F(VoicePlaybackTest, AFileThatCannotBePlayedCallsTheFailureOnceAndGoesIdle) {
  const QString broken = QDir(temp.path()).filePath(QStringLiteral("broken.m4a"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The file exists and has content but is no audio, so an address is found and only the player
  // can fail on it.
  file.write(QByteArray(4096, 'x'));
  file.close();
  int failures = 0;
  ASSERT_TRUE(waitForTask(playback()->toggle(voiceMessage(QStringLiteral("c2"), broken), [&] { ++failures; })).ok());
  EXPECT_EVENTUALLY_EQ(failures, 1);
  EXPECT_EQ(state(), VoicePlaybackState{});
  // Not a voice message: not found, nothing changes.
  Message text = voiceMessage(QStringLiteral("c3"), broken);
  // The same file and a remembered client id as before; only the content differs, so the refusal
  // is about the kind of message.
  text.content = TextContent{QStringLiteral("hi")};
  const Result<void> refused = waitForTask(playback()->toggle(text, [] {}));
  ASSERT_TRUE(refused.err());
  EXPECT_TRUE(refused.err()->failure.is<AppFailureNotFound>());
}

TEST_F(VoicePlaybackTest, OneVoicePlaysAtATimeAndClosingItsChatStopsIt) {
  // Five seconds, so that neither tone runs out while the steps below are checked.
  const Message first = voiceMessage(QStringLiteral("a"), tone(QStringLiteral("a.m4a"), 5.0));
  const Message second = voiceMessage(QStringLiteral("b"), tone(QStringLiteral("b.m4a"), 5.0));
  ASSERT_TRUE(waitForTask(playback()->toggle(first, [] {})).ok());
  EXPECT_EVENTUALLY(state().playing);
  ASSERT_TRUE(waitForTask(playback()->toggle(second, [] {})).ok());
  // Read without waiting: by the time the toggle is done the second message has taken the place of
  // the first.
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

  // Another chat's id must leave the playback alone; only the chat the current message belongs to
  // ends it.
  playback()->stopIn(QStringLiteral("chat-design"));
  EXPECT_EQ(state().messageId, QStringLiteral("b"));
  playback()->stopIn(kVoiceChat);
  EXPECT_EQ(state(), VoicePlaybackState{});

  // Seeking a message that is not current starts it at that point of its stored length.
  ASSERT_TRUE(waitForTask(playback()->seek(first, 0.5, [] {})).ok());
  EXPECT_EQ(state().messageId, QStringLiteral("a"));
  // Half of the stored second is 500 ms, so the position starts there and not at zero.
  EXPECT_EVENTUALLY(state().playing && state().position >= 500ms);
}

TEST_F(VoicePlaybackTest, StartingARecordingPausesPlaybackAndTheMessageStaysCurrent) {
  // The recorder needs a sound input, which the test session's server provides.
  if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) GTEST_SKIP() << "needs the test session's sound server";
  const Message message = voiceMessage(QStringLiteral("r"), tone(QStringLiteral("r.m4a"), 5.0));
  ASSERT_TRUE(waitForTask(playback()->toggle(message, [] {})).ok());
  EXPECT_EVENTUALLY(state().playing);
  ASSERT_EQ(waitForTask(voice()->start(kVoiceChat, true)), VoiceStartOutcome(VoiceStarted{}));
  EXPECT_EVENTUALLY(!state().playing);
  // Paused, not stopped: the user can go on from the same message after recording.
  EXPECT_EQ(state().messageId, QStringLiteral("r"));
  // Ends the recording, so that it does not run on into the teardown.
  waitForTask(voice()->discard());
}

TEST_F(VoicePlaybackTest, TheOwnRecordingPlaysFromItsFileWhileItIsThere) {
  const QString recording = tone(QStringLiteral("mine.m4a"));
  auto source = container->read(voiceAudioSourceProvider);
  source->remember(QStringLiteral("mine"), recording);
  Attachment remote;
  // An id the backend does not know, so success can only come from the remembered file.
  remote.id = QStringLiteral("media-unknown");
  const Result<QUrl> local = waitForTask(source->uriFor(QStringLiteral("mine"), remote));
  ASSERT_TRUE(local.ok());
  EXPECT_EQ(local.ok()->value, QUrl::fromLocalFile(recording));
  // The source has to look for the file on each request. If it trusted what it remembered, it
  // would now return a path with nothing behind it.
  QFile::remove(recording);
  // Gone: the attachment's own address is asked for (unknown to the backend here).
  EXPECT_FALSE(waitForTask(source->uriFor(QStringLiteral("mine"), remote)).ok());
}

TEST_F(VoicePlaybackTest, OnlyFilesTheAppWroteAndAddressesStorageMayHaveArePlayed) {
  auto source = container->read(voiceAudioSourceProvider);
  // A file a message merely names is never played, on the device or not.
  QFile secret(QDir(temp.path()).filePath(QStringLiteral("secret.m4a")));
  // The file really exists and can be read, so the refusal below is not about a missing file.
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("x");
  secret.close();
  Attachment named;
  // The same file address is tried under two ids: with the local prefix it is refused as not
  // found, with the media prefix the backend is asked instead.
  named.id = QStringLiteral("local-c9");
  named.url = QUrl::fromLocalFile(secret.fileName()).toString();
  const Result<QUrl> onDevice = waitForTask(source->uriFor(QStringLiteral("c9"), named));
  ASSERT_TRUE(onDevice.err());
  EXPECT_TRUE(onDevice.err()->failure.is<AppFailureNotFound>());
  named.id = QStringLiteral("media-c9");
  const Result<QUrl> remote = waitForTask(source->uriFor(QStringLiteral("c9"), named));
  // Whether the backend knows the id does not matter. An error or a remote address will do, but
  // the named file must not come back.
  EXPECT_FALSE(remote.ok() && remote.ok()->value.isLocalFile());

  // A staged copy of the app's own is played from its file.
  auto staging = container->read(mediaStagingProvider);
  // Staging chooses the path and the test only writes there. The attachment then looks like the
  // refused one, except for where its file lies.
  const QString staged = waitForTask(staging->pathFor(QStringLiteral("c10"), QStringLiteral("voice.m4a")));
  QFile copy(staged);
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  copy.write("x");
  copy.close();
  Attachment mine;
  mine.id = QStringLiteral("local-c10");
  mine.url = QUrl::fromLocalFile(staged).toString();
  const Result<QUrl> own = waitForTask(source->uriFor(QStringLiteral("c10"), mine));
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(own.ok()->value, QUrl::fromLocalFile(staged));
  // Gives up the staged copy, which the test made and nothing else will release.
  waitForTask(staging->release(QStringLiteral("c10")));
}

// Answers each address the media repository would, as the test says.
class AddressRepository final : public MediaRepository {
 public:
  // The transfers give empty streams, as the audio source under test needs only an address and the
  // call to forget it.
  Stream<UploadProgress> upload(LocalFile, UploadPurpose, QList<double>) override { return {}; }
  Stream<DownloadProgress> download(Attachment, MediaVariant) override { return {}; }
  Stream<DownloadProgress> downloadToFile(Attachment, QString) override { return {}; }
  QCoro::Task<Result<QUrl>> resolveDownload(Attachment) override {
    const QUrl given = address;
    co_return Ok{given};
  }
  // Keeps the ids, so a test can see that forgetting reached the repository.
  void forgetUrls(const QSet<QString>& ids) override { forgotten += ids.values(); }
  QUrl address;
  QStringList forgotten;
};

TEST(VoiceAudioSourceTest, AnAddressOutsideTheStorageRuleIsRefused) {
  auto media = std::make_shared<AddressRepository>();
  DeviceVoiceAudioSource source(media, nullptr, StorageAddressRule{});
  Attachment remote;
  remote.id = QStringLiteral("media-1");
  // The repository answers each of these with success, so the refusal comes from the source's own
  // check: plain http, a local file, another scheme and user info are all turned down.
  for (const char* address : {"http://media.example.invalid/v.m4a", "file:///etc/passwd", "ftp://h/v.m4a",
                              "https://user:pw@h/v.m4a"}) {
    media->address = QUrl(QString::fromLatin1(address));
    EXPECT_TRUE(waitForTask(source.uriFor(QStringLiteral("c"), remote)).err()) << address;
  }
  media->address = QUrl(QStringLiteral("https://storage.example/v.m4a?sig=1"));
  // The address is only resolved here, not fetched, so no server has to stand behind it. A query
  // is allowed, since signed addresses carry one.
  EXPECT_TRUE(waitForTask(source.uriFor(QStringLiteral("c"), remote)).ok());
  source.forget(remote);
  // Forgetting is passed on by attachment id, so that the next request can get a new address.
  EXPECT_EQ(media->forgotten, QStringList{QStringLiteral("media-1")});
}

// Gives an address that cannot be played, then, once forgotten, the file.
class RenewingAudioSource final : public VoiceAudioSource {
 public:
  QCoro::Task<Result<QUrl>> uriFor(QString, Attachment) override {
    ++asked;
    // The file is given only after at least one forget, and only while renewed is set; otherwise
    // the dead address comes again.
    const QUrl given = forgets > 0 && renewed ? QUrl::fromLocalFile(file) : dead;
    co_return Ok{given};
  }
  // Remembers nothing, so in these tests voiceMessage does not make its file playable by itself.
  QString remember(const QString&, const QString& path) override { return path; }
  void forget(const Attachment&) override { ++forgets; }
  QUrl dead;
  QString file;
  bool renewed = true;
  int asked = 0;
  int forgets = 0;
};

class VoiceRenewalTest : public VoicePlaybackTest {
 protected:
  std::vector<Override> extraOverrides() override {
    return {voiceAudioSourceProvider.overrideWithValue(std::shared_ptr<VoiceAudioSource>(source))};
  }
  // Made with the fixture, before SetUp asks for the overrides, so the container and the test hold
  // the same object.
  std::shared_ptr<RenewingAudioSource> source = std::make_shared<RenewingAudioSource>();
};

TEST_F(VoiceRenewalTest, AnAddressThatFailsIsForgottenAndAskedForOnceMore) {
  // Nothing listens there: the player fails on it.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  // The port was free a moment ago and is read before closing, since a closed server no longer
  // reports one.
  source->dead = QUrl(QStringLiteral("http://127.0.0.1:%1/v.m4a").arg(closed.serverPort()));
  closed.close();
  source->file = tone(QStringLiteral("renewed.m4a"), 3.0);
  Message message = voiceMessage(QStringLiteral("c20"), source->file);
  Attachment stored;
  stored.id = QStringLiteral("media-20");
  stored.mimeType = QStringLiteral("audio/mp4");
  // Replaces the attachment that names the file, so the address can only come from the source.
  message.content = VoiceContent{stored, 3s, {}};
  int failures = 0;
  ASSERT_TRUE(waitForTask(playback()->toggle(message, [&] { ++failures; })).ok());
  EXPECT_EVENTUALLY(state().playing && state().position > 0us);
  EXPECT_EQ(source->forgets, 1);
  // The first request gives the dead address, the player fails on it, the source forgets it, and
  // the second request gives the file. The failure callback stays silent, because the retry
  // worked.
  EXPECT_EQ(source->asked, 2);
  EXPECT_EQ(failures, 0);
  playback()->stopIn(kVoiceChat);

  // Once only: a renewed address that fails too ends in the failure note.
  source->renewed = false;
  source->forgets = 0;
  ASSERT_TRUE(waitForTask(playback()->toggle(message, [&] { ++failures; })).ok());
  EXPECT_EVENTUALLY_EQ(failures, 1);
  // The one retry is counted for each start: this toggle forgets once more, then reports a single
  // failure and goes idle.
  EXPECT_EQ(source->forgets, 1);
  EXPECT_EQ(state(), VoicePlaybackState{});
}

TEST(VoicePlayerOptionsTest, VoiceMessagesPlayOnTheViewersGuardedEngine) {
  const MpvConfiguration voice = MpvVoicePlayer::configuration();
  for (const char* option : {"demuxer-lavf-o", "stream-lavf-o", "access-references", "ordered-chapters",
                             "sub-auto", "audio-file-auto", "cover-art-auto"}) {
    // Compared with the viewer's configuration instead of fixed values, so a change to one player
    // that leaves out the other fails here. Two options that are both unset would be equal too,
    // which is why a value is required of one below.
    EXPECT_EQ(voice.option(QString::fromLatin1(option)),
              viewerPlayerConfiguration(false).option(QString::fromLatin1(option)))
        << option;
  }
  EXPECT_TRUE(voice.option(QStringLiteral("stream-lavf-o"))->contains(QStringLiteral("protocol_whitelist")));
  // 2 MiB, as 2 * 1024 * 1024 bytes.
  EXPECT_EQ(voice.option(QStringLiteral("demuxer-max-bytes")), QStringLiteral("2097152"));
  EXPECT_EQ(voice.option(QStringLiteral("title")), QStringLiteral("Talvio"));
}

TEST_F(VoicePlaybackTest, TheRowOffersPlayAndPauseAsOneActionThatFollowsThePlayback) {
  // The row is built from the app's widgets, which need the kit set up first.
  ensureUiKit();
  MessageRowInputs inputs;
  inputs.message = voiceMessage(QStringLiteral("v"), tone(QStringLiteral("v.m4a"), 5.0));
  inputs.currentUserId = QStringLiteral("user-demo");
  inputs.container = container.get();
  // Owned by the test body, so the row is gone before TearDown takes down the container it points
  // to.
  std::unique_ptr<QWidget> row(buildMessageRow(inputs, AppLocalizations::english()));
  auto* node = dynamic_cast<KitWidget*>(row.get());
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->accessibleCustomActions().contains(QStringLiteral("Play voice message")));
  ASSERT_TRUE(node->runAccessibleCustomAction(QStringLiteral("Play voice message")));
  EXPECT_EVENTUALLY(state().playing && state().messageId == QStringLiteral("v"));
  // The label follows the playback state, so the actions are read anew after each change; the two
  // labels never stand side by side.
  EXPECT_TRUE(node->accessibleCustomActions().contains(QStringLiteral("Pause voice message")));
  EXPECT_FALSE(node->accessibleCustomActions().contains(QStringLiteral("Play voice message")));
  ASSERT_TRUE(node->runAccessibleCustomAction(QStringLiteral("Pause voice message")));
  EXPECT_EVENTUALLY(!state().playing);
  EXPECT_EQ(state().messageId, QStringLiteral("v"));
  // The message is still current but paused, so the row offers to play it again.
  EXPECT_TRUE(node->accessibleCustomActions().contains(QStringLiteral("Play voice message")));
}

}  // namespace
}  // namespace talvio::voicetest
