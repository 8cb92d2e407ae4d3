// Media in the thread: the rules of the bubbles (sizes, icons, styles,
// actions, album grid and overlays, the map card and its link) and received
// photos, videos, albums and locations drawn offscreen, at their final size
// before their pictures arrive from the dev backend's storage.

#include "core/di/provider_container.h"
#include "core/theme/talvio_theme.h"
#include "core/widgets/tl_bubble_quote.h"
#include "core/widgets/tl_message_bubble.h"
#include "features/media/application/maps_links.h"
#include "features/media/application/media_providers.h"
#include "features/media/domain/local_attachment.h"
#include "features/media/media_backend.h"
#include "features/media/presentation/album_message_body.h"
#include "features/media/presentation/map_card.h"
#include "features/media/presentation/media_image.h"
#include "features/media/presentation/media_message_body.h"
#include "features/conversation/presentation/message_row.h"
#include "features/people/application/current_user_provider.h"
#include "l10n/app_localizations.h"
#include "support/ui_kit.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <limits>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace mediatest;

// The id doubles as the file name, and a width or height left out stays empty, which is how these
// tests say that a picture's size is unknown. No URL is set: a test that needs a file on this
// device adds one itself.
Attachment pictureOf(const QString& id, const QString& mime, std::optional<qint64> w = {},
                     std::optional<qint64> h = {}) {
  Attachment a;
  a.id = id;
  a.mimeType = mime;
  a.fileName = id;
  a.width = w;
  a.height = h;
  return a;
}

// The message is this member's unless another sender is given. Client id and chat are fixed, so
// messages built here can't be told apart by them and suit rules that look at one message alone.
Message messageOf(MessageContent content, MessageStatus status = MessageStatus::sent, const QString& sender = kMe) {
  Message m;
  m.clientId = QStringLiteral("c1");
  m.chatId = kChat;
  m.senderId = sender;
  m.status = status;
  // The server id goes with the sent status alone. Sending and failed messages get none, as a
  // message the server has not accepted has no id there.
  m.id = status == MessageStatus::sent ? std::optional<QString>(QStringLiteral("m1")) : std::nullopt;
  m.sentAt = QDateTime::currentDateTimeUtc();
  m.content = std::move(content);
  return m;
}

TEST(MediaBubbleRulesTest, TileSizesAreKnownFromTheAttachmentAlone) {
  // width is an input, handed to tileHeight together with the pane flag, and height is the result
  // expected for it. The name is printed on failure, because all rows are checked by the same
  // line.
  struct Case {
    const char* name;
    Attachment attachment;
    bool twoPane;
    int width;
    int height;
  };
  // The height is the width times the picture's own proportions, then clamped. 320 × 3000 / 4000
  // gives 240 and stays; 232 × 4000 / 1000 gives 928 and is cut to 320; 320 × 500 / 4000 gives 40
  // and is raised to 140. A video without a size gets 320 × 9 / 16 = 180.
  const std::vector<Case> cases{
      {"photo without size, compact", pictureOf("a", "image/jpeg"), false, 232, 160},
      {"photo without size, two-pane", pictureOf("a", "image/jpeg"), true, 320, 140},
      {"video without size: 9/16 of the width, clamped", pictureOf("a", "video/mp4"), true, 320, 180},
      {"zero width counts as missing", pictureOf("a", "image/jpeg", 0, 500), true, 320, 140},
      {"portrait clamped to 320 in compact", pictureOf("a", "image/jpeg", 1000, 4000), false, 232, 320},
      {"panorama clamped to 140 in two-pane", pictureOf("a", "image/jpeg", 4000, 500), true, 320, 140},
      {"landscape photo keeps its proportions", pictureOf("a", "image/jpeg", 4000, 3000), true, 320, 240},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tileHeight(c.attachment, c.twoPane, c.width), c.height) << c.name;
  }
  // Widths follow the second argument until a limit takes over. A tile for 200 comes out 8
  // narrower and a file row for 300 comes out 24 narrower, while a row for 150 comes out wider
  // than asked, at 160, so a lower limit holds there. With no value given, the compact tile is
  // 232.
  EXPECT_EQ(mediaTileWidth(true, 200), 192);
  EXPECT_EQ(mediaTileWidth(false, std::nullopt), 232);
  EXPECT_EQ(mediaAlbumWidth(true, 520), 312);
  EXPECT_EQ(mediaFileRowWidth(true, 300), 276);
  EXPECT_EQ(mediaFileRowWidth(false, 150), 160);
}

TEST(MediaBubbleRulesTest, FileIconsGoByTypeThenByTheLastExtension) {
  // The MIME type has the first say: clip.pdf sent as video/mp4 stays a movie, and a PNG without
  // an extension is still a photo. For archive.tar.gz it is "gz" that counts, not "tar". A generic
  // type with an extension such as jpg ends at the plain file icon.
  const std::vector<std::tuple<QString, QString, QString>> cases{
      {"application/pdf", "report.PDF", "file-text"},
      {"application/octet-stream", "photo.jpg", "file"},
      {"application/gzip", "archive.tar.gz", "file-zip"},
      {"image/png", "noextension", "photo"},
      {"audio/mpeg", "song.mp3", "file-music"},
      {"text/csv", "sheet.csv", "file-spreadsheet"},
      {"video/mp4", "clip.pdf", "movie"},
  };
  for (const auto& [mime, name, icon] : cases) EXPECT_EQ(fileIconOf(mime, name), icon) << name.toStdString();
}

TEST(MediaBubbleRulesTest, AFileSearchHitIsSplitBetweenItsNameAndCaption) {
  // "notes.txt" (9 units), a separator, then the caption: a hit over "txt\ncap".
  const FileHighlights split = splitFileHighlights({{6, 13}, {-1, 3}, {11, 12}}, 9);
  // The name covers units 0 to 9, the separator is unit 9 and the caption starts at 10. {6, 13} is
  // therefore cut into {6, 9} for the name and {10, 13} for the caption, which becomes {0, 3}.
  // {11, 12} becomes {1, 2}. {-1, 3} starts before the text and is dropped whole, not trimmed to
  // {0, 3}.
  EXPECT_EQ(split.name, (QList<TlTextRange>{{6, 9}}));
  EXPECT_EQ(split.caption, (QList<TlTextRange>{{0, 3}, {1, 2}}));
}

TEST(MediaBubbleRulesTest, StylesAndActionsFollowTheKindAndTheUpload) {
  ensureUiKit();
  ProviderContainer container;
  QWidget context;
  // This attachment stands for a picture not uploaded yet, with a "local-" id and a file URL,
  // while the remote one below has a plain id. The rules for uploads and failures rest on telling
  // these two apart.
  Attachment local = pictureOf(QStringLiteral("local-c1"), QStringLiteral("image/jpeg"));
  local.url = QStringLiteral("file:///tmp/x.jpg");
  const Attachment remote = pictureOf(QStringLiteral("m-photo"), QStringLiteral("image/jpeg"));

  const Message uploading = messageOf(ImageContent{local, std::nullopt}, MessageStatus::sending);
  const auto style = mediaBubbleStyle(uploading, true);
  ASSERT_TRUE(style);
  EXPECT_TRUE(style->edgeToEdge);
  EXPECT_FALSE(style->showMeta) << "no time and ticks while the upload shows";
  QStringList labels;
  // The labels are compared as an ordered list, so a change in the order of the actions fails here
  // just as a missing action does. While the photo is sending, Cancel takes the place that Save
  // has once it is sent.
  for (const auto& action : mediaSemanticsActions(&context, container, uploading)) labels.append(action.label);
  EXPECT_EQ(labels, (QStringList{"View photo", "Cancel"}));

  // A failed photo takes the failed look; a failed album that can be retried keeps its colours.
  EXPECT_TRUE(mediaBubbleStyle(messageOf(ImageContent{remote, {}}, MessageStatus::failed), true)->failed);
  // One item already went and one is still local, so there is something left to retry. That is
  // marked on the tiles, and the bubble as a whole must not report failure, unlike the single
  // failed photo above.
  const Message failedAlbum = messageOf(AlbumContent{{remote, local}, {}}, MessageStatus::failed);
  EXPECT_TRUE(hasFailedAlbumItems(failedAlbum));
  EXPECT_FALSE(mediaBubbleStyle(failedAlbum, true)->failed);
  EXPECT_FALSE(mediaBubbleStyle(messageOf(LocationContent{1, 2, {}}, MessageStatus::failed), true)->failed);
  EXPECT_FALSE(mediaBubbleStyle(messageOf(FileContent{remote, {}}), false)->edgeToEdge);
  // A text message has no media style at all: the result is empty, so callers have to test it
  // before they read a field, as the other checks here can skip only because their content is
  // media.
  EXPECT_FALSE(mediaBubbleStyle(messageOf(TextContent{"hi"}), true));

  // A sent photo can be saved; an album opens its viewer (its items keep their
  // own nodes), and offers no Cancel while uploading.
  labels.clear();
  for (const auto& action : mediaSemanticsActions(&context, container, messageOf(ImageContent{remote, {}}))) {
    labels.append(action.label);
  }
  EXPECT_EQ(labels, (QStringList{"View photo", "Save"}));
  labels.clear();
  for (const auto& action : mediaSemanticsActions(&context, container,
                                                  messageOf(AlbumContent{{local, local}, {}}, MessageStatus::sending))) {
    labels.append(action.label);
  }
  EXPECT_EQ(labels, (QStringList{"View photo"}));
  labels.clear();
  for (const auto& action : mediaSemanticsActions(&context, container, messageOf(FileContent{remote, {}}))) {
    labels.append(action.label);
  }
  EXPECT_EQ(labels, (QStringList{"Save file"}));
}

TEST(MediaBubbleRulesTest, AlbumGridsUploadsAndNotSentLines) {
  // At 302 wide a gap of 2 leaves 300, split two to one: the large tile is 200 wide and the column
  // beside it 100. That column holds two tiles of 100 with a gap of 2, hence the height of 202 and
  // the third tile's top at 102.
  const AlbumGridLayout three = albumGridLayout(3, 302);
  ASSERT_EQ(three.tiles.size(), 3);
  EXPECT_EQ(three.height, 202);
  EXPECT_DOUBLE_EQ(three.tiles[0].width(), 200);
  EXPECT_DOUBLE_EQ(three.tiles[2].top(), 102);
  // Twelve items still give four tiles, the rest being counted on the last one. An empty album
  // takes no height instead of failing.
  EXPECT_EQ(albumGridLayout(12, 312).tiles.size(), 4);
  EXPECT_EQ(albumGridLayout(0, 312).height, 0);

  Attachment localA = pictureOf(QStringLiteral("local-c1-0"), QStringLiteral("image/jpeg"));
  Attachment localV = pictureOf(QStringLiteral("local-c1-1"), QStringLiteral("video/mp4"));
  const Attachment remote = pictureOf(QStringLiteral("m9"), QStringLiteral("image/jpeg"));
  const AlbumContent album{{remote, localA, localV}, {}};

  // Received albums show nothing of uploads, whatever their attachments.
  EXPECT_FALSE(albumUploadsOf(messageOf(album, MessageStatus::sending, QStringLiteral("user-anna")), album, false, {}));
  // While sending, item 2 of 3 at 37.4 %.
  AlbumUploadState state;
  // One entry per attachment, in the album's order, because the tiles look up their upload by
  // position. The fraction runs from 0 to 1 and belongs to the item that is uploading now.
  state.items = {{remote, AlbumItemPhase::uploaded, {}},
                 {localA, AlbumItemPhase::uploading, 0.374},
                 {localV, AlbumItemPhase::waiting, {}}};
  const auto sending = albumUploadsOf(messageOf(album, MessageStatus::sending), album, true, state);
  ASSERT_TRUE(sending);
  EXPECT_EQ((*sending)[1].fraction, 0.374);
  // The number is a position counted from 1 for people to read: the uploading entry has index 1
  // and is reported as item 2.
  EXPECT_EQ(state.sendingNumber(), 2);
  // Failed: what is still here failed, the rest went.
  const auto failed = albumUploadsOf(messageOf(album, MessageStatus::failed), album, true, {});
  ASSERT_TRUE(failed);
  EXPECT_EQ((*failed)[0].phase, AlbumItemPhase::uploaded);
  EXPECT_EQ((*failed)[2].phase, AlbumItemPhase::failed);
  // The count leaves out the remote item, which did go: three attachments give 2. A photo and a
  // video left over together need the mixed wording, and a single photo left over needs the
  // singular.
  EXPECT_EQ(albumNotSentText(messageOf(album, MessageStatus::failed), AppLocalizations::english()),
            "2 photos and videos not sent.");
  EXPECT_EQ(albumNotSentText(messageOf(AlbumContent{{remote, localA}, {}}, MessageStatus::failed),
                             AppLocalizations::english()),
            "1 photo not sent.");
}

TEST(MediaBubbleRulesTest, AlbumTilesShowTheirUploadAndTheRestHidden) {
  ensureUiKit();
  ProviderContainer container;
  QList<Attachment> items;
  // The ids are local ones, so under a failed message each of these twelve items counts as not
  // sent. That is where the text on the first tile comes from.
  for (int i = 0; i < 12; ++i) items.append(pictureOf(QStringLiteral("local-c1-%1").arg(i), "image/jpeg"));
  Message twelve = messageOf(AlbumContent{items, {}}, MessageStatus::failed);
  // These values are matched to the fields by position, so reordering the fields of
  // AlbumBodyInputs would change what the test sets up, possibly without a compile error between
  // fields of the same type.
  AlbumBodyInputs in{twelve, AlbumContent{items, {}}, true, 312, true, {}, [] {}};
  AlbumMessageBody body(container, in);
  ASSERT_EQ(body.tiles().size(), 4);
  // The fourth tile carries the hidden eight, never its own item's state.
  EXPECT_EQ(body.tiles()[3]->overlay(), AlbumTile::Overlay::more);
  // Four of the twelve items have a tile of their own and 12 − 4 = 8 are left. The fourth item
  // failed as well, but its tile has room for one overlay and the count wins.
  EXPECT_EQ(body.tiles()[3]->overlayText(), "+8");
  EXPECT_EQ(body.tiles()[0]->overlayText(), "Not sent");

  // A tile on its own, without a body around it, so that its upload can be changed by hand. The
  // index counts from 0 and the label from 1: index 1 of 3 reads "Photo 2 of 3".
  AlbumTile tile(container, twelve, items[0], 1, 3, QSize(100, 100), 0, true, {}, {});
  tile.setUpload(AlbumItemUpload{items[0], AlbumItemPhase::uploading, 0.374});
  // A fraction of 0.374 is shown as a whole percentage, 37.
  EXPECT_EQ(tile.overlayText(), "37%");
  EXPECT_EQ(tile.accessibleLabel(), "Photo 2 of 3");
  tile.setUpload(AlbumItemUpload{items[0], AlbumItemPhase::uploaded, {}});
  EXPECT_EQ(tile.overlay(), AlbumTile::Overlay::none);

  // Exactly four: no "+".
  AlbumBodyInputs four{twelve, AlbumContent{items.mid(0, 4), {}}, false, 312, false, {}, {}};
  AlbumMessageBody fourBody(container, four);
  EXPECT_NE(fourBody.tiles()[3]->overlay(), AlbumTile::Overlay::more);
  EXPECT_TRUE(fourBody.objectName().isEmpty()) << "a non-interactive album has no keys";
}

TEST(MediaBubbleRulesTest, TheMapIsTheSameForTheSamePlaceAndTheLinkKeepsItsShape) {
  // Seeds need not be unique: these two places share one. As paintMap is given the seed and no
  // coordinates, places with equal seeds get the same drawing.
  EXPECT_EQ(mapSeed(-1, 0), mapSeed(1, 0));
  // A difference of 0.00001 degrees keeps the seed, so small noise in a position does not change
  // the map. The next pair differs by 0.0002 degrees and must get a new one.
  EXPECT_EQ(mapSeed(11.55640, 104.92820), mapSeed(11.55641, 104.92821));
  EXPECT_NE(mapSeed(11.5564, 104.9282), mapSeed(11.5566, 104.9284));
  // Whatever reaches the map card draws a map, the same for the same place.
  const double huge = 1e300;
  const double infinite = std::numeric_limits<double>::infinity();
  // Converting a double that is infinite, not a number or too large to an integer is undefined
  // behaviour in C++, so such coordinates have to be caught before the seed is computed. {90, 180}
  // is the far corner of the valid range and must pass as well.
  for (const auto& [lat, lng] : std::vector<std::pair<double, double>>{
           {huge, huge}, {-huge, 3}, {infinite, 0}, {std::numeric_limits<double>::quiet_NaN(), 1}, {90, 180}}) {
    EXPECT_GE(mapSeed(lat, lng), 0) << lat << "," << lng;
    EXPECT_EQ(mapSeed(lat, lng), mapSeed(lat, lng));
  }
  EXPECT_EQ(mapSeed(huge, huge), mapSeed(0, 0));
  const auto paint = [](qint64 seed) {
    QImage image(120, 90, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory. Without this fill, pixels that paintMap leaves
    // alone or blends over could differ between two runs, and the comparison of equal seeds below
    // would fail by chance.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintMap(painter, 120, 90, buildTalvioTheme(Brightness::light).colors, seed);
    return image;
  };
  EXPECT_EQ(paint(mapSeed(11.5564, 104.9282)), paint(mapSeed(11.5564, 104.9282)));
  EXPECT_NE(paint(mapSeed(11.5564, 104.9282)), paint(mapSeed(11.5566, 104.9284)));

  const QList<QUrl> links = mapsLinks(11.5564, 104.9282, QStringLiteral("maps.example.org"));
  ASSERT_EQ(links.size(), 1);
  // Coordinates are written with six decimals whatever was passed in, so 11.5564 becomes
  // 11.556400.
  EXPECT_EQ(links[0].toString(), "https://maps.example.org/maps/search/?api=1&query=11.556400,104.928200");
  // A host setting that would change the link's scheme or path is not used.
  for (const QString& bad : {QStringLiteral("evil.example/x?"), QStringLiteral("a@b"), QStringLiteral(""),
                             QStringLiteral("javascript:alert(1)")}) {
    EXPECT_FALSE(isPlainMapsHost(bad)) << bad.toStdString();
    EXPECT_EQ(mapsLinks(1, 2, bad)[0].host(), defaultMapsHost());
  }
  int launched = 0;
  // The launcher gets a function that refuses the link, so nothing leaves the test. open() has to
  // pass that refusal on, and with a single link for this host it makes a single attempt. The
  // counter is captured by reference and must outlive the launcher.
  UrlMapsLauncher refusing(QStringLiteral("maps.example.org"), [&launched](const QUrl&) {
    ++launched;
    return false;
  });
  EXPECT_FALSE(refusing.open(1, 2));
  EXPECT_EQ(launched, 1);
}

// Messages sent by this member, received and drawn by the other (Anna).
class ReceivedMediaTest : public MediaBackendTest {
 protected:
  // The base comes first, since signing Anna in builds on what it sets up. The longer waits are an
  // optional so that they can begin here, after construction, and end with the fixture.
  void SetUp() override {
    MediaBackendTest::SetUp();
    signInAnna();
    ensureUiKit();
    waits_.emplace(std::chrono::seconds(30));
  }
  // Waits for both ends: first for the sender's row to be sent and to have its server id, then for
  // a message with that id in Anna's thread. The row is read again on each pass because its status
  // changes meanwhile. After 30 seconds the result is empty, so callers must check it before use.
  std::optional<Message> annaSees(const QString& clientId) {
    std::optional<Message> seen;
    processEventsUntil(
        [&] {
          const std::optional<Message> mine = row(clientId);
          if (!mine || mine->status != MessageStatus::sent || !mine->id) return false;
          for (const Message& m : annaThread()) {
            if (m.id == mine->id) seen = m;
          }
          return seen.has_value();
        },
        std::chrono::seconds(30));
    return seen;
  }

  // Builds the row as Anna's app would in two panes. The host becomes its parent and owns it, so
  // the tests never delete the rows they get.
  QWidget* rowFor(ProviderContainer& annaApp, const Message& message) {
    MessageRowInputs in;
    in.message = message;
    in.currentUserId = QStringLiteral("user-anna");
    in.twoPane = true;
    in.container = &annaApp;
    auto* row = buildMessageRow(in, AppLocalizations::english());
    row->setParent(&host);
    // heightForWidth gives -1 for a widget whose height does not depend on its width, hence the
    // fallback of 400. The width of 600 is the one the test asks about again after loading.
    row->resize(600, row->heightForWidth(600) > 0 ? row->heightForWidth(600) : 400);
    row->show();
    return row;
  }

  std::optional<LongerWaits> waits_;
  QWidget host;
};

TEST_F(ReceivedMediaTest, PhotosVideosAlbumsAndLocationsHaveTheirSizeBeforeAndAfterLoading) {
  MediaSender sending = makeSender();
  const LocalFile photo = pickedFile(QStringLiteral("tall.jpg"), jpegOf(400, 800), QStringLiteral("image/jpeg"));
  const LocalFile clip = pickedFile(QStringLiteral("clip.mp4"), QByteArray(20'000, 'v'), QStringLiteral("video/mp4"));
  // Two files sent without an album become two messages, and clientIds lists them in the order of
  // the files: the photo at 0, the clip at 1. The album further down is a single message, so its
  // sentCount is 1 for three pictures.
  const MediaSendReport single = wait(sending.send(kChat, {photo, clip}, false, std::nullopt));
  ASSERT_EQ(single.sentCount, 2);
  QList<std::pair<int, LocalFile>> items;
  for (int i = 0; i < 3; ++i) {
    items.append({i, pickedFile(QStringLiteral("a%1.jpg").arg(i), jpegOf(90, 60), QStringLiteral("image/jpeg"))});
  }
  const MediaSendReport album = wait(sending.sendAlbum(kChat, items, QStringLiteral("trip"), std::nullopt));
  ASSERT_EQ(album.sentCount, 1);
  // This returns the client id straight away, without a task to wait for; annaSees does the
  // waiting until the location has really been sent.
  const QString place = sending.sendLocation(kChat, LocationFound{11.5564, 104.9282, 12.5}, std::nullopt);

  const std::optional<Message> photoThere = annaSees(single.clientIds[0]);
  const std::optional<Message> clipThere = annaSees(single.clientIds[1]);
  const std::optional<Message> albumThere = annaSees(album.clientIds[0]);
  const std::optional<Message> placeThere = annaSees(place);
  ASSERT_TRUE(photoThere && clipThere && albumThere && placeThere);

  ProviderContainer annaApp({mediaRepositoryProvider.overrideWithValue(std::shared_ptr<MediaRepository>(annaMedia)),
                             currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("user-anna")))});

  // The photo's tile is 320 wide and as tall as its proportions say (clamped
  // to 360), before a byte of it has arrived.
  QWidget* photoRow = rowFor(annaApp, *photoThere);
  auto* tile = photoRow->findChild<QWidget*>(QStringLiteral("chat.message.") + photoThere->clientId + ".media");
  ASSERT_NE(tile, nullptr);
  // The event loop has not run since the row was built, so no download can have delivered anything
  // yet. 320 × 800 / 400 would be 640, which the clamp brings down to 360.
  const QSize before = tile->size();
  EXPECT_EQ(before, QSize(320, 360));
  auto* image = tile->findChild<MediaImage*>();
  ASSERT_NE(image, nullptr);
  EXPECT_FALSE(image->hasPicture());
  ASSERT_EVENTUALLY(image->hasPicture());
  EXPECT_EQ(tile->size(), before);
  // The row still wants exactly the height it was given, so a picture that arrives late does not
  // push the messages around it.
  EXPECT_EQ(photoRow->heightForWidth(600), photoRow->height());

  // The video: its poster's tile, 9/16 high without a size... here with the probe's 320 × 180.
  QWidget* clipRow = rowFor(annaApp, *clipThere);
  auto* clipTile = clipRow->findChild<QWidget*>(QStringLiteral("chat.message.") + clipThere->clientId + ".media");
  ASSERT_NE(clipTile, nullptr);
  EXPECT_EQ(clipTile->size(), QSize(320, 180));
  auto* poster = clipTile->findChild<MediaImage*>();
  ASSERT_EVENTUALLY(poster->hasPicture());
  EXPECT_EQ(clipTile->size(), QSize(320, 180));

  QWidget* albumRow = rowFor(annaApp, *albumThere);
  auto* albumBody = albumRow->findChild<AlbumMessageBody*>();
  ASSERT_NE(albumBody, nullptr);
  ASSERT_EQ(albumBody->tiles().size(), 3);
  // Two thirds of 312 less the gap of 2 is 206.67, rounded to 207 whole pixels. The height of 202
  // is the same as for the 302 wide grid above.
  EXPECT_EQ(albumBody->tiles()[0]->size(), QSize(207, 202));
  for (AlbumTile* t : albumBody->tiles()) EXPECT_EQ(t->overlay(), AlbumTile::Overlay::none);
  ASSERT_EVENTUALLY(albumBody->tiles()[2]->findChild<MediaImage*>()->hasPicture());
  EXPECT_EQ(albumBody->tiles()[0]->size(), QSize(207, 202));

  // A reply to the album quotes it with its first item's thumbnail, 36 px square.
  Message answer = *photoThere;
  // The rest is copied from the photo's message. Only the quote matters here, and it carries the
  // album's content itself, so the quoted thumbnail does not depend on the album's own row.
  answer.clientId = QStringLiteral("answer");
  answer.content = TextContent{QStringLiteral("nice")};
  answer.replyTo = QuotedMessage{*albumThere->id, PersonRef{albumThere->senderId, QStringLiteral("Me")},
                                 albumThere->content};
  auto* quote = rowFor(annaApp, answer)->findChild<TlBubbleQuote*>();
  ASSERT_NE(quote, nullptr);
  auto* quoted = qobject_cast<MediaImage*>(quote->thumbnail());
  ASSERT_NE(quoted, nullptr);
  EXPECT_EQ(quoted->size(), QSize(36, 36));
  ASSERT_EVENTUALLY(quoted->hasPicture());

  QWidget* placeRow = rowFor(annaApp, *placeThere);
  auto* map = placeRow->findChild<MapCard*>();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->size(), QSize(320, 150));
  EXPECT_NE(placeRow->findChild<QWidget*>(QStringLiteral("chat.message.") + placeThere->clientId + ".openInMaps"),
            nullptr);
}

}  // namespace
}  // namespace talvio
