/*
 * Stages small JPEGs, stores messages in the database and outbox, and runs the uploader on them
 * one pass at a time against the dev storage server. A pass ends in one `UploadStep`: skipped,
 * deferred, refused, cancelled or ready, and the tests compare that step with the stored row, the
 * outbox entry and the number of PUT requests. Finished album items are written back during a
 * pass, so a later pass has to start from the stored entry. The fixture's `SetUp` starts the
 * sender, and the uploader tests dispose it first so that their own calls drive the uploads.
 */
#include "features/media/domain/local_attachment.h"
#include "features/media/media_backend.h"
#include "support/log_capture.h"

namespace talvio::mediatest {
namespace TALVIO_FILE_LOCAL {

// Drives the uploader directly (the outbox stays idle while the test holds the
// connection off), with messages stored as the repository stores them.
class OutboxAttachmentUploaderTest : public MediaBackendTest {
 protected:
  // A staged photo of the message as an album item (index) or alone.
  Attachment staged(const QString& clientId, std::optional<int> index, int side = 24) {
    // Picked files share one folder and are written by name, so the index prefix keeps album items
    // from overwriting each other. Single photos all reuse "p.jpg", which works because each one
    // is copied into staging before the next is picked.
    const QString name = index ? QString::number(*index) + QStringLiteral("_p.jpg") : QStringLiteral("p.jpg");
    const LocalFile file = pickedFile(name, jpegOf(side, side), QStringLiteral("image/jpeg"));
    const Result<LocalFile> copied = wait(staging->copyIn(clientId, file));
    EXPECT_TRUE(copied.ok());
    return localAttachment(clientId, copied.ok()->value, index);
  }

  // Stores the message as sending with its outbox entry, as a send does.
  OutgoingMessage store(const QString& clientId, MessageContent content) {
    // The row and the outbox entry start with equal content under one client id, so a test can
    // later check that the uploader changed both.
    OutgoingMessage message{kChat, clientId, content, std::nullopt, {}};
    Message row;
    row.clientId = clientId;
    row.chatId = kChat;
    row.senderId = kMe;
    row.sentAt = QDateTime::currentDateTimeUtc();
    row.status = MessageStatus::sending;
    row.content = content;
    wait(db->messagesDao().upsertMessages({row}));
    wait(db->outboxDao().enqueue(message, QDateTime::currentDateTimeUtc()));
    return message;
  }

  OutgoingMessage album(const QString& clientId, int count) {
    QList<Attachment> items;
    // The side grows with the index (20, 21, 22 pixels and so on), so the pictures of one album
    // differ.
    for (int i = 0; i < count; ++i) items.append(staged(clientId, i, 20 + i));
    return store(clientId, AlbumContent{items, std::nullopt});
  }

  UploadStep upload(const OutgoingMessage& message) { return wait(uploader->upload(message)); }
};

// Fixes the order of the checks: whether there is anything to upload, then whether the file
// exists, then whether there is a connection.
TEST_F(OutboxAttachmentUploaderTest, NothingToUploadIsSkippedAndAMissingFileIsRefusedEvenOffline) {
  LogCapture logs;
  sender->dispose();
  EXPECT_TRUE(std::holds_alternative<UploadSkipped>(
      upload(OutgoingMessage{kChat, QStringLiteral("t"), TextContent{QStringLiteral("hi")}, std::nullopt, {}})));
  // An id without the local prefix marks a photo that is already on the server, so there is
  // nothing to send.
  Attachment server;
  server.id = QStringLiteral("media-1");
  server.mimeType = QStringLiteral("image/jpeg");
  EXPECT_TRUE(std::holds_alternative<UploadSkipped>(
      upload(OutgoingMessage{kChat, QStringLiteral("s"), ImageContent{server, std::nullopt}, std::nullopt, {}})));

  online->value.set(false);
  Attachment gone = staged(QStringLiteral("gone"), std::nullopt);
  // The attachment keeps its path while the file behind it goes. Waiting for a connection could
  // not help, so the step is a refusal even though the test is offline.
  QFile::remove(*AttachmentOnDevice::localPath(gone));
  const UploadStep missing = upload(store(QStringLiteral("gone"), ImageContent{gone, std::nullopt}));
  ASSERT_TRUE(std::holds_alternative<UploadRefused>(missing));
  EXPECT_EQ(std::get<UploadRefused>(missing).failure,
            AppFailure::validation(QStringLiteral("file"), QStringLiteral("unreadable")));
  EXPECT_TRUE(logs.contains(QStringLiteral("talvio.uploads"), 900, QStringLiteral("a queued file is missing")));

  // In the same offline state a message whose file exists is deferred, to be tried again later.
  const UploadStep offline =
      upload(store(QStringLiteral("off"), ImageContent{staged(QStringLiteral("off"), std::nullopt), std::nullopt}));
  EXPECT_TRUE(std::holds_alternative<UploadDeferred>(offline));
  EXPECT_FALSE(uploader->progressOf(QStringLiteral("off")));
  EXPECT_EQ(storageRequests(QStringLiteral("PUT")), 0);
}

// Three passes over one message: a 503 may pass, so it defers; a 413 is final for this file, so it
// refuses with the size limit; the last pass has no new script and succeeds. Each script is
// expected to answer a single PUT.
TEST_F(OutboxAttachmentUploaderTest, StorageFailuresDeferOrRefuse) {
  sender->dispose();
  const OutgoingMessage message =
      store(QStringLiteral("m"), ImageContent{staged(QStringLiteral("m"), std::nullopt), std::nullopt});
  scriptStorage({{"method", "PUT"}, {"status", 503}});
  EXPECT_TRUE(std::holds_alternative<UploadDeferred>(upload(message)));
  scriptStorage({{"method", "PUT"}, {"status", 413}});
  const UploadStep refused = upload(message);
  ASSERT_TRUE(std::holds_alternative<UploadRefused>(refused));
  EXPECT_EQ(std::get<UploadRefused>(refused).failure, AppFailure::fileTooLarge(10'485'760));
  const UploadStep ready = upload(message);
  ASSERT_TRUE(std::holds_alternative<UploadReady>(ready));
  // The ready message carries the server's attachment in place of the staged one, and the cache
  // reads below go by that new attachment.
  const Attachment sent = std::get<UploadReady>(ready).message.content.attachments().front();
  EXPECT_FALSE(AttachmentOnDevice::isOnDevice(sent));
  // The sent photo is in memory for the bubble, under both variants.
  EXPECT_TRUE(memory->read(sent, MediaVariant::thumbnail));
  EXPECT_TRUE(memory->read(sent, MediaVariant::original));
}

TEST_F(OutboxAttachmentUploaderTest, AnAlbumGoesItemByItemAndAMissingItemFailsAloneKeepingTheOthers) {
  sender->dispose();
  const OutgoingMessage message = album(QStringLiteral("a4"), 4);
  // Index 2 is neither first nor last, so the test also shows that the item after the missing one
  // is still uploaded.
  QFile::remove(*AttachmentOnDevice::localPath(message.content.attachments()[2]));

  QList<std::optional<AlbumUploadState>> states;
  Subscription watching = uploader->watchAlbum(QStringLiteral("a4")).listen(
      [&](const std::optional<AlbumUploadState>& s) { states.append(s); });
  // Waits for the first state, so the watcher is known to be delivering before the pass starts.
  ASSERT_EVENTUALLY(!states.isEmpty());

  const UploadStep step = upload(message);
  ASSERT_TRUE(std::holds_alternative<UploadRefused>(step));
  const auto& refused = std::get<UploadRefused>(step);
  ASSERT_TRUE(refused.message);
  const QList<Attachment> items = refused.message->content.attachments();
  EXPECT_EQ(MessageContentAttachment::localAttachments(refused.message->content).size(), 1);
  EXPECT_TRUE(AttachmentOnDevice::isOnDevice(items[2]));
  // Four items less the missing one: no request is made for a file that cannot be read.
  EXPECT_EQ(storageRequests(QStringLiteral("PUT")), 3);

  // Each finished item was written back at once: the stored row and the
  // outbox payload hold the three uploaded ones.
  const std::optional<Message> stored = row(QStringLiteral("a4"));
  ASSERT_TRUE(stored);
  // The refusal's message, the row and the outbox payload must agree; if one still held local
  // attachments, a retry from it would upload finished items again.
  EXPECT_EQ(stored->content, refused.message->content);
  EXPECT_EQ(OutboxEntryMessage::message(outboxHead().front()).content, refused.message->content);

  // Still sending, the pass keeps the missing item failed.
  ASSERT_EVENTUALLY(states.last() && states.last()->items.size() == 4);
  EXPECT_EQ(states.last()->items[2].phase, AlbumItemPhase::failed);
  EXPECT_EQ(states.last()->items[0].phase, AlbumItemPhase::uploaded);
}

TEST_F(OutboxAttachmentUploaderTest, AnAlbumCutOffLineDefersAndTheNextPassUploadsOnlyTheRest) {
  sender->dispose();
  const OutgoingMessage message = album(QStringLiteral("a5"), 5);
  int done = 0;
  Subscription counting = uploader->watchProgress(QStringLiteral("a5")).listen([&](const std::optional<double>& f) {
    // Two items in, the connection goes.
    if (f && *f >= 0.4 && done++ == 0) online->value.set(false);
  });
  const UploadStep first = upload(message);
  EXPECT_TRUE(std::holds_alternative<UploadDeferred>(first));
  const std::optional<Message> kept = row(QStringLiteral("a5"));
  ASSERT_TRUE(kept);
  // Items that are no longer local are on the server. The exact number depends on how far the pass
  // got before it noticed the loss, hence at least 2 and not exactly 2.
  const int onServer = 5 - int(MessageContentAttachment::localAttachments(kept->content).size());
  EXPECT_GE(onServer, 2);
  const int puts = storageRequests(QStringLiteral("PUT"));

  online->value.set(true);
  // Starts from the outbox entry and not from `message`, which still lists all five items as
  // local.
  const UploadStep second = upload(OutboxEntryMessage::message(outboxHead().front()));
  ASSERT_TRUE(std::holds_alternative<UploadReady>(second));
  // If two items were up after the first pass, the second may add only 5 - 2 = 3 requests.
  EXPECT_EQ(storageRequests(QStringLiteral("PUT")), puts + (5 - onServer));
}

TEST_F(OutboxAttachmentUploaderTest, AlbumProgressCountsFinishedAndFailedItems) {
  sender->dispose();
  const OutgoingMessage message = album(QStringLiteral("a3"), 3);
  QList<double> fractions;
  Subscription watching = uploader->watchProgress(QStringLiteral("a3")).listen([&](const std::optional<double>& f) {
    // An empty value means that no upload is running, so only real fractions are collected.
    if (f) fractions.append(*f);
  });
  ASSERT_TRUE(std::holds_alternative<UploadReady>(upload(message)));
  ASSERT_FALSE(fractions.isEmpty());
  // Progress may repeat a value but must not fall, also when one item ends and the next begins.
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_DOUBLE_EQ(fractions.front(), 0.0);
  // One finished item of three. The comparison is exact, so the uploader has to arrive at the same
  // double as 1.0 / 3.0.
  EXPECT_TRUE(fractions.contains(1.0 / 3.0));
  EXPECT_FALSE(uploader->progressOf(QStringLiteral("a3")));
}

TEST_F(OutboxAttachmentUploaderTest, CancellingStopsTheUploadAndRemovesTheMessageOnlyWhileItUploads) {
  sender->dispose();
  const OutgoingMessage message = album(QStringLiteral("c2"), 2);
  // Holds the PUT open for five seconds, so the cancel arrives while the file is still in
  // transfer.
  scriptStorage({{"method", "PUT"}, {"delayMs", 5000}});
  auto uploading = uploader->upload(message);
  // Progress appears once the upload is under way; cancelling earlier would test a different case.
  ASSERT_EVENTUALLY(uploader->progressOf(QStringLiteral("c2")).has_value());
  const Result<void> cancelled = wait(uploader->cancel(QStringLiteral("c2")));
  EXPECT_TRUE(cancelled.ok());
  EXPECT_TRUE(std::holds_alternative<UploadCancelled>(wait(std::move(uploading))));
  // A cancel takes away the row, the outbox entry and the staged folder together. An entry left
  // behind would be sent later without its files.
  EXPECT_FALSE(row(QStringLiteral("c2")));
  EXPECT_TRUE(outboxHead().isEmpty());
  EXPECT_FALSE(QDir(cacheDir.filePath(QStringLiteral("outbox-media/c2"))).exists());
  // Never again by this uploader.
  EXPECT_TRUE(std::holds_alternative<UploadCancelled>(upload(message)));
  // Gone: there is nothing to cancel.
  EXPECT_EQ(wait(uploader->cancel(QStringLiteral("c2"))).err()->failure, AppFailure::notFound());
}

TEST_F(OutboxAttachmentUploaderTest, ACancelThatComesWhenEveryFileIsUpIsRefused) {
  sender->dispose();
  const OutgoingMessage message =
      store(QStringLiteral("r"), ImageContent{staged(QStringLiteral("r"), std::nullopt), std::nullopt});
  ASSERT_TRUE(std::holds_alternative<UploadReady>(upload(message)));
  // The outbox is about to post it: cancelling now would lose a sent message.
  const Result<void> late = wait(uploader->cancel(QStringLiteral("r")));
  ASSERT_TRUE(late.err());
  EXPECT_EQ(late.err()->failure, AppFailure::notFound());
  // The refused cancel must leave the row alone.
  EXPECT_TRUE(row(QStringLiteral("r")));
}

TEST_F(OutboxAttachmentUploaderTest, RemovingFailedItemsSendsTheRestAgainOrDropsAnEmptyAlbum) {
  sender->dispose();
  const OutgoingMessage three = album(QStringLiteral("f3"), 3);
  // Only item 0 keeps its file, so the pass uploads one item and refuses the album because of the
  // other two.
  for (int i : {1, 2}) QFile::remove(*AttachmentOnDevice::localPath(three.content.attachments()[i]));
  const UploadStep step = upload(three);
  ASSERT_TRUE(std::holds_alternative<UploadRefused>(step));
  Message failed = *row(QStringLiteral("f3"));
  // With the sender disposed, the test itself puts the message into the failed state: failed
  // status, the content with item 0 uploaded, and no outbox entry.
  failed = failed.withStatus(MessageStatus::failed).withContent(std::get<UploadRefused>(step).message->content);
  wait(db->messagesDao().upsertMessages({failed}));
  wait(db->outboxDao().dequeue(QStringLiteral("f3")));

  ASSERT_TRUE(wait(uploader->removeFailedItems(QStringLiteral("f3"))).ok());
  // `retries` counts calls of the fixture's retry callback: what is left of the album is handed
  // over for sending once.
  EXPECT_EQ(retries, 1);
  const std::optional<Message> rest = row(QStringLiteral("f3"));
  ASSERT_TRUE(rest);
  // One item is left of three, and an album of one becomes a plain photo message.
  EXPECT_TRUE(rest->content.as<ImageContent>() != nullptr);

  const OutgoingMessage gone = album(QStringLiteral("f2"), 2);
  // No item has a file now, so removing the failed ones leaves nothing to send.
  for (const Attachment& a : gone.content.attachments()) QFile::remove(*AttachmentOnDevice::localPath(a));
  ASSERT_TRUE(std::holds_alternative<UploadRefused>(upload(gone)));
  wait(db->messagesDao().upsertMessages({row(QStringLiteral("f2"))->withStatus(MessageStatus::failed)}));
  ASSERT_TRUE(wait(uploader->removeFailedItems(QStringLiteral("f2"))).ok());
  EXPECT_FALSE(row(QStringLiteral("f2")));
  // Still 1 from the first album: the emptied one is deleted without a retry.
  EXPECT_EQ(retries, 1);
  // A message that is not a failed album has nothing to remove.
  EXPECT_EQ(wait(uploader->removeFailedItems(QStringLiteral("f3"))).err()->failure, AppFailure::notFound());
}

// `uploadingIndex` counts from zero and is empty when no item is in transfer, whereas
// `sendingNumber` counts from one and has a value in both cases here.
TEST(AlbumUploadStateTest, ItemsReadTheirPhaseFromTheRowAndThePass) {
  AlbumUploadState state;
  state.items = {AlbumItemUpload{Attachment{}, AlbumItemPhase::uploaded, std::nullopt},
                 AlbumItemUpload{Attachment{}, AlbumItemPhase::waiting, std::nullopt},
                 AlbumItemUpload{Attachment{}, AlbumItemPhase::waiting, std::nullopt}};
  EXPECT_FALSE(state.uploadingIndex());
  // One item is uploaded and none is in transfer, so the next to go is number 2.
  EXPECT_EQ(state.sendingNumber(), 2);
  state.items[0].phase = AlbumItemPhase::uploading;
  state.items[0].fraction = 0.4;
  // Index 0 is a real answer and differs from the empty one above.
  EXPECT_EQ(state.uploadingIndex(), 0);
  EXPECT_EQ(state.sendingNumber(), 1);
}

}  // namespace
}  // namespace talvio::mediatest
