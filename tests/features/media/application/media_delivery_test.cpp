/*
 * Sends media through the real outbox and uploader to a development server, then checks what the
 * other member receives. A test stages files and queues messages, waits for its own row to reach a
 * final state, and reads the same message by server id from Anna's client. Scripted delays, errors
 * and stalls at storage cover restarts, retries and cancelling, and the counts of storage requests
 * and accepted messages show that nothing went twice. The last fixture swaps in the app's own
 * image and video tools.
 */
#include "features/media/data/built_in_image_compressor.h"
#include "features/media/data/mpv_guard.h"
#include "features/media/data/mpv_video_poster_maker.h"
#include "features/media/data/mpv_video_probe.h"
#include "features/media/domain/local_attachment.h"
#include "features/media/generated_media.h"
#include "features/media/media_backend.h"
#include "features/media/presentation/mpv_video_playback.h"
#include "core/utils/media/media_engine.h"

#include <chrono>

#include <sys/time.h>

namespace talvio::mediatest {
namespace TALVIO_FILE_LOCAL {

// Media sent from the app through the outbox, the uploader and the dev
// backend's storage server, and read by the other member on a client of
// their own.
class MediaDeliveryTest : public MediaBackendTest {
 protected:
  // Tests read through Anna's client as well as their own, so she is signed in once the base
  // fixture is up.
  void SetUp() override {
    MediaBackendTest::SetUp();
    signInAnna();
  }

  // Waits up to 30 seconds for the row to become sent and returns the last state it saw. After a
  // timeout that may be a queued or failed row, so callers check the status and not just that a
  // row came back.
  std::optional<Message> sentRow(const QString& clientId) {
    std::optional<Message> stored;
    processEventsUntil(
        [&] {
          stored = row(clientId);
          return stored && stored->status == MessageStatus::sent;
        },
        std::chrono::seconds(30));
    return stored;
  }

  // Anna's copy of the message that has this server id.
  std::optional<Message> annaSees(const QString& serverId) {
    // Looks once, without waiting. Callers therefore wait for their own row to be sent first,
    // which is also when they have the server id to look for.
    for (const Message& m : annaThread()) {
      if (m.id == serverId) return m;
    }
    return std::nullopt;
  }

  // Works only while the attachment is still on this device, because the local path is
  // dereferenced without a check. Read it before the upload replaces the local attachment with the
  // server's.
  QByteArray stagedBytes(const Attachment& local) {
    QFile file(*AttachmentOnDevice::localPath(local));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }
};

TEST_F(MediaDeliveryTest, APhotoAVideoAndAFileReachTheOtherMember) {
  MediaSender sending = makeSender();
  const LocalFile photo = pickedFile(QStringLiteral("beach.jpg"), jpegOf(300, 200), QStringLiteral("image/jpeg"));
  const LocalFile clip = pickedFile(QStringLiteral("clip.mp4"), QByteArray(50'000, 'v'), QStringLiteral("video/mp4"));
  const LocalFile doc = pickedFile(QStringLiteral("plan.pdf"), QByteArray(20'000, 'p'), QStringLiteral("application/pdf"));
  // Three files passed to `send` become three separate messages, and the report lists their client
  // ids in the order of the files. The caption is expected on the first one.
  const MediaSendReport report = wait(sending.send(kChat, {photo, clip, doc}, false, std::nullopt, QStringLiteral("hi")));
  ASSERT_EQ(report.sentCount, 3);
  const std::optional<Message> queued = storedRow(report.clientIds[0]);
  ASSERT_TRUE(queued);
  const MessageContent stagedPhoto = queued->content;
  // The staged copy is compared instead of the picked file because it is what gets uploaded. It
  // has to be read now, since its folder is deleted once the server has confirmed the message.
  const QByteArray photoBytes = stagedBytes(stagedPhoto.attachments().front());

  struct Expected {
    QString clientId;
    QString kind;
  };
  for (const Expected& e : {Expected{report.clientIds[0], QStringLiteral("image")},
                            Expected{report.clientIds[1], QStringLiteral("video")},
                            Expected{report.clientIds[2], QStringLiteral("file")}}) {
    SCOPED_TRACE(e.kind.toStdString());
    const std::optional<Message> sent = sentRow(e.clientId);
    ASSERT_TRUE(sent && sent->status == MessageStatus::sent) << (sent ? sent->content.toString().toStdString() : "");
    // The sent row must refer to the server's attachment. A local one left in it would point into
    // the staging folder that is about to go.
    EXPECT_FALSE(MessageContentAttachment::hasLocalAttachment(sent->content));
    EXPECT_EQ(sent->content.tag(), e.kind);
    ASSERT_TRUE(sent->id);
    const std::optional<Message> there = annaSees(*sent->id);
    ASSERT_TRUE(there);
    EXPECT_EQ(there->content.tag(), e.kind);
    // Both members must refer to the same attachment id, so the sender's row was updated with what
    // the server stored.
    EXPECT_EQ(there->content.attachments().front().id, sent->content.attachments().front().id);
    // Released once the server confirmed it.
    EXPECT_EVENTUALLY(!QDir(cacheDir.filePath(QStringLiteral("outbox-media/") + e.clientId)).exists());
  }
  const std::optional<Message> photoSent = row(report.clientIds[0]);
  ASSERT_TRUE(photoSent && photoSent->id);
  const Message photoThere = *annaSees(*photoSent->id);
  EXPECT_EQ(photoThere.content.as<ImageContent>()->caption, QStringLiteral("hi"));
  EXPECT_EQ(annaDownload(photoThere.content.attachments().front()), photoBytes);
  // The video's thumbnail is its poster.
  const std::optional<Message> clipSent = row(report.clientIds[1]);
  ASSERT_TRUE(clipSent && clipSent->id);
  const Message clipThere = *annaSees(*clipSent->id);
  EXPECT_EQ(annaDownload(clipThere.content.attachments().front(), MediaVariant::thumbnail), posters->poster);
  // The default variant is the video itself, all 50,000 bytes, while the thumbnail checked above
  // is a separate, smaller request to storage.
  EXPECT_EQ(annaDownload(clipThere.content.attachments().front())->size(), 50'000);
  // Counts what the server accepted: three files, three messages, no repeats.
  EXPECT_EQ(sentIds().size(), 3u);
}

TEST_F(MediaDeliveryTest, AReceivedVideoStreamsFromItsSignedAddressAndSeeks) {
  using std::chrono::milliseconds;
  // Sends mpv's sound to its null output, so playback works on a machine without an audio device.
  ScopedMpvOptionOverrides quiet(std::map<QString, QString>{{QStringLiteral("ao"), QStringLiteral("null")}});
  // An MP4 as ffmpeg writes it, its index after the frames: a player reads the
  // end first and then seeks back, so storage must serve byte ranges.
  const QString path = makeTestVideo(picked.filePath(QStringLiteral("source.mp4")), QStringLiteral("160x120"), 4);
  // The generated video is read and passed on as a picked file, so it takes the same route as
  // other media. Its 4 seconds leave room to play on after the later seek to 3.2 s.
  QFile source(path);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const LocalFile clip = pickedFile(QStringLiteral("clip.mp4"), source.readAll(), QStringLiteral("video/mp4"));
  MediaSender sending = makeSender();
  const MediaSendReport report = wait(sending.send(kChat, {clip}, false, std::nullopt, QString()));
  ASSERT_EQ(report.sentCount, 1);
  const std::optional<Message> sent = sentRow(report.clientIds[0]);
  ASSERT_TRUE(sent && sent->id);
  const std::optional<Message> there = annaSees(*sent->id);
  ASSERT_TRUE(there);
  // The address is resolved by Anna's client, so the playback below uses what the receiver gets
  // and not the sender's local copy.
  const Result<QUrl> address = wait(annaMedia->resolveDownload(there->content.attachments().front()));
  ASSERT_TRUE(address.ok());

  MpvVideoPlayback playback;
  ASSERT_TRUE(wait(playback.openUrl(address.ok()->value)));
  milliseconds position{0};
  // The subscription is kept in a variable so that listening lasts for the rest of the test. The
  // callback writes to `position`, which is declared earlier and so outlives it.
  Subscription positions = playback.position().listen([&](const milliseconds& p) { position = p; });
  playback.play();
  EXPECT_EVENTUALLY(position > milliseconds(500));
  playback.seek(milliseconds(3200));
  // The seek goes to 3200 ms but the wait is for more than 3300 ms. Landing on the target is not
  // enough; playback has to carry on from there.
  EXPECT_EVENTUALLY(position > milliseconds(3300));
  playback.dispose();
}

TEST_F(MediaDeliveryTest, AnAlbumReachesTheOtherMemberAsOneMessage) {
  MediaSender sending = makeSender();
  QList<std::pair<int, LocalFile>> items;
  for (int i = 0; i < 3; ++i) {
    // Widths of 60, 61 and 62 give three different pictures, so a mixed-up order can show.
    items.append({i, pickedFile(QStringLiteral("p%1.jpg").arg(i), jpegOf(60 + i, 40), QStringLiteral("image/jpeg"))});
  }
  const MediaSendReport report = wait(sending.sendAlbum(kChat, items, QStringLiteral("album"), std::nullopt));
  // The report counts messages and not pictures, so an album of three gives 1.
  ASSERT_EQ(report.sentCount, 1);
  const std::optional<Message> sent = sentRow(report.clientIds[0]);
  ASSERT_TRUE(sent && sent->status == MessageStatus::sent);
  const std::optional<Message> there = annaSees(*sent->id);
  ASSERT_TRUE(there);
  const auto* album = there->content.as<AlbumContent>();
  ASSERT_TRUE(album);
  EXPECT_EQ(album->items.size(), 3);
  EXPECT_EQ(album->caption, QStringLiteral("album"));
  // One row per picture in the chat's shared media, album order kept.
  const auto page = wait(api->sharedMessages(kChat, SharedKind::media, std::nullopt));
  ASSERT_TRUE(page.ok());
  // The one album message is spread over three rows here, and the first row must hold the album's
  // first picture.
  ASSERT_EQ(page.ok()->value.size(), 3);
  EXPECT_EQ(page.ok()->value[0].content.attachments().front().id, album->items[0].id);
}

TEST_F(MediaDeliveryTest, ARestartInTheMiddleOfAnUploadResumesAndSendsOnce) {
  MediaSender sending = makeSender();
  QList<std::pair<int, LocalFile>> items;
  for (int i = 0; i < 3; ++i) {
    // The height changes with the index, 50 to 52, so the three uploads have different contents.
    items.append({i, pickedFile(QStringLiteral("r%1.jpg").arg(i), jpegOf(50, 50 + i), QStringLiteral("image/jpeg"))});
  }
  // The second item's bytes wait at storage: the app goes away meanwhile.
  scriptStorage({{"method", "PUT"}, {"delayMs", 0}});
  // Scripted answers are used in order: the first PUT passes without delay and the second is held
  // for 10 seconds, which leaves time to restart in the middle of it.
  scriptStorage({{"method", "PUT"}, {"delayMs", 10000}});
  const MediaSendReport report = wait(sending.sendAlbum(kChat, items, std::nullopt, std::nullopt));
  const QString clientId = report.clientIds.front();
  // Two conditions fix the moment of the restart. The second PUT must have reached storage, and
  // the stored row must have just two local attachments left, which shows that the first item's
  // result was saved. Restarting earlier would not test resuming.
  ASSERT_EVENTUALLY(storageRequests(QStringLiteral("PUT")) >= 2);
  ASSERT_EVENTUALLY(row(clientId) && MessageContentAttachment::localAttachments(row(clientId)->content).size() == 2);
  restartApp();

  // The client id survives the restart because the row is stored. Waiting on it follows the same
  // message and not a new one.
  const std::optional<Message> sent = sentRow(clientId);
  ASSERT_TRUE(sent && sent->status == MessageStatus::sent);
  EXPECT_EQ(sent->content.attachments().size(), 3);
  // The first item was kept from before the restart: three items, at most
  // four uploads (the interrupted one again), one message.
  EXPECT_LE(storageRequests(QStringLiteral("PUT")), 4);
  int times = 0;
  // Counts by client id, so a message that was accepted twice under different server ids would
  // show up as 2.
  for (const auto& entry : sentIds()) times += entry["clientMessageId"] == clientId.toStdString() ? 1 : 0;
  EXPECT_EQ(times, 1);
}

// Storage that stops taking bytes: each attempt ends after a short pause.
class StalledStorageDeliveryTest : public MediaDeliveryTest {
 protected:
  // The constructor runs before SetUp, so these limits are in place when the fixture is built. At
  // 1,000,000 bytes per second the 40,000-byte file of the test is worth only 0.04 s, so an
  // attempt ends after a second or two.
  StalledStorageDeliveryTest() {
    uploadStorage.timeouts.connect = std::chrono::seconds(2);
    uploadStorage.timeouts.send = std::chrono::seconds(1);
    uploadStorage.timeouts.receive = std::chrono::seconds(1);
    uploadStorage.timeouts.slowestBytesPerSecond = 1'000'000;
  }
  // Replaces the stall set by the test with an empty setting before the base fixture is taken
  // down, so that it does not stay on the server.
  void TearDown() override {
    server().control("POST", "/control/storage/stall", nlohmann::json::object());
    MediaDeliveryTest::TearDown();
  }
};

TEST_F(StalledStorageDeliveryTest, AStuckFileKeepsItsMediaIdThenGivesWayToTheChatsText) {
  // With `afterBytes` at 0 the upload stalls before any of the file is taken, so no attempt can
  // get further than the one before.
  server().control("POST", "/control/storage/stall", {{"method", "PUT"}, {"afterBytes", 0}});
  // Clears the request log, so the count of media registrations below covers this test alone.
  server().control("POST", "/control/requests/clear");
  MediaSender sending = makeSender();
  const LocalFile doc = pickedFile(QStringLiteral("plan.pdf"), QByteArray(40'000, 'p'), QStringLiteral("application/pdf"));
  const MediaSendReport report = wait(sending.send(kChat, {doc}, false, std::nullopt, std::nullopt));
  ASSERT_EQ(report.sentCount, 1);
  const QString fileId = report.clientIds.front();
  // The text is queued behind the file in the same chat. It can go only when the file has been
  // sent or given up.
  repository->send(text(QStringLiteral("c0ffee00-0000-4000-8000-000000000054"), QStringLiteral("after the file")));

  // Tried again after pauses, each time to the same media id, then given up:
  // the file is "not sent" (it can be sent again) and the text goes.
  std::optional<Message> failed;
  processEventsUntil(
      [&] {
        failed = row(fileId);
        return failed && failed->status == MessageStatus::failed;
      },
      std::chrono::seconds(60));
  ASSERT_TRUE(failed && failed->status == MessageStatus::failed);
  EXPECT_GE(storageRequests(QStringLiteral("PUT")), OutboxSender::maxUploadStalls);
  // One registration against several PUTs shows that the retries reuse the media id. Registering
  // for each attempt would leave unused entries on the server.
  EXPECT_EQ(server().requests(QStringLiteral("POST"), QStringLiteral("/api/v1/mobile/media")).size(), 1u);
  const std::optional<Message> textRow = sentRow(QStringLiteral("c0ffee00-0000-4000-8000-000000000054"));
  ASSERT_TRUE(textRow);
  EXPECT_EQ(textRow->status, MessageStatus::sent);
  // Its staged copy stays for sending again.
  EXPECT_TRUE(AttachmentOnDevice::localFile(failed->content.attachments().front()).has_value());
  EXPECT_TRUE(QFileInfo::exists(AttachmentOnDevice::localFile(failed->content.attachments().front())->path));
}

TEST_F(MediaDeliveryTest, APhotoAlreadyOnTheServerGoesAsItIsWithoutAnUpload) {
  MediaSender sending = makeSender();
  const LocalFile photo = pickedFile(QStringLiteral("once.jpg"), jpegOf(120, 80), QStringLiteral("image/jpeg"));
  const MediaSendReport report = wait(sending.send(kChat, {photo}, false, std::nullopt, std::nullopt));
  ASSERT_EQ(report.sentCount, 1);
  const std::optional<Message> first = sentRow(report.clientIds.front());
  ASSERT_TRUE(first && first->id);
  // Taken from the sent row, so this is the server's attachment with its id and has no local path.
  const Attachment onServer = first->content.attachments().front();
  // Remembered before the second send, because the comparison below is with this number and not
  // with zero.
  const int puts = storageRequests(QStringLiteral("PUT"));

  // Nothing of it is on this device only: the uploader has nothing to do and
  // the outbox sends it as it is.
  const QString again = QStringLiteral("c0ffee00-0000-4000-8000-000000000056");
  // Goes straight to the repository. The media sender would stage a file again, and the point is a
  // message whose attachment needs no upload. The new client id makes it a second message instead
  // of a repeat of the first.
  repository->send(OutgoingMessage{kChat, again, ImageContent{onServer, QStringLiteral("again")}, std::nullopt, {}});
  const std::optional<Message> second = sentRow(again);
  ASSERT_TRUE(second && second->id);
  EXPECT_EQ(second->content.attachments().front().id, onServer.id);
  EXPECT_EQ(storageRequests(QStringLiteral("PUT")), puts);
  const std::optional<Message> there = annaSees(*second->id);
  ASSERT_TRUE(there);
  EXPECT_EQ(there->content.attachments().front().id, onServer.id);
}

TEST_F(MediaDeliveryTest, AStartDeletesStagedFilesOfMessagesThatAreGoneAndKeepsAFailedOnes) {
  // A failed message keeps its staged copy for a retry.
  scriptStorage({{"method", "PUT"}, {"status", 400}, {"times", 1}});
  MediaSender sending = makeSender();
  const LocalFile doc = pickedFile(QStringLiteral("plan.pdf"), QByteArray(2'000, 'p'), QStringLiteral("application/pdf"));
  const MediaSendReport report = wait(sending.send(kChat, {doc}, false, std::nullopt, std::nullopt));
  const QString failedId = report.clientIds.front();
  std::optional<Message> failed;
  // One scripted 400 is enough to make the message fail. Waiting for the final status matters,
  // since the restart must find a failed message and not one that is still queued.
  processEventsUntil(
      [&] {
        failed = row(failedId);
        return failed && failed->status == MessageStatus::failed;
      },
      std::chrono::seconds(20));
  ASSERT_TRUE(failed && failed->status == MessageStatus::failed);
  // And a folder whose message is gone (a crash between two steps).
  const QDir base(staging->baseFolder());
  ASSERT_TRUE(base.mkpath(QStringLiteral("gone-message")));
  for (const QString& folder : {QStringLiteral("gone-message"), failedId}) {
    // Both folders are given the same age of one hour, so the failed message's folder cannot
    // survive just by being newer. The times are set last because creating something inside a
    // folder would renew them.
    const qint64 when = QDateTime::currentSecsSinceEpoch() - 3600;
    struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(base.filePath(folder)).constData(), times), 0);
  }
  restartApp();
  // The wait for the orphan to disappear comes first. It shows that the cleanup has run, without
  // which finding the other folder still there would prove nothing.
  EXPECT_EVENTUALLY(!base.exists(QStringLiteral("gone-message")));
  EXPECT_TRUE(base.exists(failedId));
  EXPECT_TRUE(QFileInfo::exists(*AttachmentOnDevice::localPath(failed->content.attachments().front())));
}

TEST_F(MediaDeliveryTest, CancelRacingCompletionEitherRemovesTheMessageOrLetsItThroughButNeverBoth) {
  MediaSender sending = makeSender();
  // The four rounds cover each pairing of two choices. Rounds 0 and 1 cancel at once and rounds 2
  // and 3 wait until progress shows; rounds 1 and 3 also script a 300 ms delay for the PUT. The
  // outcome of a round is left open, and only its consistency is checked.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const LocalFile photo =
        pickedFile(QStringLiteral("race%1.jpg").arg(round), jpegOf(80, 80 + round), QStringLiteral("image/jpeg"));
    if (round % 2 == 1) scriptStorage({{"method", "PUT"}, {"delayMs", 300}});
    const MediaSendReport report = wait(sending.send(kChat, {photo}, false, std::nullopt));
    const QString clientId = report.clientIds.front();
    // Cancel as soon as the upload shows, or right away.
    if (round >= 2) processEventsUntil([&] { return uploader->progressOf(clientId).has_value(); });
    const Result<void> cancelled = wait(uploader->cancel(clientId));
    // Waits for the outbox to empty before counting, so a message that was still on its way when
    // the cancel returned is included.
    processEventsUntil([&] { return outboxHead().isEmpty(); }, std::chrono::seconds(20));
    int times = 0;
    for (const auto& entry : sentIds()) times += entry["clientMessageId"] == clientId.toStdString() ? 1 : 0;
    const std::optional<Message> left = row(clientId);
    // The result of the cancel decides which world must hold. Success means that the server has no
    // such message and the row is gone. Otherwise the cancel reports "not found", the row ends as
    // sent, and the server has it exactly once.
    if (cancelled.ok()) {
      EXPECT_EQ(times, 0);
      EXPECT_FALSE(left);
    } else {
      EXPECT_EQ(cancelled.err()->failure, AppFailure::notFound());
      ASSERT_EVENTUALLY(row(clientId) && row(clientId)->status == MessageStatus::sent);
      EXPECT_EQ(times, 1);
    }
  }
}

// The app's own compressor, probe and poster maker in place of the fixed ones.
class AppMediaToolsDeliveryTest : public MediaDeliveryTest {
 protected:
  // The poster maker is replaced before the base SetUp runs, so the fixture is built with the real
  // one. The guard is reset first, so state from an earlier test does not affect the mpv tools
  // used here.
  void SetUp() override {
    MpvGuard::resetForTesting();
    posterMaker = std::make_shared<MpvVideoPosterMaker>();
    MediaDeliveryTest::SetUp();
  }

  // Shares the fixture's repository and staging, so messages sent this way take the same outbox
  // and can be read with the same helpers. Only the compressor and the probe differ.
  MediaSender appSender() {
    MediaSender::Inputs inputs;
    inputs.messages = repository;
    inputs.staging = staging;
    inputs.compressor = std::make_shared<BuiltInImageCompressor>();
    inputs.probe = std::make_shared<MpvVideoProbe>();
    inputs.temporaryDirectory = picked.path();
    return MediaSender(std::move(inputs));
  }
};

TEST_F(AppMediaToolsDeliveryTest, APhotoAndAVideoArriveWithTheirSizesAndAnUnreadableVideoAsAFile) {
  MediaSender sending = appSender();
  const LocalFile photo = pickedFile(QStringLiteral("beach.jpg"), jpegOf(300, 200), QStringLiteral("image/jpeg"));
  LocalFile clip;
  // The clip has to be a decodable video, so it is generated on disk and its fields are filled in
  // by hand. The size is read from the finished file because the encoder determines it.
  clip.path = makeTestVideo(picked.filePath(QStringLiteral("clip.mp4")), QStringLiteral("160x120"), 1.0);
  clip.fileName = QStringLiteral("clip.mp4");
  clip.mimeType = QStringLiteral("video/mp4");
  clip.sizeBytes = QFileInfo(clip.path).size();
  // The type says MP4 but the bytes are 4,000 times the letter x. The probe cannot read that, and
  // the expected result is a plain file message instead of a failed send.
  const LocalFile broken =
      pickedFile(QStringLiteral("broken.mp4"), QByteArray(4'000, 'x'), QStringLiteral("video/mp4"));
  const MediaSendReport report = wait(sending.send(kChat, {photo, clip, broken}, false, std::nullopt));
  ASSERT_EQ(report.sentCount, 3);

  QList<Attachment> there;
  QStringList kinds;
  // Follows the order of the report, so index 0 is the photo, 1 the clip and 2 the broken file in
  // the checks below.
  for (const QString& clientId : report.clientIds) {
    const std::optional<Message> sent = sentRow(clientId);
    ASSERT_TRUE(sent && sent->status == MessageStatus::sent && sent->id);
    const std::optional<Message> theirs = annaSees(*sent->id);
    ASSERT_TRUE(theirs);
    kinds << theirs->content.tag();
    there << theirs->content.attachments().front();
  }
  EXPECT_EQ(kinds, (QStringList{QStringLiteral("image"), QStringLiteral("video"), QStringLiteral("file")}));
  EXPECT_EQ(there[0].width, 300);
  EXPECT_EQ(there[0].height, 200);
  EXPECT_EQ(there[1].width, 160);
  EXPECT_EQ(there[1].height, 120);
  ASSERT_TRUE(there[1].duration);
  // The length may be off by 150 ms either way, since encoded frames and container times need not
  // add up to exactly one second.
  EXPECT_NEAR(std::chrono::duration_cast<std::chrono::milliseconds>(*there[1].duration).count(), 1000, 150);
  // The poster is a picture of the video's proportions.
  const std::optional<QByteArray> poster = annaDownload(there[1], MediaVariant::thumbnail);
  ASSERT_TRUE(poster);
  const QImage posterImage = QImage::fromData(*poster);
  ASSERT_FALSE(posterImage.isNull());
  // Compares proportions by cross-multiplying, which avoids division and accepts any scale:
  // 160x120 gives 19,200 on both sides, and 320x240 gives 38,400.
  EXPECT_EQ(posterImage.width() * 120, posterImage.height() * 160);
  // The unreadable video arrives with its original length, so nothing tried to convert it.
  EXPECT_EQ(annaDownload(there[2])->size(), 4'000);
}

}  // namespace
}  // namespace talvio::mediatest
