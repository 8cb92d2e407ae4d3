// The viewers' controllers, which both layouts of each viewer show: moving
// between items, the message the actions act on and what "More options"
// offers, and the media viewer's list as the chat's media arrive and change.

#include "core/di/provider_container.h"
#include "features/media/application/album_viewer_controller.h"
#include "features/media/application/chat_media_items.h"
#include "features/media/application/media_viewer_controller.h"
#include "support/eventually.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Just the id varies, so the tests tell pictures apart by it.
Attachment viewedPicture(const QString& id) {
  Attachment a;
  a.id = id;
  a.mimeType = QStringLiteral("image/jpeg");
  a.width = 400;
  a.height = 300;
  return a;
}

// A set `id` makes the message count as being on the server; a test resets it for one still
// uploading. `minute` becomes the sending time, 9:00 UTC plus that many minutes, which decides the
// order in the viewer, and it must stay within 0 to 59 for a valid QTime.
Message viewedPhoto(const QString& clientId, int minute, std::optional<QString> caption = std::nullopt) {
  Message m;
  m.id = clientId;
  m.clientId = clientId;
  m.chatId = QStringLiteral("chat-anna");
  m.senderId = QStringLiteral("user-anna");
  m.status = MessageStatus::sent;
  m.sentAt = QDateTime(QDate(2026, 1, 5), QTime(9, minute), Qt::UTC);
  m.content = ImageContent{viewedPicture(QStringLiteral("m-") + clientId), std::move(caption)};
  return m;
}

// Borrows the message fields of a photo and swaps its content. With three items the attachment ids
// run from "alb-0" to "alb-2", under the one client id "alb".
Message viewedAlbum(int items, std::optional<QString> caption) {
  Message album = viewedPhoto(QStringLiteral("alb"), 4);
  QList<Attachment> parts;
  for (int i = 0; i < items; ++i) parts.append(viewedPicture(QStringLiteral("alb-%1").arg(i)));
  album.content = AlbumContent{parts, std::move(caption)};
  return album;
}

// The chat's media as the viewer reads them; `list` can change while it is open.
struct ChatMedia {
  // The override captures its own copy of the shared pointer and reads the list anew on each run,
  // so a later change() reaches it without another override.
  explicit ChatMedia(QList<Message> items)
      : list(std::make_shared<QList<Message>>(std::move(items))),
        container({chatMediaItemsProvider.overrideWith(
            [list = list](Ref&, const QString&) -> QCoro::Task<QList<Message>> { co_return *list; })}) {}
  void change(QList<Message> items) {
    *list = std::move(items);
    // The list has to be replaced before this, since invalidating makes the provider run again and
    // return a copy of what it finds. The key must equal the chatId that viewedPhoto() sets. The
    // new list arrives later, so callers wait with ASSERT_EVENTUALLY.
    container.invalidate(chatMediaItemsProvider(QStringLiteral("chat-anna")));
  }
  // Declared before the container because members are initialised in this order and the
  // container's override captures the pointer.
  std::shared_ptr<QList<Message>> list;
  ProviderContainer container;
};

TEST(ViewerControllerTest, BothViewersStepWithinTheirItemsAndSayEachMove) {
  ChatMedia chat({viewedPhoto("c1", 1), viewedPhoto("c2", 2), viewedPhoto("c3", 3)});
  MediaViewerController media(chat.container, viewedPhoto("c2", 2));
  // Until the list arrives the media viewer counts the opened item alone, so the checks of count
  // and index need this wait. The album has its items from the start.
  ASSERT_EVENTUALLY(media.counted());
  AlbumViewerController album(viewedAlbum(3, std::nullopt), 1);
  for (ViewerController* viewer : std::initializer_list<ViewerController*>{&media, &album}) {
    const char* name = viewer == &media ? "media" : "album";
    ASSERT_EQ(viewer->count(), 3) << name;
    EXPECT_EQ(viewer->index(), 1) << name;
    // Created after the wait, so that a signal from the list's arrival is not counted as a move.
    QSignalSpy moves(viewer, &ViewerController::changed);
    viewer->step(-1);
    EXPECT_FALSE(viewer->canStep(-1)) << name;
    viewer->step(-1);
    EXPECT_EQ(viewer->index(), 0) << name;
    viewer->goTo(0);
    viewer->goTo(3);
    viewer->goTo(-1);
    // The first step went from 1 to 0 and gave the one signal. The second step, goTo(0) for the
    // current item, and the two indexes outside 0 to 2 change nothing.
    EXPECT_EQ(moves.size(), 1) << name << ": no move, no word";
    viewer->goTo(2);
    viewer->step(1);
    EXPECT_EQ(viewer->index(), 2) << name;
    EXPECT_FALSE(viewer->canStep(1)) << name;
    // The move to 2 added the second signal; the step past the last item added none.
    EXPECT_EQ(moves.size(), 2) << name;
  }
  // An album opened past its end or before its start shows its last or first item.
  EXPECT_EQ(AlbumViewerController(viewedAlbum(5, std::nullopt), 7).index(), 4);
  EXPECT_EQ(AlbumViewerController(viewedAlbum(5, std::nullopt), -2).index(), 0);
}

TEST(ViewerControllerTest, TheActionsActOnWhatIsOnTheServerAndTheMenuOffersWhatApplies) {
  Message uploading = viewedPhoto("c4", 4, QStringLiteral("  "));
  // Without a server id there is nothing to reply to or to show in the chat, so just the caption
  // action is left.
  uploading.id.reset();
  Message localAlbum = viewedAlbum(2, QStringLiteral("   "));
  QList<Attachment> parts = localAlbum.content.attachments();
  // The message keeps its server id; this item alone is still on the device. The case below opens
  // the album at it and expects reply and forward to be missing while showInChat stays.
  parts[1].id = QStringLiteral("local-2");
  localAlbum.content = AlbumContent{parts, QStringLiteral("   ")};
  struct Case {
    const char* name;
    // A factory and not a finished viewer, because the media controller needs the container that
    // each round of the loop creates.
    std::function<std::unique_ptr<ViewerController>(ProviderContainer&)> open;
    bool canReply;
    // Compared as a list, so the order of the actions counts too. It does not mirror canReply: the
    // photo on the server can be replied to, yet its menu has showInChat alone.
    QList<ViewerAction> menu;
  };
  const QList<Case> cases{
      {"a photo on the server",
       [](ProviderContainer& c) { return std::make_unique<MediaViewerController>(c, viewedPhoto("c1", 1)); }, true,
       {ViewerAction::showInChat}},
      // A caption of spaces is still copied in the media viewer.
      {"a photo still uploading",
       [uploading](ProviderContainer& c) { return std::make_unique<MediaViewerController>(c, uploading); }, false,
       {ViewerAction::copyCaption}},
      {"an album on the server",
       [](ProviderContainer&) { return std::make_unique<AlbumViewerController>(viewedAlbum(3, QStringLiteral("trip")), 0); },
       true, {ViewerAction::reply, ViewerAction::forward, ViewerAction::showInChat, ViewerAction::copyCaption}},
      // The album's caption of spaces is neither shown nor copied.
      {"an album with an item still on the device",
       [localAlbum](ProviderContainer&) { return std::make_unique<AlbumViewerController>(localAlbum, 1); }, false,
       {ViewerAction::showInChat}},
  };
  for (const Case& c : cases) {
    ChatMedia chat({});
    // Declared after `chat`, so the viewer is destroyed before the container it was given.
    const std::unique_ptr<ViewerController> viewer = c.open(chat.container);
    EXPECT_EQ(viewer->canReply(), c.canReply) << c.name;
    EXPECT_EQ(viewer->menu(), c.menu) << c.name;
  }
}

TEST(ViewerControllerTest, AnAlbumItemActsThroughItsAlbumAndSavesItsOwnFile) {
  // The shared media list has one entry per album item.
  Message first = viewedPhoto("alb", 4, QStringLiteral("trip"));
  first.content = ImageContent{viewedPicture(QStringLiteral("alb-0")), QStringLiteral("trip")};
  // The copy keeps the client id "alb", so the two entries can be told apart by their attachment
  // ids alone.
  Message second = first;
  second.content = ImageContent{viewedPicture(QStringLiteral("alb-1")), QStringLiteral("trip")};
  ChatMedia chat({viewedPhoto("c1", 1), first, second});
  MediaViewerController media(chat.container, second);
  ASSERT_EVENTUALLY(media.counted());
  // Two entries share the client id, so finding the opened one takes the attachment id as well: c1
  // is at 0, alb-0 at 1 and alb-1 at 2.
  EXPECT_EQ(media.index(), 2);
  // The entries are single images; the target the actions use is nevertheless an album.
  EXPECT_TRUE(media.target().content.as<AlbumContent>() != nullptr);
  EXPECT_EQ(media.attachment()->id, "alb-1");
  EXPECT_EQ(media.pageKey(), "viewer.page.alb.alb-1") << "a later item of an album has a key of its own";
  media.step(-1);
  EXPECT_EQ(media.pageKey(), "viewer.page.alb");

  AlbumViewerController album(viewedAlbum(3, std::nullopt), 2);
  EXPECT_EQ(album.target().clientId, "alb");
  EXPECT_EQ(album.attachment()->id, "alb-2");
  EXPECT_EQ(album.itemKey(), "2");
}

TEST(ViewerControllerTest, TheOpenedItemStaysOnScreenWhileTheChatsMediaArriveAndChange) {
  ChatMedia chat({});
  const Message opened = viewedPhoto("c20", 20);
  MediaViewerController media(chat.container, opened);
  // Before the list: the opened item alone, without a count.
  EXPECT_EQ(media.count(), 1);
  ASSERT_EVENTUALLY(media.counted());
  EXPECT_EQ(media.count(), 1) << "not in the list: shown all the same";
  chat.change({viewedPhoto("c50", 50), viewedPhoto("c51", 51)});
  ASSERT_EVENTUALLY(media.count() == 3);
  // The opened photo was sent at 9:20, ahead of those of 9:50 and 9:51.
  EXPECT_EQ(media.index(), 0) << "sorted in by its time";
  QList<Message> forty;
  for (int i = 0; i < 40; ++i) forty.append(viewedPhoto(QStringLiteral("c%1").arg(i), i));
  chat.change(forty);
  // The new list has c20 itself, so the opened item is not added a second time: 40 and not 41.
  ASSERT_EVENTUALLY(media.count() == 40);
  EXPECT_EQ(media.item().clientId, "c20");
  // The index follows the item on screen from 0 to its new place.
  EXPECT_EQ(media.index(), 20);
  // The item on screen gone from the list: the first item shows.
  media.step(1);
  // The step moved to c21 at index 21, which is the entry removed here. It is not added back as
  // the opened item was, hence 39.
  forty.removeAt(21);
  chat.change(forty);
  ASSERT_EVENTUALLY(media.count() == 39);
  EXPECT_EQ(media.index(), 0);
}

}  // namespace TALVIO_FILE_LOCAL
}  // namespace talvio
