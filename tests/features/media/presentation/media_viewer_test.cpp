// The viewers offscreen: the media viewer opens at the item tapped and pages
// through the chat's pictures, the album viewer clamps and jumps, both switch
// to their narrow layouts and page by a drag, and a video made by ffmpeg
// plays, pauses and seeks through the real engine.

#include "core/di/provider_container.h"
#include "core/router/app_route_table.h"
#include "core/router/app_router.h"
#include "core/router/app_router_provider.h"
#include "core/router/app_routes.h"
#include "core/utils/media/media_engine.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_text.h"
#include "features/media/application/chat_media_items.h"
#include "features/media/application/media_providers.h"
#include "features/media/domain/media_memory_cache.h"
#include "features/media/domain/media_repository.h"
#include "features/media/generated_media.h"
#include "features/media/presentation/media_icon_button.h"
#include "features/media/presentation/media_viewer.h"
#include "features/media/presentation/media_thumb_strip.h"
#include "features/media/presentation/media_viewers.h"
#include "features/media/presentation/media_image.h"
#include "features/media/presentation/mpv_video_playback.h"
#include "features/media/presentation/viewer_pages.h"
#include "features/media/presentation/viewer_video_slot.h"
#include "features/messages/application/conversation_state.h"
#include "features/people/application/current_user_provider.h"
#include "support/event_loop.h"
#include "support/eventually.h"
#include "support/pointer_drag.h"
#include "support/ui_kit.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using std::chrono::milliseconds;

// Storage that never answers: what the viewer shows comes from the memory
// cache or the device.
class SilentMediaRepository final : public MediaRepository {
 public:
  // An empty, default-constructed stream. No test here uploads, so this and downloadToFile exist
  // only to satisfy the interface.
  Stream<UploadProgress> upload(LocalFile, UploadPurpose, QList<double>) override { return {}; }
  // Stays pending instead of ending or failing, so a picture that has to be on screen must be put
  // in the memory cache before its viewer opens.
  Stream<DownloadProgress> download(Attachment, MediaVariant) override { return Stream<DownloadProgress>::never(); }
  Stream<DownloadProgress> downloadToFile(Attachment, QString) override { return {}; }
  // Answers at once with a failure, so a video that gets ready with this repository cannot have
  // had its address from here.
  QCoro::Task<Result<QUrl>> resolveDownload(Attachment) override { co_return Err{AppFailure::notFound()}; }
  void forgetUrls(const QSet<QString>&) override {}
};

// A real encoded JPEG of exactly w × h pixels, because the tests compare decoded widths with the
// size the attachment claims.
QByteArray viewerJpeg(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

// A sent picture in chat-anna, 400 × 300, with its time at 09:minute, so minute must stay within 0
// to 59. The client id also names the viewer's page: "c2" is found as "viewer.page.c2".
Message photoMessage(const QString& clientId, int minute) {
  Attachment a;
  a.id = QStringLiteral("m-") + clientId;
  a.mimeType = QStringLiteral("image/jpeg");
  a.width = 400;
  a.height = 300;
  Message m;
  // The server's id, here the same text as the client id. Tests reset it to turn the message into
  // one still uploading.
  m.id = clientId;
  m.clientId = clientId;
  m.chatId = QStringLiteral("chat-anna");
  m.senderId = QStringLiteral("user-anna");
  m.status = MessageStatus::sent;
  m.sentAt = QDateTime(QDate(2026, 1, 5), QTime(9, minute), Qt::UTC);
  m.content = ImageContent{a, std::nullopt};
  return m;
}

// Gives each test a shown window and a silent repository. The test builds its own container from
// them, with the messages that the chat should hold.
class MediaViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiKit();
    waits_.emplace(std::chrono::seconds(20));
    // Wide enough for the two-pane layout. Tests of the narrow one resize to 420 before opening a
    // viewer.
    window.resize(1100, 760);
    window.show();
  }

  // The item list ignores the chat id, so any chat yields the same messages. The list is captured
  // by value and lives as long as the override. It is answered by a task, which is why tests wait
  // for the viewer's item count before checking anything that depends on it.
  ProviderContainer containerWith(QList<Message> items) {
    return ProviderContainer(
        {mediaRepositoryProvider.overrideWithValue(std::shared_ptr<MediaRepository>(repository)),
         currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("user-demo"))),
         chatPersonProvider.overrideWith(
             [](Ref&, const QString&) -> QCoro::Task<std::optional<Person>> { co_return std::nullopt; }),
         chatMediaItemsProvider.overrideWith(
             [items](Ref&, const QString&) -> QCoro::Task<QList<Message>> { co_return items; })});
  }

  // A 3200 × 2400 photo.
  static Message largePhoto() {
    // Keeps the 4:3 shape of the 400 × 300 default with eight times the pixels each way, so a
    // fitted decode and a full one are easy to tell apart.
    Message big = photoMessage("c1", 1);
    Attachment a = big.content.attachments().front();
    a.width = 3200;
    a.height = 2400;
    big.content = ImageContent{a, std::nullopt};
    return big;
  }

  // The viewer opened on `photo`, its original already in memory; null when
  // its page does not come.
  ViewerPhotoPage* openPhoto(ProviderContainer& container, const Message& photo) {
    // The attachment must have both width and height, as they are dereferenced below to make a
    // JPEG of the same size.
    const Attachment a = photo.content.attachments().front();
    // Has to come before opening: the repository's download never answers, so the cache is the
    // only source of the picture.
    container.read(mediaMemoryCacheProvider)->write(a, MediaVariant::original, viewerJpeg(*a.width, *a.height));
    auto* viewer = qobject_cast<MediaViewerContent*>(openMediaViewer(&window, container, photo));
    if (!viewer) return nullptr;
    // The outcome of the wait is not checked here. If the page never comes, the cast below yields
    // null and the caller's ASSERT_NE stops the test.
    processEventsUntil([&] { return qobject_cast<ViewerPhotoPage*>(viewer->page()) != nullptr; }, eventuallyTimeout());
    return qobject_cast<ViewerPhotoPage*>(viewer->page());
  }

  // Empty until SetUp fills it, then held for the rest of the test. Being declared first, it is
  // destroyed last, after the window.
  std::optional<LongerWaits> waits_;
  std::shared_ptr<SilentMediaRepository> repository = std::make_shared<SilentMediaRepository>();
  // Constructed with the fixture, before SetUp runs, so the QApplication must already exist by
  // then.
  QWidget window;
};

// Checks the decoded width from both sides: big enough for the page in device pixels, yet not
// larger than needed, then larger after a zoom.
TEST_F(MediaViewerTest, ALargePhotoDecodesAtThePageSizeAndSharperOnlyOnceZoomed) {
  const Message big = largePhoto();
  ProviderContainer container = containerWith({big});
  ViewerPhotoPage* photo = openPhoto(container, big);
  ASSERT_NE(photo, nullptr);
  // At the page's size, not the original's (a busy machine may first show a
  // decode for the page's size before the window settled); the original in
  // memory needs no thumbnail decoded beside it.
  const double ratio = photo->devicePixelRatioF();
  // A lambda, so the width is measured again on each poll while the layout may still be settling.
  // The rectangle is in logical pixels and the decode in device pixels, hence the ratio.
  const auto pageWidth = [&] { return photo->pictureRect().width() * ratio; };
  ASSERT_EVENTUALLY(photo->hasFullPicture() && photo->fullPictureSize().width() >= std::floor(pageWidth()) - 1);
  // With the bound above this leaves a small margin for rounding: a page width of 666.67 accepts
  // decodes from 665 to 668 pixels.
  EXPECT_LE(photo->fullPictureSize().width(), std::ceil(pageWidth()) + 1);
  EXPECT_EQ(photo->findChild<MediaImage*>(), nullptr);
  const int fitted = photo->fullPictureSize().width();
  photo->zoomBy(2);
  // The decode cannot exceed the original. A fitted width of 900 must reach 1800, while one of
  // 1700 would be held to 3200 instead of 3400.
  EXPECT_EVENTUALLY(photo->fullPictureSize().width() >= std::min(3200, 2 * fitted));
}

TEST_F(MediaViewerTest, AZoomWhileTheDecodeForANewSizeIsUnderWayStillGetsSharp) {
  const Message big = largePhoto();
  ProviderContainer container = containerWith({big});
  ViewerPhotoPage* photo = openPhoto(container, big);
  ASSERT_NE(photo, nullptr);
  ASSERT_EVENTUALLY(photo->hasFullPicture());
  // Taken before the resize, so the target below is twice the first fitted width. A decode that
  // only followed the wider page would not reach it: at a ratio of 1, 900 grows to 1020 at most,
  // not 1800.
  const int fitted = photo->fullPictureSize().width();
  // A wider page starts a decode for its size; the zoom comes before it ends.
  photo->resize(photo->width() + 120, photo->height());
  // Follows the resize without returning to the event loop. A wait between the two would let the
  // first decode finish and the case would no longer be tested.
  photo->zoomBy(2);
  EXPECT_EVENTUALLY(photo->fullPictureSize().width() >= std::min(3200, 2 * fitted));
}

TEST_F(MediaViewerTest, OpensAtTheTappedItemAndStepsWithKeysAndButtons) {
  const QList<Message> items{photoMessage("c1", 1), photoMessage("c2", 2), photoMessage("c3", 3)};
  ProviderContainer container = containerWith(items);
  // All three originals are in memory, so any page the test steps to has its picture without a
  // download.
  for (const Message& m : items) {
    container.read(mediaMemoryCacheProvider)
        ->write(m.content.attachments().front(), MediaVariant::original, viewerJpeg(400, 300));
  }
  // A QPointer, because closing may delete the viewer and the last check must be able to notice
  // that.
  QPointer<QWidget> opened = openMediaViewer(&window, container, items[1]);
  auto* viewer = qobject_cast<MediaViewerContent*>(opened.data());
  ASSERT_NE(viewer, nullptr);
  // The neighbours come from the chat's item list, which may arrive after opening. Only then is
  // the tapped c2 known to be at index 1.
  ASSERT_EVENTUALLY(viewer->items().size() == 3);
  EXPECT_EQ(viewer->index(), 1);
  EXPECT_EQ(viewer->page()->objectName(), "viewer.page.c2");
  auto* count = viewer->findChild<QWidget*>(QStringLiteral("viewer.count"));
  ASSERT_NE(count, nullptr);
  auto* photo = qobject_cast<ViewerPhotoPage*>(viewer->page());
  ASSERT_NE(photo, nullptr);
  EXPECT_EVENTUALLY(photo->hasFullPicture());
  // Zoom by keys, never past four times the covering scale, and back to fitting.
  for (int i = 0; i < 30; ++i) QTest::keyClick(viewer, Qt::Key_Plus);
  // Thirty presses are more than the limit needs, so the zoom must be clamped to land exactly on
  // maxZoom. The same holds for 1.0 on the way back.
  EXPECT_DOUBLE_EQ(photo->zoom(), photo->maxZoom());
  for (int i = 0; i < 30; ++i) QTest::keyClick(viewer, Qt::Key_Minus);
  EXPECT_DOUBLE_EQ(photo->zoom(), 1.0);

  QTest::keyClick(viewer, Qt::Key_Right);
  EXPECT_EQ(viewer->index(), 2);
  auto* next = viewer->findChild<MediaIconButton*>(QStringLiteral("viewer.next"));
  auto* previous = viewer->findChild<MediaIconButton*>(QStringLiteral("viewer.previous"));
  EXPECT_FALSE(next->interactive()) << "no next on the last item";
  EXPECT_EQ(previous->label(), "Previous photo");
  // The key has to respect the end of the list as well as the button: the index stays 2 and does
  // not wrap to 0.
  QTest::keyClick(viewer, Qt::Key_Right);
  EXPECT_EQ(viewer->index(), 2);
  // Two clicks go from 2 to 1 to 0, through the same button object, which therefore has to survive
  // a page change.
  QTest::mouseClick(previous, Qt::LeftButton);
  QTest::mouseClick(previous, Qt::LeftButton);
  EXPECT_EQ(viewer->index(), 0);
  EXPECT_FALSE(previous->interactive());
  // Reply and forward act on what is on the server; the close button and Escape close.
  EXPECT_TRUE(viewer->findChild<MediaIconButton*>(QStringLiteral("viewer.reply"))->interactive());
  QTest::keyClick(viewer, Qt::Key_Escape);
  // Accepts a viewer that was deleted or merely hidden. The null check comes first, since a
  // deleted one cannot be asked whether it is visible.
  EXPECT_EVENTUALLY(opened.isNull() || !opened->isVisible());
}

// Five pictures opened at index 7 must land on 4, the last valid index. Thumbnails and pages are
// numbered from 0, so "albumViewer.thumb.1" leads to index 1.
TEST_F(MediaViewerTest, TheAlbumViewerClampsItsStartAndJumpsByThumbnail) {
  Message album = photoMessage("alb", 4);
  QList<Attachment> items;
  for (int i = 0; i < 5; ++i) {
    Attachment a = album.content.attachments().front();
    // The copies share everything but the id, which is what tells the pictures apart.
    a.id = QStringLiteral("alb-%1").arg(i);
    items.append(a);
  }
  album.content = AlbumContent{items, QStringLiteral("   ")};
  // The chat's item list is empty: the album viewer takes its pages from the message's own
  // attachments.
  ProviderContainer container = containerWith({});
  auto* viewer = qobject_cast<AlbumViewerContent*>(openAlbumViewer(&window, container, album, 7));
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->index(), 4);
  QTest::keyClick(viewer, Qt::Key_Right);
  EXPECT_EQ(viewer->index(), 4);
  EXPECT_EQ(viewer->findChild<QWidget*>(QStringLiteral("albumViewer.caption")), nullptr)
      << "a caption of spaces is not shown";
  auto* thumb = viewer->findChild<QWidget*>(QStringLiteral("albumViewer.thumb.1"));
  ASSERT_NE(thumb, nullptr);
  QTest::mouseClick(thumb, Qt::LeftButton);
  EXPECT_EQ(viewer->index(), 1);
  EXPECT_EQ(viewer->page()->objectName(), "albumViewer.page.1");
  QTest::keyClick(viewer, Qt::Key_Left);
  EXPECT_EQ(viewer->index(), 0);
  // An album message opens here; anything else in the media viewer.
  EXPECT_NE(qobject_cast<MediaViewerContent*>(openAlbumViewer(&window, container, photoMessage("c9", 9), 0)), nullptr);
}

// Builds a message as it is during an upload: status sending, no server id, and a file URL as the
// attachment's address. The repository answers every address request with notFound, so getting
// ready shows that the local file was opened.
TEST_F(MediaViewerTest, AVideoOnThisDevicePlaysPausesAndSeeksWithoutAFetch) {
  // Sends mpv's sound to its null output, so no audio device is needed. It must be in place before
  // the viewer creates its player, and it lasts until the test ends.
  ScopedMpvOptionOverrides quiet(std::map<QString, QString>{{QStringLiteral("ao"), QStringLiteral("null")}});
  // Deletes the clip when it goes out of scope. Declared before the container, it outlives it.
  QTemporaryDir dir;
  // Three seconds long, which the later checks rely on: a duration above 2500 ms and a seek beyond
  // 1800 ms.
  const QString path = makeTestVideo(dir.filePath(QStringLiteral("clip.mp4")), QStringLiteral("160x120"), 3);
  Message clip = photoMessage("v1", 5);
  Attachment video;
  video.id = QStringLiteral("local-v1");
  video.url = QUrl::fromLocalFile(path).toString();
  video.mimeType = QStringLiteral("video/mp4");
  video.width = 160;
  video.height = 120;
  clip.status = MessageStatus::sending;
  clip.id.reset();
  clip.content = VideoContent{video, std::nullopt};
  // The clip is not in the chat's list, yet the viewer has to show the message it was opened with.
  ProviderContainer container = containerWith({});
  auto* viewer = qobject_cast<MediaViewerContent*>(openMediaViewer(&window, container, clip));
  ASSERT_NE(viewer, nullptr);
  auto* page = qobject_cast<ViewerVideoPage*>(viewer->page());
  ASSERT_NE(page, nullptr);
  ASSERT_EVENTUALLY(page->isReady());
  // A player is kept under the message's client id and the attachment's id, joined by a slash.
  std::shared_ptr<VideoPlayback> playback = viewer->videoSlot()->playbackOf(QStringLiteral("v1/local-v1"));
  ASSERT_NE(playback, nullptr);
  EXPECT_FALSE(playback->isPlaying()) << "a video opens paused";
  // Still uploading: nothing to reply to or forward.
  EXPECT_FALSE(viewer->findChild<MediaIconButton*>(QStringLiteral("viewer.reply"))->interactive());

  // Declared before the subscriptions that write to these variables, so they outlive them. The
  // optional tells "nothing heard yet" from a position of zero.
  std::optional<milliseconds> position;
  milliseconds length{0};
  Subscription positions = playback->position().listen([&](const milliseconds& p) { position = p; });
  Subscription lengths = playback->duration().listen([&](const milliseconds& d) { length = d; });
  // Checked right after listening, with no events processed in between, so the stream has to hand
  // over its latest value during listen itself. The bound is below 3000 to leave room for the
  // file's exact length.
  EXPECT_GT(length, milliseconds(2500));
  QTest::keyClick(viewer, Qt::Key_Space);
  ASSERT_EVENTUALLY(playback->isPlaying());
  // Proves that time really advances, which isPlaying alone would not show.
  EXPECT_EVENTUALLY(position && *position > milliseconds(300));
  // A subscriber that comes while it plays hears that first.
  std::optional<bool> first;
  // Keeps only the first value, as later ones would hide a wrong start. Comparing the optional
  // with true below fails both for false and for no value at all.
  Subscription late = playback->playing().listen([&](const bool& p) {
    if (!first) first = p;
  });
  EXPECT_EQ(first, true);
  // The button toggles, so pressing it during playback pauses. From here on the position can pass
  // 1800 ms only through a seek.
  page->playButton()->accessiblePress();
  ASSERT_EVENTUALLY(!playback->isPlaying());

  // Letting go of the position bar seeks.
  auto* scrubber = viewer->findChild<ViewerScrubber*>(QStringLiteral("viewer.position"));
  ASSERT_NE(scrubber, nullptr);
  // Without a known length a place on the bar cannot be turned into a time.
  ASSERT_EVENTUALLY(scrubber->total() > milliseconds(0));
  // A fixed width makes the target predictable. The press at x = 330 of 400 is 82.5% of the way,
  // about 2475 ms of three seconds if the track filled the whole width; the 1800 ms bound leaves
  // room for margins and for an inexact seek.
  scrubber->resize(400, 36);
  QTest::mousePress(scrubber, Qt::LeftButton, {}, QPoint(scrubber->width() - 70, 18));
  // The press only starts a drag; the seek follows on release.
  EXPECT_TRUE(scrubber->isDragging());
  QTest::mouseRelease(scrubber, Qt::LeftButton, {}, QPoint(scrubber->width() - 70, 18));
  EXPECT_EVENTUALLY(position && *position > milliseconds(1800));
}

// Shows three keys back to back without returning to the event loop, so the slot must give up each
// earlier player even if its opening has not been dealt with yet.
TEST_F(MediaViewerTest, MovingOnQuicklyKeepsOnlyTheLastPlayer) {
  int made = 0;
  int disposed = 0;
  // A player that opens successfully, shows nothing and only counts its disposal.
  struct CountingPlayback final : VideoPlayback {
    // Points at the test's counter, not a member of its own, so the count can still be read after
    // the player is freed.
    int* disposed;
    explicit CountingPlayback(int* d) : disposed(d) {}
    QCoro::Task<bool> openFile(QString) override { co_return true; }
    QCoro::Task<bool> openUrl(QUrl) override { co_return true; }
    void play() override {}
    void pause() override {}
    void seek(milliseconds) override {}
    bool isPlaying() const override { return false; }
    Stream<bool> playing() const override { return Stream<bool>::of({false}); }
    Stream<milliseconds> duration() const override { return Stream<milliseconds>::of({milliseconds(0)}); }
    Stream<milliseconds> position() const override { return Stream<milliseconds>::of({milliseconds(0)}); }
    QWidget* view() override { return nullptr; }
    void dispose() override { ++*disposed; }
  };
  // The slot gets a maker of players and a resolver of addresses, so the test can count the first
  // and answer the second without a network.
  ViewerVideoSlot slot(
      [&]() -> std::shared_ptr<VideoPlayback> {
        ++made;
        return std::make_shared<CountingPlayback>(&disposed);
      },
      [](Attachment) -> QCoro::Task<Result<QUrl>> { co_return Ok{QUrl(QStringLiteral("https://storage.test/v"))}; });
  Attachment video;
  video.id = QStringLiteral("m-v");
  video.mimeType = QStringLiteral("video/mp4");
  // The attachment is the same each time; only the key differs. So it is the key that decides
  // whether a new player is made.
  slot.show(QStringLiteral("a"), video);
  slot.show(QStringLiteral("b"), video);
  slot.show(QStringLiteral("c"), video);
  slot.show(QStringLiteral("c"), video);
  EXPECT_EQ(made, 3) << "showing the same key again does not reopen it";
  // Showing b disposes a's player and showing c disposes b's. The repeated c disposes nothing, and
  // dispose() at the end brings the count to 3.
  EXPECT_EQ(disposed, 2);
  EXPECT_EVENTUALLY(slot.isReady(QStringLiteral("c")));
  // An opening of a that ends late must not make it count as ready.
  EXPECT_FALSE(slot.isReady(QStringLiteral("a")));
  slot.dispose();
  EXPECT_EQ(disposed, 3);
}

// Drags across the middle of a viewer's page area.
void dragViewerPage(QWidget* viewer, const QString& stageKey, int dx) {
  auto* stage = viewer->findChild<QWidget*>(stageKey);
  // In a helper, ASSERT only returns from the helper. The test itself goes on, with the failure
  // recorded.
  ASSERT_NE(stage, nullptr);
  // Pointer events go to the innermost child under the pointer, as they would for a real one; the
  // stage itself is used when nothing covers its middle. The point is then mapped from the stage
  // to that target.
  QWidget* under = stage->childAt(stage->rect().center());
  QWidget* target = under ? under : stage;
  dragPointer(target, target->mapFrom(stage, stage->rect().center()), dx);
}

// Uses three items that differ in what their menu can offer: c1 has no caption, c2 has one made of
// spaces, and c3 has no server id.
TEST_F(MediaViewerTest, ANarrowWindowGetsThePhoneLayoutAndADragPages) {
  QList<Message> items{photoMessage("c1", 1), photoMessage("c2", 2), photoMessage("c3", 3)};
  items[1].content = ImageContent{items[1].content.attachments().front(), QStringLiteral("  ")};
  // Still uploading: no server id.
  items[2].id.reset();
  ProviderContainer container = containerWith(items);
  // Set before opening, so the viewer starts out in the narrow layout.
  window.resize(420, 760);
  QPointer<QWidget> opened = openMediaViewer(&window, container, items[0]);
  auto* viewer = qobject_cast<MediaViewerContent*>(opened.data());
  ASSERT_NE(viewer, nullptr);
  ASSERT_EVENTUALLY(viewer->items().size() == 3 && !viewer->twoPane());
  EXPECT_EQ(viewer->findChild<QWidget*>(QStringLiteral("viewer.previous")), nullptr);
  auto* count = viewer->findChild<TlText*>(QStringLiteral("viewer.count"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->text(), "1 of 3");
  // Asks for the entries anew on each call, since they depend on the current item. An entry
  // without a key becomes an empty string, so it breaks the comparison instead of going unseen.
  const auto entryKeys = [viewer] {
    QStringList keys;
    for (const TlMenuItem& entry : viewer->moreEntries()) keys << entry.key.value_or(QString());
    return keys;
  };
  auto* more = viewer->findChild<MediaIconButton*>(QStringLiteral("viewer.more"));
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(entryKeys(), QStringList{"viewer.showInChat"});
  EXPECT_TRUE(more->interactive());

  // A short drag stays; a long one toward the start goes on, toward the end back.
  dragViewerPage(viewer, QStringLiteral("viewer.pages"), -20);
  // Lets a page turn queued by the short drag take effect, so the check below cannot pass merely
  // by being early.
  QCoreApplication::processEvents();
  EXPECT_EQ(viewer->index(), 0);
  dragViewerPage(viewer, QStringLiteral("viewer.pages"), -150);
  EXPECT_EVENTUALLY(viewer->index() == 1);
  EXPECT_EQ(count->text(), "2 of 3");
  // A caption of spaces can still be copied.
  EXPECT_EQ(entryKeys(), (QStringList{"viewer.showInChat", "viewer.copyCaption"}));
  // Takes the action's name, "copy", not the menu entry's key, "viewer.copyCaption". The text is
  // copied as it is, without trimming.
  viewer->runMore(QStringLiteral("copy"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "  ");
  QTest::keyClick(viewer, Qt::Key_Right);
  EXPECT_EQ(viewer->index(), 2);
  EXPECT_TRUE(entryKeys().isEmpty());
  EXPECT_FALSE(more->interactive()) << "nothing to offer for an upload without a caption";
  EXPECT_FALSE(viewer->findChild<MediaIconButton*>(QStringLiteral("viewer.reply"))->interactive());
  dragViewerPage(viewer, QStringLiteral("viewer.pages"), 150);
  EXPECT_EVENTUALLY(viewer->index() == 1);

  // Widening the window brings the desktop layout at the same item, without the menu.
  window.resize(1100, 760);
  // The same viewer changes its layout, so the pointer to it stays good, but its buttons are
  // looked up again: those of the narrow layout, such as "viewer.more", are gone.
  ASSERT_EVENTUALLY(viewer->twoPane());
  EXPECT_EQ(viewer->index(), 1);
  EXPECT_EQ(viewer->findChild<QWidget*>(QStringLiteral("viewer.more")), nullptr);
  EXPECT_NE(viewer->findChild<QWidget*>(QStringLiteral("viewer.previous")), nullptr);
  EXPECT_EQ(viewer->page()->objectName(), "viewer.page.c2");
}

// Unlike the media viewer, which keeps a reply button when narrow, the album viewer puts reply and
// forward into the menu.
TEST_F(MediaViewerTest, TheNarrowAlbumViewerOffersItsActionsInTheMenu) {
  Message album = photoMessage("alb", 4);
  QList<Attachment> parts;
  for (int i = 0; i < 3; ++i) {
    Attachment a = album.content.attachments().front();
    a.id = QStringLiteral("alb-%1").arg(i);
    parts.append(a);
  }
  album.content = AlbumContent{parts, QStringLiteral("trip")};
  ProviderContainer container = containerWith({});
  window.resize(420, 760);
  auto* viewer = qobject_cast<AlbumViewerContent*>(openAlbumViewer(&window, container, album, 0));
  ASSERT_NE(viewer, nullptr);
  ASSERT_EVENTUALLY(!viewer->twoPane());
  EXPECT_NE(viewer->findChild<QWidget*>(QStringLiteral("albumViewer.back")), nullptr);
  EXPECT_EQ(viewer->findChild<QWidget*>(QStringLiteral("albumViewer.hint")), nullptr);
  EXPECT_EQ(viewer->findChild<QWidget*>(QStringLiteral("albumViewer.thumb.2"))->size(), QSize(56, 56));
  QStringList keys;
  for (const TlMenuItem& entry : viewer->moreEntries()) keys << entry.key.value_or(QString());
  // The order counts as well. All four appear because the album has been sent and has a caption.
  EXPECT_EQ(keys, (QStringList{"albumViewer.reply", "albumViewer.forward", "albumViewer.showInChat",
                               "albumViewer.copyCaption"}));
  viewer->runMore(QStringLiteral("copy"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "trip");
  dragViewerPage(viewer, QStringLiteral("albumViewer.pages"), -150);
  EXPECT_EVENTUALLY(viewer->index() == 1);
  EXPECT_EQ(viewer->page()->objectName(), "albumViewer.page.1");
}

TEST_F(MediaViewerTest, TheAlbumStripScrollsTheCurrentThumbnailToTheMiddle) {
  Message album = photoMessage("alb", 4);
  QList<Attachment> parts;
  // Ten thumbnails of 56 pixels take at least 560, more than the 420 pixel window, so the strip
  // has to scroll.
  for (int i = 0; i < 10; ++i) {
    Attachment a = album.content.attachments().front();
    a.id = QStringLiteral("alb-%1").arg(i);
    parts.append(a);
  }
  album.content = AlbumContent{parts, std::nullopt};
  ProviderContainer container = containerWith({});
  window.resize(420, 760);
  auto* viewer = qobject_cast<AlbumViewerContent*>(openAlbumViewer(&window, container, album, 9));
  ASSERT_NE(viewer, nullptr);
  MediaThumbStrip* strip = viewer->strip();
  // Measured in the viewport's coordinates, so the result moves as the strip scrolls. A missing
  // thumbnail gives a null rectangle, which contains() rejects, and the wait continues.
  const auto placeOf = [&](int i) -> QRect {
    QWidget* thumb = viewer->findChild<QWidget*>(QStringLiteral("albumViewer.thumb.") + QString::number(i));
    return thumb ? QRect(thumb->mapTo(strip->viewport(), QPoint(0, 0)), thumb->size()) : QRect();
  };
  // The last of ten, opened narrow: in view at once, at the strip's end.
  ASSERT_EVENTUALLY(strip->viewport()->rect().contains(placeOf(9)));
  EXPECT_EQ(strip->horizontalScrollBar()->value(), strip->horizontalScrollBar()->maximum());
  // One in the middle of the album sits in the middle of the strip.
  QTest::keyClick(viewer, Qt::Key_Left);
  // With the press above this makes five steps, from 9 to 4. That thumbnail has enough strip on
  // both sides to be centred: leaving out gaps, its middle is at 4 × 56 + 28 = 252, with 308 after
  // it, and half the window is 210.
  for (int step = 0; step < 4; ++step) QTest::keyClick(viewer, Qt::Key_Left);
  EXPECT_EQ(viewer->index(), 4);
  EXPECT_EVENTUALLY(std::abs(placeOf(4).center().x() - strip->viewport()->rect().center().x()) <= 1);
  // A few thumbnails in a wide window sit together in the middle, unscrolled.
  window.resize(1100, 760);
  Message three = album;
  three.content = AlbumContent{parts.mid(0, 3), std::nullopt};
  // Opened while the narrow viewer still exists, so the thumbnails are searched for inside this
  // one.
  auto* wide = qobject_cast<AlbumViewerContent*>(openAlbumViewer(&window, container, three, 0));
  ASSERT_NE(wide, nullptr);
  ASSERT_EVENTUALLY(wide->twoPane());
  QWidget* first = wide->findChild<QWidget*>(QStringLiteral("albumViewer.thumb.0"));
  QWidget* last = wide->findChild<QWidget*>(QStringLiteral("albumViewer.thumb.2"));
  // The middle between the left edge of the first thumbnail and the right edge of the last. Edges
  // at 450 and 650, for example, give 550, half of 1100.
  EXPECT_EVENTUALLY(std::abs((first->mapTo(wide, QPoint(0, 0)).x() + last->mapTo(wide, QPoint(last->width(), 0)).x()) / 2 -
                             wide->width() / 2) <= 2);
  // A maximum of 0 means that everything fits and there is nothing to scroll.
  EXPECT_EQ(wide->strip()->horizontalScrollBar()->maximum(), 0);
}

// One reply click has to do four things: close the viewer, go to the chat, put its composer into
// reply mode for the message, and ask for the focus there.
TEST_F(MediaViewerTest, ReplyClosesTheViewerAndShowsTheChatReplying) {
  // Opened from the group's information: the chat is not on screen.
  auto router = std::make_shared<AppRouter>(
      appRouteTable([] { return false; }),
      [](const QString&, const RouterConfiguration*) { return std::optional<QString>(); },
      AppRoutes::groupInfo(QStringLiteral("chat-anna")));
  const Message photo = photoMessage("c1", 1);
  Message album = photoMessage("alb", 4);
  album.content = AlbumContent{{photo.content.attachments().front(), photo.content.attachments().front()}, std::nullopt};
  // Built by hand instead of with containerWith because it has to supply the router as well, which
  // the test keeps to read the location.
  ProviderContainer container({mediaRepositoryProvider.overrideWithValue(std::shared_ptr<MediaRepository>(repository)),
                               appRouterProvider.overrideWithValue(router),
                               chatMediaItemsProvider.overrideWith(
                                   [](Ref&, const QString&) -> QCoro::Task<QList<Message>> { co_return {}; })});
  // The chat's composer mode lives while a screen watches it.
  ComposerMode mode;
  // Keeps the mode alive between the clicks and copies each change into the variable declared
  // above, which must outlive it.
  auto watching = container.listen(composerModeOfProvider(QStringLiteral("chat-anna")),
                                   [&](const ComposerMode& now) { mode = now; });
  for (const Message& replied : {photo, album}) {
    // Both the location and the composer mode are put back, as the photo's pass leaves them at the
    // chat and replying. Otherwise the album's pass could meet those checks without its click
    // doing anything.
    router->go(AppRoutes::groupInfo(QStringLiteral("chat-anna")));
    container.read(composerModeOfProvider(QStringLiteral("chat-anna")).notifier())->clear();
    QPointer<QWidget> viewer = replied.content.as<AlbumContent>() ? openAlbumViewer(&window, container, replied, 1)
                                                                   : openMediaViewer(&window, container, replied);
    ASSERT_NE(viewer, nullptr);
    const QString key = replied.content.as<AlbumContent>() ? QStringLiteral("albumViewer.reply")
                                                           : QStringLiteral("viewer.reply");
    auto* reply = viewer->findChild<MediaIconButton*>(key);
    ASSERT_NE(reply, nullptr);
    ASSERT_TRUE(reply->interactive()) << key.toStdString();
    QTest::mouseClick(reply, Qt::LeftButton);
    // Here the viewer must really be deleted, not just hidden.
    EXPECT_EVENTUALLY(viewer.isNull());
    EXPECT_EQ(currentLocationOf(*router).toStdString(), "/chats/chat-anna");
    // Asserted before std::get below, which throws when the mode is of another kind.
    ASSERT_TRUE(std::holds_alternative<ComposerReplying>(mode));
    // The reply is to the whole message, also when it was started from the second picture of an
    // album.
    EXPECT_EQ(std::get<ComposerReplying>(mode).message.clientId, replied.clientId);
    EXPECT_EQ(container.read(composerFocusRequestProvider), std::optional<QString>(QStringLiteral("chat-anna")));
  }
}

TEST(ViewerPagesTest, PicturesFitTheirPage) {
  Attachment a;
  a.width = 4000;
  a.height = 3000;
  const QSizeF big = containedSize(a, QSizeF(760, 500));
  // The smaller of the two scales wins: 760 / 4000 is 0.19 and 500 / 3000 is about 0.1667, which
  // gives 666.67 × 500.
  EXPECT_NEAR(big.width(), 666.67, 0.01);
  EXPECT_DOUBLE_EQ(big.height(), 500);
  a.width = 100;
  a.height = 50;
  // Small pictures are enlarged to fit: the scales are 7.6 and 10, so 100 × 50 becomes 760 × 380.
  EXPECT_EQ(containedSize(a, QSizeF(760, 500)), QSizeF(760, 380));
  a.width.reset();
  // One missing dimension is enough for the fallback, although the height is still 50. It has a
  // 4:3 shape, but at 500 × 375 it is smaller than the 666.67 × 500 that a real 4:3 picture would
  // get.
  EXPECT_EQ(containedSize(a, QSizeF(760, 500)), QSizeF(500, 375));
  // A page without a usable size still yields a positive one, 300 × 225, again 4:3.
  EXPECT_EQ(containedSize(a, QSizeF(-1, -1)), QSizeF(300, 225));
}

}  // namespace
}  // namespace talvio
