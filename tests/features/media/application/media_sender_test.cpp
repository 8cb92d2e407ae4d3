/*
 * Sends picked files through a MediaSender while the fixture keeps the connection off, then reads
 * the queued rows back to see what each file became. The report joins the two halves: its client
 * ids follow the order in which messages were queued and are the keys for looking the rows up,
 * while refused or lost files show up in tooLarge or unreadableCount. Stored content comes back by
 * value, so a test that takes a typed pointer into it first keeps the content in a local.
 */
#include "features/media/data/picked_copies.h"
#include "features/media/domain/local_attachment.h"
#include "features/media/media_backend.h"

namespace talvio::mediatest {
namespace TALVIO_FILE_LOCAL {

// Sends while the outbox waits offline, and reads what was queued.
class MediaSenderTest : public MediaBackendTest {
 protected:
  void SetUp() override {
    MediaBackendTest::SetUp();
    // Set after the base's SetUp, so that the offline value is the last word before a test sends.
    online->value.set(false);
  }

  // `side` lets a test make pictures that differ from one another.
  LocalFile jpeg(const QString& name, int side = 40) {
    return pickedFile(name, jpegOf(side, side), QStringLiteral("image/jpeg"));
  }
  // The content is filler bytes, not a playable clip, so a width or duration seen in a test cannot
  // stem from the file. `size` has to fit an int.
  LocalFile video(const QString& name, qint64 size = 2048) {
    return pickedFile(name, QByteArray(int(size), 'v'), QStringLiteral("video/mp4"));
  }
  LocalFile pdf(const QString& name) { return pickedFile(name, "%PDF-1.4", QStringLiteral("application/pdf")); }

  // A missing row gives an empty text content, so a typed lookup such as as<ImageContent>() comes
  // back null and the test's ASSERT_TRUE stops it there.
  MessageContent contentOf(const QString& clientId) {
    const std::optional<Message> stored = storedRow(clientId);
    return stored ? stored->content : MessageContent(TextContent{});
  }

  // Takes a new sender for each call and holds it in a local until wait() returns, because the
  // pending send belongs to that object.
  MediaSendReport send(QList<LocalFile> files, bool asFiles = false, std::optional<QString> caption = {}) {
    MediaSender sending = makeSender();
    return wait(sending.send(kChat, files, asFiles, std::nullopt, caption));
  }
};

TEST_F(MediaSenderTest, EachFileIsStagedAsItsKindWithTheCaptionOnTheFirstMessageOnly) {
  const MediaSendReport report = send({jpeg(QStringLiteral("IMG_1.heic.jpeg")), video(QStringLiteral("clip.mp4")),
                                       pdf(QStringLiteral("report.pdf"))},
                                      false, QStringLiteral("  hello  "));
  ASSERT_EQ(report.sentCount, 3);
  ASSERT_EQ(report.clientIds.size(), 3);
  const MessageContent photo = contentOf(report.clientIds[0]);
  const auto* image = photo.as<ImageContent>();
  ASSERT_TRUE(image);
  // The caption went in with two spaces on either side and is stored trimmed.
  EXPECT_EQ(image->caption, QStringLiteral("hello"));
  // Just the last suffix follows the output: "IMG_1.heic.jpeg" turns into "IMG_1.heic.jpg", with
  // the inner ".heic" left alone.
  EXPECT_EQ(image->attachment.fileName, QStringLiteral("IMG_1.heic.jpg"));
  // A lone attachment's id is the client id behind a prefix; album items add their index to it, as
  // the album test shows.
  EXPECT_EQ(image->attachment.id, QStringLiteral("local-") + report.clientIds[0]);
  EXPECT_TRUE(AttachmentOnDevice::localPath(image->attachment)->startsWith(cacheDir.path()));

  const MessageContent clipContent = contentOf(report.clientIds[1]);
  const auto* clip = clipContent.as<VideoContent>();
  ASSERT_TRUE(clip);
  EXPECT_FALSE(clip->caption);
  // Both values come from the fixture's probe, since the clip is 2048 filler bytes; 2'500'000
  // microseconds are 2.5 seconds.
  EXPECT_EQ(clip->attachment.width, 320);
  EXPECT_EQ(clip->attachment.duration, std::chrono::microseconds(2'500'000));
  EXPECT_TRUE(contentOf(report.clientIds[2]).as<FileContent>() != nullptr);
}

TEST_F(MediaSenderTest, AnAnimatedGifGoesAsItIsWithItsSize) {
  // 64 x 24, two colours, one frame (Qt writes no GIF of its own).
  const QByteArray gif = QByteArray::fromHex(
      "474946383961" "4000" "1800" "80" "00" "00" "000000" "ffffff"
      "2c" "0000" "0000" "4000" "1800" "00" "02" "02" "4401" "00" "3b");
  const LocalFile picked = pickedFile(QStringLiteral("dance.gif"), gif, QStringLiteral("image/gif"));
  const MediaSendReport report = send({picked});
  ASSERT_EQ(report.sentCount, 1);
  const MessageContent sent = contentOf(report.clientIds[0]);
  const auto* image = sent.as<ImageContent>();
  ASSERT_TRUE(image);
  // Width and height differ, so swapped values would be noticed.
  EXPECT_EQ(image->attachment.width, 64);
  EXPECT_EQ(image->attachment.height, 24);
  // The picture has a single frame, so a lost animation would not show in it; comparing the staged
  // bytes with the source covers that case too.
  QFile staged(*AttachmentOnDevice::localPath(image->attachment));
  ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
  EXPECT_EQ(staged.readAll(), gif) << "copied, not re-encoded";
}

TEST_F(MediaSenderTest, SizesAreCheckedBeforeCopyingWhereTheyCanBeAndAfterStagingOtherwise) {
  LocalFile huge = video(QStringLiteral("huge.mp4"));
  // Just the declared size is raised, to one byte over 100 MiB (100 x 1024 x 1024 = 104'857'600);
  // the file on disk still has 2048 bytes. The refusal therefore has to come from the declared
  // size.
  huge.sizeBytes = 104'857'601;
  const MediaSendReport report = send({huge, jpeg(QStringLiteral("ok.jpg"))}, false, QStringLiteral("cap"));
  EXPECT_EQ(report.sentCount, 1);
  ASSERT_EQ(report.tooLarge.size(), 1);
  EXPECT_EQ(report.tooLarge[0].sizeBytes, 104'857'601);
  // The refused file spent no client id and no folder; the caption went to
  // the first file that was queued.
  EXPECT_EQ(QDir(cacheDir.filePath(QStringLiteral("outbox-media"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
            1);
  // Index 0 belongs to ok.jpg, the second file passed: a refused file leaves no gap in the client
  // ids.
  EXPECT_EQ(contentOf(report.clientIds[0]).as<ImageContent>()->caption, QStringLiteral("cap"));

  // A GIF goes as it is, limited to 10 MiB after staging, with its staged size.
  LocalFile gif = pickedFile(QStringLiteral("big.gif"), QByteArray(10'485'761, 'g'), QStringLiteral("image/gif"));
  // This file really holds its 10'485'761 bytes, one more than 10 x 1024 x 1024, because the check
  // looks at the staged copy and not at a declared number.
  const MediaSendReport gifs = send({gif});
  EXPECT_EQ(gifs.sentCount, 0);
  ASSERT_EQ(gifs.tooLarge.size(), 1);
  EXPECT_EQ(gifs.tooLarge[0].sizeBytes, 10'485'761);
}

TEST_F(MediaSenderTest, WhatCannotBeReadAsAPictureOrVideoGoesAsTheFileItIs) {
  const LocalFile broken = pickedFile(QStringLiteral("broken.jpg"), "not a picture", QStringLiteral("image/jpeg"));
  // An empty probe result stands for a video that cannot be read; without this line odd.mp4 would
  // be queued as a video.
  probe->info.reset();
  const MediaSendReport report = send({broken, video(QStringLiteral("odd.mp4"))});
  ASSERT_EQ(report.sentCount, 2);
  const MessageContent asFileContent = contentOf(report.clientIds[0]);
  const auto* asFile = asFileContent.as<FileContent>();
  ASSERT_TRUE(asFile);
  QFile staged(*AttachmentOnDevice::localPath(asFile->attachment));
  ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
  EXPECT_EQ(staged.readAll(), QByteArray("not a picture"));
  // A video nobody can read would be refused by every upload: a file instead.
  EXPECT_TRUE(contentOf(report.clientIds[1]).as<FileContent>() != nullptr);

  LocalFile gone = jpeg(QStringLiteral("gone.jpg"));
  // The LocalFile still names the path, but nothing is there. Falling back to a plain file needs
  // bytes to copy, so this one is counted as unreadable and not queued.
  QFile::remove(gone.path);
  const MediaSendReport lost = send({gone});
  EXPECT_EQ(lost.sentCount, 0);
  EXPECT_EQ(lost.unreadableCount, 1);
}

TEST_F(MediaSenderTest, HostileNamesStayInsideTheStagingFolderAndPathsNeverReachTheMessage) {
  const LocalFile sneaky = pdf(QStringLiteral("x.pdf"));
  const QString longName = QString(300, QLatin1Char('n')) + QStringLiteral(".pdf");
  QList<LocalFile> files;
  QStringList copies;
  for (const QString& name : {QStringLiteral("../../../escape.pdf"), QStringLiteral("/home/someone/secret.pdf"),
                              QStringLiteral("C:\\Users\\x\\plan.pdf"), longName}) {
    // Each a picked copy of its own.
    const QString copy = QDir(makePickedCopyFolder(picked.path())).filePath(QStringLiteral("x.pdf"));
    EXPECT_TRUE(QFile::copy(sneaky.path, copy));
    copies.append(copy);
    LocalFile file = sneaky;
    file.path = copy;
    file.fileName = name;
    files.append(file);
  }
  const MediaSendReport report = send(files, true);
  ASSERT_EQ(report.sentCount, 4);
  // Taken after the send, because canonicalFilePath() returns an empty string for a folder that
  // does not exist yet, and the prefix compared below would then shrink to a bare slash.
  const QString base = QFileInfo(cacheDir.filePath(QStringLiteral("outbox-media"))).canonicalFilePath();
  QStringList names;
  for (const QString& clientId : report.clientIds) {
    const Attachment a = contentOf(clientId).attachments().front();
    const QString path = QFileInfo(*AttachmentOnDevice::localPath(a)).canonicalFilePath();
    // Canonical paths have links and ".." resolved, so a path that climbs out cannot look like one
    // inside. The added slash keeps a sibling folder whose name merely begins the same from
    // matching.
    EXPECT_TRUE(path.startsWith(base + QLatin1Char('/'))) << path.toStdString();
    // Counted in UTF-8 bytes, as common file systems limit a name to 255 of them. The long name
    // has 304 characters (300 and ".pdf"), so it must be shortened on disk.
    EXPECT_LE(QFileInfo(path).fileName().toUtf8().size(), 255);
    names.append(a.fileName);
  }
  // What follows the last separator is kept, be it a slash or a backslash. The fourth name is left
  // out here because its length on disk is what matters.
  EXPECT_EQ(names.mid(0, 3), (QStringList{"escape.pdf", "secret.pdf", "plan.pdf"}));
  // The picked copies go once staged.
  for (const QString& copy : copies) EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST_F(MediaSenderTest, AlbumsComeInSlicesOfTenOneKindEachWithFilesAfterThem) {
  QList<std::pair<int, LocalFile>> items;
  // Eleven is one more than a slice holds, which gives an album of ten and a leftover photo that
  // is sent as a plain image without the caption.
  for (int i = 0; i < 11; ++i) items.append({i, jpeg(QStringLiteral("p%1.jpg").arg(i), 20 + i)});
  MediaSender sending = makeSender();
  const MediaSendReport eleven = wait(sending.sendAlbum(kChat, items, QStringLiteral("trip"), std::nullopt));
  ASSERT_EQ(eleven.sentCount, 2);
  const MessageContent first = contentOf(eleven.clientIds[0]);
  const auto* album = first.as<AlbumContent>();
  ASSERT_TRUE(album);
  EXPECT_EQ(album->items.size(), 10);
  EXPECT_EQ(album->caption, QStringLiteral("trip"));
  // Indexes count from 0 within the album, so the fourth item ends in "-3".
  EXPECT_EQ(album->items[3].id, QStringLiteral("local-%1-3").arg(eleven.clientIds[0]));
  const MessageContent singleContent = contentOf(eleven.clientIds[1]);
  const auto* single = singleContent.as<ImageContent>();
  ASSERT_TRUE(single);
  EXPECT_FALSE(single->caption);

  // Video, photo, video and a PDF: the videos first (the first item's kind),
  // then the photo alone, then the PDF as a file.
  const MediaSendReport mixed = wait(sending.sendAlbum(
      kChat, {{0, video(QStringLiteral("a.mp4"))}, {1, jpeg(QStringLiteral("b.jpg"))},
              {2, pdf(QStringLiteral("c.pdf"))}, {3, video(QStringLiteral("d.mp4"))}},
      std::nullopt, std::nullopt));
  ASSERT_EQ(mixed.sentCount, 3);
  EXPECT_EQ(contentOf(mixed.clientIds[0]).as<AlbumContent>()->videoCount(), 2);
  EXPECT_TRUE(contentOf(mixed.clientIds[1]).as<ImageContent>() != nullptr);
  EXPECT_TRUE(contentOf(mixed.clientIds[2]).as<FileContent>() != nullptr);

  // Two items of one name are staged apart and keep their name.
  const LocalFile same = jpeg(QStringLiteral("same.jpg"));
  // Both entries share one source path as well as one name, so staging the first must leave the
  // source readable for the second.
  const MediaSendReport twins = wait(sending.sendAlbum(kChat, {{0, same}, {1, same}}, std::nullopt, std::nullopt));
  const MessageContent pairContent = contentOf(twins.clientIds[0]);
  const auto* pair = pairContent.as<AlbumContent>();
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->items[0].fileName, QStringLiteral("same.jpg"));
  EXPECT_EQ(pair->items[1].fileName, QStringLiteral("same.jpg"));
  EXPECT_NE(AttachmentOnDevice::localPath(pair->items[0]), AttachmentOnDevice::localPath(pair->items[1]));
}

TEST_F(MediaSenderTest, AVoiceMessageOverItsLimitIsRefusedAndNothingIsStaged) {
  MediaSender sending = makeSender();
  LocalFile voice = pickedFile(QStringLiteral("voice.m4a"), "m4a", QStringLiteral("audio/mp4"));
  // One byte over the limit by declaration; the file itself holds three bytes. Unlike send(),
  // which reports refusals in lists, sendVoice() returns an error that carries the limit.
  voice.sizeBytes = 10'485'761;
  const Result<QString> refused =
      wait(sending.sendVoice(kChat, voice, std::chrono::seconds(3), std::nullopt, {0.1, 0.9}));
  ASSERT_TRUE(refused.err());
  EXPECT_EQ(refused.err()->failure, AppFailure::fileTooLarge(10'485'760));
  // The folder itself must be missing, which shows that the check ran before staging began. This
  // has to come before the successful send below.
  EXPECT_FALSE(QDir(cacheDir.filePath(QStringLiteral("outbox-media"))).exists());

  // The true length of the "m4a" bytes.
  voice.sizeBytes = 3;
  const Result<QString> sent = wait(sending.sendVoice(kChat, voice, std::chrono::seconds(3), std::nullopt, {0.1}));
  ASSERT_TRUE(sent.ok());
  const MessageContent contentContent = contentOf(sent.ok()->value);
  const auto* content = contentContent.as<VoiceContent>();
  ASSERT_TRUE(content);
  EXPECT_EQ(content->duration, std::chrono::seconds(3));
  // The file holds no real audio, so the duration is the one passed in, stored on the content and
  // again on the attachment: 3 seconds are 3'000'000 microseconds.
  EXPECT_EQ(content->attachment.duration, std::chrono::microseconds(3'000'000));
  EXPECT_EQ(content->waveform, QList<double>{0.1});
}

}  // namespace
}  // namespace talvio::mediatest
