// Attaching: the preview's selection and caption rules, the preview dialog,
// files dropped on a chat (sent through the dev backend) and the location
// picker's panels.

#include "core/di/provider_container.h"
#include "core/network/backend_capabilities.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/delay.h"
#include "core/utils/reactive/stream_controller.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_text.h"
#include "features/chats/application/chat_providers.h"
#include "features/media/application/device_location.h"
#include "features/media/application/media_picker.h"
#include "features/media/application/media_preview_selection.h"
#include "features/media/media_backend.h"
#include "features/media/presentation/attach_flow.h"
#include "features/media/presentation/chat_drop_target.h"
#include "features/media/presentation/location_picker.h"
#include "features/media/presentation/map_card.h"
#include "features/media/presentation/media_preview_dialog.h"
#include "features/media/presentation/media_preview_screen.h"
#include "features/media/presentation/media_thumb_strip.h"
#include "features/media/presentation/preview_caption_edit.h"
#include "features/media/application/media_tool_providers.h"
#include "features/messages/application/conversation_state.h"
#include "l10n/app_localizations.h"
#include "support/event_loop.h"
#include "support/eventually.h"
#include "support/pointer_drag.h"
#include "support/ui_kit.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace mediatest;

// The path leads to no real file, so this suits only tests that go by name, type and size.
LocalFile fileNamed(const QString& name, const QString& mime) {
  LocalFile f;
  f.path = QStringLiteral("/nowhere/") + name;
  f.fileName = name;
  f.mimeType = mime;
  return f;
}

// Names restart at p0.jpg on each call, so adding a second batch repeats names; the items are then
// told apart by their keys.
QList<LocalFile> photos(int count) {
  QList<LocalFile> files;
  for (int i = 0; i < count; ++i) files.append(fileNamed(QStringLiteral("p%1.jpg").arg(i), QStringLiteral("image/jpeg")));
  return files;
}

TEST(MediaPreviewRulesTest, TheSelectionHoldsTenAndKeepsItsKeys) {
  // Twelve files give ten items with keys 0 to 9, and 12 - 10 = 2 are left out.
  MediaPreviewSelection twelve(photos(12));
  EXPECT_EQ(twelve.items().size(), 10);
  EXPECT_EQ(twelve.items().last().key, 9);
  EXPECT_EQ(twelve.leftOut(), 2);

  MediaPreviewSelection nine(photos(9));
  int notified = 0;
  QObject::connect(&nine, &MediaPreviewSelection::changed, [&notified] { ++notified; });
  // Only one place is free: the first of the three gets index 9 and becomes current, the other two
  // are left out. The whole batch makes one notification.
  nine.add(photos(3));
  EXPECT_EQ(nine.items().size(), 10);
  EXPECT_EQ(nine.leftOut(), 2);
  EXPECT_EQ(nine.currentIndex(), 9);
  // Full: two PDFs and a photo leave out only the photo, and still notify.
  nine.add({fileNamed("a.pdf", "application/pdf"), fileNamed("b.pdf", "application/pdf"), photos(1)[0]});
  // The count is that of the latest add, 1, and not the sum 2 + 1. Documents are not counted.
  EXPECT_EQ(nine.leftOut(), 1);
  EXPECT_EQ(notified, 2);
  nine.select(nine.currentIndex());
  nine.select(40);
  EXPECT_EQ(notified, 2) << "selecting the current or a missing item says nothing";

  // Removing around the current item.
  struct Case {
    // The rows start from three items. Removing the current middle one keeps index 1, now the next
    // item; removing one before it moves the index down to 0, the same item; removing the current
    // last one steps back to 1.
    int current;
    int removed;
    int expected;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{1, 0, 0}, Case{2, 2, 1}}) {
    MediaPreviewSelection abc(photos(3));
    abc.select(c.current);
    abc.removeAt(c.removed);
    EXPECT_EQ(abc.currentIndex(), c.expected) << c.current << " " << c.removed;
  }
  MediaPreviewSelection keys(photos(3));
  // Keys 0 and 2 remain. The next item gets 3 rather than the freed 1 or the list's size, so a key
  // never names two different items in one selection.
  keys.removeAt(1);
  keys.add(photos(1));
  EXPECT_EQ(keys.items().last().key, 3);
  keys.showPickFailed();
  // The note comes as a pair, the widget's name and its text. The last argument says whether the
  // backend takes photos and videos in one message.
  EXPECT_EQ(previewNote(keys, AppLocalizations::english(), true)->first, "preview.notice");
  // A change to the selection clears the notice of the failed pick.
  keys.removeAt(0);
  EXPECT_FALSE(previewNote(keys, AppLocalizations::english(), true));

  // The note on separate messages appears only when the selection is mixed and the backend cannot
  // take a mixed album.
  MediaPreviewSelection mixed({photos(1)[0], fileNamed("v.mp4", "video/mp4")});
  EXPECT_TRUE(mixed.isMixed());
  EXPECT_EQ(previewNote(mixed, AppLocalizations::english(), false)->second,
            "Photos and videos go as separate messages.");
  EXPECT_FALSE(previewNote(mixed, AppLocalizations::english(), true));
  EXPECT_FALSE(isPreviewable({}));
  // A single document keeps the whole list out of the preview, and an empty list has nothing to
  // show.
  EXPECT_FALSE(isPreviewable({photos(1)[0], fileNamed("x.pdf", "application/pdf")}));
  EXPECT_TRUE(isPreviewable({fileNamed("v.mp4", "video/mp4")}));
}

TEST(MediaPreviewRulesTest, CaptionsCountCodePointsAndEnterSends) {
  const AppLocalizations& en = AppLocalizations::english();
  // The counter appears once 200 or fewer are left: 4096 - 3896 = 200 shows it, while 3895 leaves
  // 201 and shows nothing.
  EXPECT_EQ(previewCaptionCounter(QString(3896, 'a'), en), "200 characters left");
  EXPECT_FALSE(previewCaptionCounter(QString(3895, 'a'), en));
  EXPECT_EQ(previewCaptionCounter(QString(4095, 'a'), en), "1 character left");
  EXPECT_EQ(previewCaptionCounter(QString(4096, 'a'), en), "Limit of 4,096 characters reached");
  EXPECT_TRUE(previewCaptionFits(QString(4096, 'a')));
  EXPECT_FALSE(previewCaptionFits(QString(4097, 'a')));
  // A character outside the basic plane is one code point (two UTF-16 units).
  QString emoji;
  // This makes 4096 code points in 8192 UTF-16 units, so a limit that went by QString::size()
  // would refuse it.
  for (int i = 0; i < 4096; ++i) emoji += QString::fromUcs4(U"\U0001F600", 1);
  EXPECT_TRUE(previewCaptionFits(emoji));
  // The x is code point 4097 and is the only thing cut; no surrogate pair is split.
  EXPECT_EQ(previewCaptionLimited(emoji + QStringLiteral("x")), emoji);

  int sent = 0;
  const std::function<void()> send = [&sent] { ++sent; };
  // Defaults to a plain key press, so each check below names only what differs from it.
  const auto key = [](int k, Qt::KeyboardModifiers m = {}, QEvent::Type t = QEvent::KeyPress) {
    return QKeyEvent(t, k, m);
  };
  // True means that the key was used up and the editor must not see it. The second argument says
  // that an input method is composing.
  EXPECT_TRUE(previewCaptionKey(key(Qt::Key_Return), false, true, send));
  EXPECT_TRUE(previewCaptionKey(key(Qt::Key_Enter, Qt::KeypadModifier), false, true, send));
  EXPECT_EQ(sent, 2);
  // Shift with Return is left to the editor, which can then break the line.
  EXPECT_FALSE(previewCaptionKey(key(Qt::Key_Return, Qt::ShiftModifier), false, true, send));
  EXPECT_FALSE(previewCaptionKey(key(Qt::Key_Return), true, true, send)) << "an input method is composing";
  EXPECT_FALSE(previewCaptionKey(key(Qt::Key_Return, {}, QEvent::KeyRelease), false, true, send));
  // With the third argument false, Return is not a send key at all and goes back to the editor.
  // This differs from the next check, where it is a send key with nothing to call and is still
  // used up.
  EXPECT_FALSE(previewCaptionKey(key(Qt::Key_Return), false, false, send));
  EXPECT_TRUE(previewCaptionKey(key(Qt::Key_Return), false, true, {})) << "no line break even when it cannot send";
  // Still 2: none of the checks since the Return and Enter presses has called send.
  EXPECT_EQ(sent, 2);
}

// Files dropped on a chat, sent to the dev backend.
class DropTargetTest : public MediaBackendTest {
 protected:
  void SetUp() override {
    MediaBackendTest::SetUp();
    ensureUiKit();
    waits_.emplace(std::chrono::seconds(30));
    // The chat stream gives one empty value, so titles fall back to the text for an unknown chat.
    app = std::make_unique<ProviderContainer>(std::vector<Override>{
        mediaSenderProvider.overrideWithValue(std::make_shared<MediaSender>(makeSender())),
        backendCapabilitiesProvider.overrideWithValue(BackendCapabilities{}),
        openChatProvider.overrideWith(
            [](Ref&, const QString&) { return Stream<std::optional<Chat>>::of({std::optional<Chat>()}); })});
    screen.resize(900, 700);
    // The messenger is put on the screen so that a refused drop has a place for its note, which
    // the folder test reads back from here.
    messenger = new SnackBarMessenger(&screen);
    target = new ChatDropTarget(&screen, *app, kChat, [] { return true; });
    screen.show();
  }

  // Returns the full path. The file is closed when the function returns, so its bytes are on disk
  // before the path is dropped. Using a name twice replaces the first file.
  QString fileOf(const QString& name, const QByteArray& bytes) {
    QFile out(dropped.filePath(name));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return out.fileName();
  }

  // Null while no preview is open. The search starts at the top-level window, since the dialog
  // need not be a child of the chat's own widget.
  MediaPreviewDialog* openDialog() { return screen.window()->findChild<MediaPreviewDialog*>(); }

  std::optional<LongerWaits> waits_;
  QTemporaryDir dropped;
  QWidget screen;
  SnackBarMessenger* messenger = nullptr;
  std::unique_ptr<ProviderContainer> app;
  ChatDropTarget* target = nullptr;
};

TEST_F(DropTargetTest, ADroppedPhotoIsPreviewedAndSentAndOtherFilesGoAtOnce) {
  const QString photo = fileOf(QStringLiteral("beach.jpg"), jpegOf(120, 80));
  target->drop({QUrl::fromLocalFile(photo)});
  MediaPreviewDialog* dialog = nullptr;
  ASSERT_EVENTUALLY((dialog = openDialog()) != nullptr);
  // The target stays busy for as long as its preview is open, and that is what makes it ignore the
  // next drop.
  EXPECT_TRUE(target->isBusy());
  EXPECT_EQ(dialog->selection()->items().size(), 1);
  // A second drop while the preview is open is ignored.
  target->drop({QUrl::fromLocalFile(photo)});
  QTest::keyClicks(dialog->caption(), QStringLiteral("sunset"));
  QTest::keyClick(dialog->caption(), Qt::Key_Return);
  // One message, although the photo was dropped twice.
  ASSERT_EVENTUALLY(sentIds().size() == 1u);
  EXPECT_EVENTUALLY(!target->isBusy());

  // A PDF and a file without an extension go at once, one message each.
  const QString pdf = fileOf(QStringLiteral("plan.pdf"), QByteArray(2000, 'p'));
  const QString plain = fileOf(QStringLiteral("blob0042"), QByteArray(300, 'r'));
  target->drop({QUrl::fromLocalFile(pdf), QUrl::fromLocalFile(plain)});
  // The ids add up over the test: the photo's message and one for each of the two files.
  ASSERT_EVENTUALLY(sentIds().size() == 3u);
  // The content is plain letters, yet without an extension the file gets the general binary type.
  EXPECT_EQ(droppedFilesOf({QUrl::fromLocalFile(plain)}).files.front().mimeType, "application/octet-stream");
}

TEST_F(DropTargetTest, EveryPickedItemIsSentOrNamedInTheNote) {
  // Eleven photos, two of them in formats no reader here decodes: ten are
  // previewed and the note names the one left out; those two go as files.
  QList<QUrl> urls;
  for (int i = 0; i < 11; ++i) {
    if (i == 2) {
      // Only a header naming the format, then filler: enough to be told apart as a picture file,
      // but with no picture to decode.
      urls.append(QUrl::fromLocalFile(fileOf(QStringLiteral("c.avif"), QByteArray("....ftypavif") + QByteArray(500, 'a'))));
    } else if (i == 4) {
      urls.append(QUrl::fromLocalFile(fileOf(QStringLiteral("e.heic"), QByteArray("....ftypheic") + QByteArray(500, 'h'))));
    } else {
      // The width grows with the number, so no two photos are the same picture.
      urls.append(QUrl::fromLocalFile(fileOf(QStringLiteral("p%1.jpg").arg(i), jpegOf(40 + i, 30))));
    }
  }
  target->drop(urls);
  MediaPreviewDialog* dialog = nullptr;
  ASSERT_EVENTUALLY((dialog = openDialog()) != nullptr);
  // The avif and heic files count towards the ten. The eleventh file, p10.jpg, is the one left
  // out.
  EXPECT_EQ(dialog->selection()->items().size(), 10);
  const auto note = previewNote(*dialog->selection(), AppLocalizations::english(), true);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->second, QStringLiteral("Only 10 can go in one message, so 1 was left out."));
  QTest::keyClick(dialog->caption(), Qt::Key_Return);
  // One album with the eight photos, and one message each for the avif and the heic file.
  ASSERT_EVENTUALLY(sentIds().size() == 3u);
  QStringList names;
  for (const auto& sent : sentIds()) {
    // Looks up the stored message behind each sent id, so the names checked are those of the
    // messages and not those of the selection.
    const std::optional<Message> stored = row(QString::fromStdString(sent["clientMessageId"].get<std::string>()));
    ASSERT_TRUE(stored);
    for (const Attachment& a : stored->content.attachments()) names.append(a.fileName);
  }
  // Sorted because the order of the three messages is not what is tested here. The list has ten
  // names, without p10.jpg.
  names.sort();
  EXPECT_EQ(names, (QStringList{"c.avif", "e.heic", "p0.jpg", "p1.jpg", "p3.jpg", "p5.jpg", "p6.jpg", "p7.jpg",
                                "p8.jpg", "p9.jpg"}));
}

TEST(MediaPickerTest, ThePhotoAndVideoChoiceHidesNoPictureOrVideoFile) {
  // The filter is one string, a label followed by its patterns in brackets. The avif and heic
  // patterns must be in it even though such files go out as plain files, or the user could not see
  // them in the file dialog.
  const QString filter = photosAndVideosFilter(AppLocalizations::english());
  for (const char* pattern : {"*.jpg", "*.jpeg", "*.png", "*.gif", "*.webp", "*.avif", "*.heic", "*.mp4", "*.mov",
                              "*.webm", "*.mkv"}) {
    EXPECT_TRUE(filter.contains(QLatin1String(pattern))) << pattern;
  }
  EXPECT_TRUE(filter.startsWith(QStringLiteral("Photos and videos (")));
  EXPECT_FALSE(filter.contains(QStringLiteral("*.pdf")));
}

TEST_F(DropTargetTest, FoldersAndDeviceFilesAreRefusedWithANote) {
  QDir(dropped.path()).mkdir(QStringLiteral("holiday"));
  // A folder is counted rather than opened: its content is not collected, and the count is what
  // the note is made from.
  const DroppedFiles folder = droppedFilesOf({QUrl::fromLocalFile(dropped.filePath(QStringLiteral("holiday")))});
  EXPECT_TRUE(folder.files.isEmpty());
  EXPECT_EQ(folder.folders, 1);
  target->drop({QUrl::fromLocalFile(dropped.filePath(QStringLiteral("holiday")))});
  // Checked without waiting, because a refusal shows its note within the drop itself.
  ASSERT_NE(messenger->current(), nullptr);
  EXPECT_EQ(messenger->current()->notice().message, "Folders cannot be sent. Drop the files inside it.");

  // This path exists but is a device, not a regular file, so it is counted apart from the folders.
  const DroppedFiles device = droppedFilesOf({QUrl::fromLocalFile(QStringLiteral("/dev/null"))});
  EXPECT_TRUE(device.files.isEmpty());
  EXPECT_EQ(device.specials, 1);
  EXPECT_EQ(droppedRefusalNote(device, AppLocalizations::english().mediaScreen()), "Only regular files can be sent.");
  // Nothing usable: no preview and nothing sent; a folder beside a photo previews the photo alone.
  const QString photo = fileOf(QStringLiteral("p.jpg"), jpegOf(40, 30));
  target->drop({QUrl::fromLocalFile(dropped.filePath(QStringLiteral("holiday"))), QUrl::fromLocalFile(photo)});
  MediaPreviewDialog* dialog = nullptr;
  ASSERT_EVENTUALLY((dialog = openDialog()) != nullptr);
  EXPECT_EQ(dialog->selection()->items().size(), 1);
  QTest::keyClick(dialog, Qt::Key_Escape);
  // The flow must have ended before the sent messages are counted, or a late send would go unseen.
  EXPECT_EVENTUALLY(!target->isBusy());
  EXPECT_EQ(sentIds().size(), 0u);
}

TEST_F(DropTargetTest, ThePreviewDialogAddsRemovesAndCancels) {
  const QString a = fileOf(QStringLiteral("a.jpg"), jpegOf(40, 30));
  const QString b = fileOf(QStringLiteral("b.jpg"), jpegOf(40, 30));
  // The dialog writes its answer here. The pointer is shared so that the answer can still be read
  // when the dialog is gone; an empty value means that nothing is to be sent.
  auto outcome = std::make_shared<std::optional<MediaPreviewSend>>();
  QList<LocalFile> twelve;
  // Two files in turn, six times each: repeats are not merged, so twelve items reach the limit of
  // ten.
  for (int i = 0; i < 12; ++i) twelve.append(pickedFileAt(i % 2 ? a : b));
  auto* dialog = new MediaPreviewDialog(*app, kChat, twelve, outcome);
  TlModalRoute::open(&screen, dialog);
  EXPECT_EQ(dialog->selection()->items().size(), 10);
  // A full selection offers no button to add more. It comes back below, once one item is removed.
  EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("preview.dialog.addMore")), nullptr);
  ASSERT_NE(dialog->findChild<QWidget*>(QStringLiteral("preview.leftOut")), nullptr);
  // The fixture's chat stream holds no chat, so the title has no name to show.
  EXPECT_EQ(dialog->titleText()->text(), "Send 10 items to Unknown");
  // In a fresh selection the item at position 3 also has key 3, so the name finds the fourth item
  // either way.
  auto* remove = dialog->findChild<QWidget*>(QStringLiteral("preview.dialog.remove.3"));
  ASSERT_NE(remove, nullptr);
  QTest::mouseClick(remove, Qt::LeftButton);
  EXPECT_EQ(dialog->selection()->items().size(), 9);
  EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("preview.dialog.addMore")), nullptr);
  EXPECT_TRUE(dialog->controller()->canSend());
  // Pressed in the caption, where the user is typing, to show that the field does not keep Escape
  // for itself.
  QTest::keyClick(dialog->caption(), Qt::Key_Escape);
  EXPECT_FALSE(outcome->has_value()) << "Escape sends nothing";
}

TEST_F(DropTargetTest, ANarrowWindowPreviewsFullWindowOneItemAtATime) {
  const QString a = fileOf(QStringLiteral("a.jpg"), jpegOf(40, 30));
  const QString b = fileOf(QStringLiteral("b.jpg"), jpegOf(40, 30));
  QWidget narrow;
  // At 600 pixels wide the preview opens as a full screen, while the fixture's 900 pixel screen
  // gets the dialog.
  narrow.resize(600, 800);
  narrow.show();
  bool closed = false;
  // The files are taken by value, so the coroutine has its own list after the temporary one is
  // gone.
  spawn([](QWidget* where, ProviderContainer* app, QList<LocalFile> files, bool* closed) -> QCoro::Task<> {
    co_await openMediaPreview(where, *app, kChat, files);
    *closed = true;
  }(&narrow, app.get(), {pickedFileAt(a), pickedFileAt(b)}, &closed));
  MediaPreviewScreen* screen = nullptr;
  ASSERT_EVENTUALLY((screen = narrow.window()->findChild<MediaPreviewScreen*>()) != nullptr);
  auto* title = screen->findChild<TlText*>(QStringLiteral("preview.title"));
  EXPECT_EQ(title->text(), "1 of 2");
  QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("preview.thumb.1")), Qt::LeftButton);
  EXPECT_EQ(title->text(), "2 of 2");
  // A drag toward the end goes back, one toward the start on; a short one stays.
  const auto dragPage = [&](int dx) {
    auto* pages = screen->findChild<QWidget*>(QStringLiteral("preview.pages"));
    // Drags on the widget under the centre, as a pointer would. childAt gives null where no child
    // lies, and then the container itself is dragged.
    QWidget* page = pages->childAt(pages->rect().center());
    dragPointer(page ? page : pages, (page ? page : pages)->rect().center(), dx);
  };
  dragPage(150);
  EXPECT_EVENTUALLY(title->text() == "1 of 2");
  dragPage(-20);
  // Gives a page change set off by the short drag the chance to happen before the title is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(title->text(), "1 of 2");
  dragPage(-150);
  EXPECT_EVENTUALLY(title->text() == "2 of 2");
  QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("preview.remove")), Qt::LeftButton);
  // With one item left the title names what it is instead of a position, and the last item offers
  // no remove button.
  EXPECT_EQ(title->text(), "1 photo");
  EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("preview.remove"))->isVisible());
  QTest::keyClick(screen, Qt::Key_Escape);
  // Set after openMediaPreview has returned, so the count of sent messages below is final for this
  // preview.
  EXPECT_EVENTUALLY(closed);
  EXPECT_EQ(sentIds().size(), 0u);
}

// Finds a video's length after a moment, counting what it was asked.
class CountingProbe final : public VideoProbe {
 public:
  // The path is taken by value because it is read again after the wait. The request is noted
  // before the wait, so a probe counts as soon as it starts, even one that finds nothing.
  QCoro::Task<std::optional<VideoInfo>> probe(QString path) override {
    asked.append(path);
    // The delay leaves time for the test to see the page before the length is known.
    co_await delayFor(std::chrono::milliseconds(150));
    if (path.endsWith(QLatin1String("silent.mp4"))) co_return std::nullopt;
    co_return VideoInfo{std::chrono::seconds(42), 640, 360};
  }
  QStringList asked;
};

// Whether a thumbnail shows whole inside its strip.
bool showsWhole(QWidget* thumb, QScrollArea* strip) {
  // A thumbnail or strip that does not exist yet counts as not shown, so the check can be repeated
  // while the page is being built.
  if (!thumb || !strip) return false;
  // Compared in the viewport's coordinates, so the scroll position is included. A thumbnail that
  // is cut off at an edge does not count.
  const QRect at(thumb->mapTo(strip->viewport(), QPoint(0, 0)), thumb->size());
  return strip->viewport()->rect().contains(at);
}

TEST(MediaPreviewScreenTest, AVideoShowsItsProbedLengthAndTheStripFollowsTheCurrentItem) {
  ensureUiKit();
  auto probe = std::make_shared<CountingProbe>();
  ProviderContainer app({videoProbeProvider.overrideWithValue(std::shared_ptr<VideoProbe>(probe)),
                         backendCapabilitiesProvider.overrideWithValue(BackendCapabilities{}),
                         openChatProvider.overrideWith([](Ref&, const QString&) {
                           return Stream<std::optional<Chat>>::of({std::optional<Chat>()});
                         })});
  QList<LocalFile> files;
  LocalFile clip = fileNamed(QStringLiteral("clip.mp4"), QStringLiteral("video/mp4"));
  // Divided by 1024 * 1024 this is 12.3, the figure expected below; divided by a million it would
  // read 12.9.
  clip.sizeBytes = 12'897'485;
  files.append(clip);
  LocalFile silent = fileNamed(QStringLiteral("silent.mp4"), QStringLiteral("video/mp4"));
  silent.sizeBytes = 12'897'485;
  files.append(silent);
  // Two videos and eight photos fill the selection to its limit of ten.
  files.append(photos(8));
  auto outcome = std::make_shared<std::optional<MediaPreviewSend>>();
  QWidget narrow;
  narrow.resize(360, 640);
  narrow.show();
  auto* screen = new MediaPreviewScreen(app, kChat, files, outcome);
  TlModalRoute::open(&narrow, screen);
  const auto detailsShown = [&] {
    // Reads the details from the page's accessible name, which gives an empty text while the page
    // is missing.
    auto* page = screen->findChild<QWidget*>(QStringLiteral("preview.page.0"));
    return page ? page->accessibleName() : QString();
  };
  // The file's size while the probe runs, then the length it found.
  EXPECT_EQ(detailsShown(), "Video 1 of 10, 12.3 MB");
  EXPECT_EVENTUALLY(detailsShown() == "Video 1 of 10, 0:42 · 12.3 MB");
  // A probe that finds nothing leaves the size alone; each video is probed once.
  screen->selection()->select(1);
  // One request for each video so far. The later check for 2 shows that going back to either of
  // them asks for nothing more.
  EXPECT_EVENTUALLY(probe->asked.size() == 2);
  screen->selection()->select(0);
  // Typing updates the preview, and the length found earlier must still be there afterwards.
  QTest::keyClicks(screen->caption(), QStringLiteral("hi"));
  EXPECT_EQ(detailsShown(), "Video 1 of 10, 0:42 · 12.3 MB");
  screen->selection()->select(1);
  // The condition is never true, so this runs the event loop for the full 300 ms, twice a probe's
  // delay. A repeated probe would have started and ended by then.
  processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("preview.page.1"))->accessibleName(), "Video 2 of 10, 12.3 MB");
  EXPECT_EQ(probe->asked.size(), 2);

  // Ten thumbnails do not fit 360 px: the strip scrolls to keep the current one whole.
  MediaThumbStrip* strip = screen->strip();
  ASSERT_NE(strip, nullptr);
  // Without this the checks below would prove nothing, as thumbnails that all fit need no
  // scrolling.
  EXPECT_GT(strip->widget()->minimumSizeHint().width(), strip->viewport()->width());
  // Jumps from end to end and into the middle, so the strip has to scroll in both directions.
  for (int current : {9, 4, 0, 7}) {
    screen->selection()->select(current);
    const QString key = QStringLiteral("preview.thumb.") + QString::number(current);
    EXPECT_EVENTUALLY(showsWhole(screen->findChild<QWidget*>(key), strip)) << current;
  }
  // The wheel scrolls the strip; a tapped thumbnail shows its item.
  QWidget* last = screen->findChild<QWidget*>(QStringLiteral("preview.thumb.9"));
  // With item 7 current the last thumbnail is out of view, so it can only be the wheel that brings
  // it in.
  EXPECT_FALSE(showsWhole(last, strip));
  for (int turn = 0; turn < 4 && !showsWhole(last, strip); ++turn) {
    // A vertical turn of two notches, 120 each, must move the strip sideways. It is sent to the
    // viewport, where a scroll area gets its wheel events, and at most four times, so a strip that
    // does not move fails the check instead of looping.
    QWheelEvent wheel(QPointF(20, 20), strip->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(strip->viewport(), &wheel);
  }
  ASSERT_TRUE(showsWhole(last, strip));
  // The click goes to the thumbnail's centre, so the strip had to be scrolled to it first.
  QTest::mouseClick(last, Qt::LeftButton);
  EXPECT_EQ(screen->selection()->currentIndex(), 9);
  EXPECT_EQ(screen->page()->objectName(), "preview.page.9");
}

// Both layouts of the preview show one controller: the chat's name as it
// arrives, the note as the backend changes, and a full caption's counter
// emphasised and announced.
TEST(MediaPreviewLayoutsTest, BothLayoutsFollowTheChatTheBackendAndAFullCaption) {
  ensureUiKit();
  // What differs between the two layouts; the checks in the loop are the same for both.
  struct Layout {
    const char* name;
    // Builds the layout behind their common base type. The caller opens the result as a route.
    std::function<TlRouteContent*(ProviderContainer&, QList<LocalFile>, std::shared_ptr<std::optional<MediaPreviewSend>>)>
        open;
    // The text that names the chat.
    QString namedIn;
    // The control the counter must stay clear of, beside the caption.
    QString sendBeside;
  };
  const QList<Layout> layouts{
      {"dialog",
       [](ProviderContainer& app, QList<LocalFile> files, std::shared_ptr<std::optional<MediaPreviewSend>> outcome) {
         return new MediaPreviewDialog(app, kChat, std::move(files), std::move(outcome));
       },
       QStringLiteral("Send 2 items to Anna Keller"), QString()},
      {"screen",
       [](ProviderContainer& app, QList<LocalFile> files, std::shared_ptr<std::optional<MediaPreviewSend>> outcome) {
         return new MediaPreviewScreen(app, kChat, std::move(files), std::move(outcome));
       },
       QStringLiteral("To Anna Keller"), QStringLiteral("preview.send")},
  };
  for (const Layout& layout : layouts) {
    // The stream and the flag are captured by reference in the overrides, so both are declared
    // before the container and outlive it. The window comes after the container, so the preview
    // inside it goes first.
    StreamController<std::optional<Chat>> chat;
    bool mixedAlbums = true;
    // Reads the flag each time the provider is built, so a change takes effect only when the
    // provider is invalidated.
    ProviderContainer app({backendCapabilitiesProvider.overrideWith([&mixedAlbums](Ref&) {
                             BackendCapabilities capabilities;
                             capabilities.mixedAlbums = mixedAlbums;
                             return capabilities;
                           }),
                           openChatProvider.overrideWith([&chat](Ref&, const QString&) { return chat.stream(); })});
    QWidget window;
    // Each layout gets a width that suits it. The name is a C string, so it is compared as a
    // std::string and not by address.
    window.resize(layout.name == std::string("dialog") ? 900 : 400, 700);
    window.show();
    auto outcome = std::make_shared<std::optional<MediaPreviewSend>>();
    TlRouteContent* preview =
        layout.open(app, {photos(1)[0], fileNamed(QStringLiteral("v.mp4"), QStringLiteral("video/mp4"))}, outcome);
    TlModalRoute::open(&window, preview);
    const auto shows = [preview](const QString& text) {
      for (const TlText* t : preview->findChildren<TlText*>()) {
        // Visibility is asked relative to the preview, so a text hidden inside it does not count.
        if (t->isVisibleTo(preview) && t->text() == text) return true;
      }
      return false;
    };
    Chat anna;
    anna.id = kChat;
    anna.kind = DirectChatKind{QStringLiteral("user-anna"), QStringLiteral("Anna Keller"), std::nullopt};
    // The chat arrives only after the preview is open, so the name must get there by an update and
    // not at construction.
    chat.add(std::optional<Chat>(anna));
    EXPECT_EVENTUALLY(shows(layout.namedIn)) << layout.name;

    EXPECT_EQ(preview->findChild<QWidget*>(QStringLiteral("preview.split")), nullptr) << layout.name;
    // Changing the flag alone tells nobody; the invalidation below makes the provider read it
    // again and the open preview follow.
    mixedAlbums = false;
    app.invalidate(backendCapabilitiesProvider);
    QWidget* split = nullptr;
    // The note may exist and still be hidden, so both are asked. The assignment in the condition
    // finds it afresh on each try.
    EXPECT_EVENTUALLY((split = preview->findChild<QWidget*>(QStringLiteral("preview.split"))) && split->isVisibleTo(preview))
        << layout.name;

    auto* caption = preview->findChild<PreviewCaptionEdit*>();
    ASSERT_NE(caption, nullptr) << layout.name;
    auto* counter = preview->findChild<TlText*>(QStringLiteral("preview.counter"));
    ASSERT_NE(counter, nullptr) << layout.name;
    caption->setPlainText(QString(4095, 'a'));
    EXPECT_EQ(counter->text(), "1 character left") << layout.name;
    // One character below the limit the counter is still quiet: muted, and not announced to screen
    // readers.
    EXPECT_EQ(counter->colorRole(), ColorRole::inkMuted) << layout.name;
    EXPECT_FALSE(counter->isLiveRegion()) << layout.name;
    // Set by the program, not typed, so the cut from 4100 to 4096 cannot depend on key handling.
    caption->setPlainText(QString(4100, 'a'));
    EXPECT_EQ(caption->toPlainText().size(), 4096) << layout.name;
    EXPECT_EQ(counter->text(), "Limit of 4,096 characters reached") << layout.name;
    EXPECT_EQ(counter->colorRole(), ColorRole::danger) << layout.name;
    EXPECT_TRUE(counter->isLiveRegion()) << layout.name;
    EXPECT_TRUE(counter->isVisibleTo(preview)) << layout.name;
    if (!layout.sendBeside.isEmpty()) {
      // The counter's text ends before the Send button's column.
      auto* send = preview->findChild<QWidget*>(layout.sendBeside);
      ASSERT_NE(send, nullptr);
      // The longer counter text has only asked for a new layout. Without this the positions below
      // could still be the old ones.
      preview->layout()->activate();
      // Both positions are taken in the preview's coordinates, as the counter and the button may
      // have different parents.
      const QRect box(counter->mapTo(preview, QPoint(0, 0)), counter->size());
      EXPECT_LE(box.right(), send->mapTo(preview, QPoint(0, 0)).x()) << layout.name;
      EXPECT_GE(box.left(), 16) << layout.name;
    }
    QTest::keyClick(caption, Qt::Key_Return);
    // Being at the limit is allowed; only more than 4096 would be too long.
    ASSERT_TRUE(outcome->has_value()) << layout.name << ": a full caption still sends";
    EXPECT_EQ((*outcome)->caption.size(), 4096) << layout.name;
  }
}

// A position service answering from a script.
class ScriptedLocation final : public DeviceLocation {
 public:
  // Gives the scripted answers in order, one for each request, and "unavailable" once they have
  // run out.
  QCoro::Task<LocationFix> current() override {
    ++asked;
    // Makes the answer come later, so the waiting panel can be seen first.
    co_await delayFor(std::chrono::milliseconds(20));
    // Copied before the erase below, which would leave a reference to the first answer dangling.
    const LocationFix answer = answers.empty() ? LocationFix(LocationUnavailable{}) : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    co_return answer;
  }
  bool canOpen(LocationSettings settings) const override { return openable.count(settings) > 0; }
  // Opens nothing, and reports success exactly for the pages listed in openable.
  bool open(LocationSettings settings) override { return canOpen(settings); }
  std::set<LocationSettings> openable;
  std::vector<LocationFix> answers;
  int asked = 0;
};

TEST(LocationPickerTest, EveryPanelOffersItsWayOut) {
  ensureUiKit();
  auto location = std::make_shared<ScriptedLocation>();
  // In the same order as the steps below, one answer for each.
  location->answers = {LocationServicesOff{}, LocationDenied{}, LocationDeniedForever{},
                       LocationFound{-33.8688, 151.2093, 12.5}};
  // This desktop has a location page, but none for the app's own settings.
  location->openable = {LocationSettings::location};
  ProviderContainer container({deviceLocationProvider.overrideWithValue(std::shared_ptr<DeviceLocation>(location))});
  LocationPickerScreen picker(container, QStringLiteral("chat-anna"));
  picker.resize(800, 700);
  picker.show();
  // While the first request runs: the waiting panel, its Send disabled.
  EXPECT_EQ(picker.title()->text(), "Finding your location…");
  EXPECT_FALSE(picker.button()->interactive());
  // One panel for each answer: its title, the key of its button, and whether that button is shown.
  struct Step {
    QString title;
    QString key;
    // A way out that would open nothing is not offered.
    bool offered;
  };
  for (const Step& step : {Step{"Location is off", "location.turnOn", true},
                           Step{"Talvio cannot see your location", "location.allow", true},
                           Step{"Talvio cannot see your location", "location.settings", false},
                           Step{"Your current location", "location.send", true}}) {
    // Each retry() must drop the old answer, or this wait would pass at once and the checks would
    // see the previous panel.
    ASSERT_EVENTUALLY(picker.fix().has_value());
    EXPECT_EQ(picker.title()->text(), step.title);
    EXPECT_EQ(picker.button()->key(), step.key);
    // The button for the app's own settings exists but is hidden, because openable lists only the
    // location page.
    EXPECT_EQ(picker.button()->isVisibleTo(&picker), step.offered) << step.key.toStdString();
    // The last step does not ask again: the script is used up, and the next answer would replace
    // the position that the checks below look at.
    if (step.key != QLatin1String("location.send")) picker.retry();
  }
  // The scripted accuracy is 12.5 metres, which is rounded up to 13.
  EXPECT_EQ(picker.findChild<TlText*>(QStringLiteral("location.line"))->text(), "Accurate to about 13 m");
  EXPECT_EQ(formatCoordinate(-33.8688), "-33.8688");
  // An accuracy of zero is no real measurement, so no figure is given for it.
  EXPECT_EQ(usableAccuracy(0), std::nullopt);
  ASSERT_NE(picker.findChild<MapCard*>(), nullptr);
  EXPECT_TRUE(picker.findChild<MapCard*>()->config().showPin);
}

TEST(LocationPickerTest, WithoutALocationServiceThePanelSaysNoFix) {
  ensureUiKit();
  // The test session has no location service at all: the real one answers "no fix".
  ProviderContainer container({deviceLocationProvider.overrideWithValue(
      std::shared_ptr<DeviceLocation>(std::make_shared<GeoClueDeviceLocation>()))});
  LocationPickerScreen picker(container, QStringLiteral("chat-anna"));
  picker.show();
  // Waits up to 15 seconds of its own, as this answer comes from the real service code and not
  // from a script. The result says whether it came in time.
  const bool answered = processEventsUntil([&] { return picker.fix().has_value(); }, std::chrono::seconds(15));
  ASSERT_TRUE(answered);
  EXPECT_TRUE(std::holds_alternative<LocationUnavailable>(*picker.fix()));
  EXPECT_EQ(picker.title()->text(), "Your location could not be found");
  // With no position there is nothing to send, so the button offers another try.
  EXPECT_EQ(picker.button()->key(), "location.retry");
}

}  // namespace
}  // namespace talvio
