// The group's shared media as the user meets it: thumbnails that open the
// viewers, a grid whose tiles flow at up to 160 px, and shared voice messages
// that play and pause from their row (real playback through libmpv).

#include "core/router/app_route_table.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/groups/presentation/info/group_info_screen.h"
#include "features/groups/presentation/shared/shared_items_list.h"
#include "features/media/presentation/media_viewers.h"
#include "features/media/presentation/shared_media_tile.h"
#include "features/signed_in_container.h"
#include "features/voice/application/voice_playback.h"
#include "features/voice/application/voice_providers.h"
#include "features/voice/domain/voice_audio_source.h"
#include "features/voice/presentation/voice_message_body.h"
#include "support/event_loop.h"
#include "support/ui_kit.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Every voice message plays one tone made by ffmpeg: the seeded messages
// have no file in storage.
class ToneAudioSource final : public VoiceAudioSource {
 public:
  // The path is stored without looking at the file, so the tone may be written before or after, as
  // long as it is there when playback starts.
  explicit ToneAudioSource(QString path) : path_(std::move(path)) {}
  // Ignores the message and attachment it is asked for and completes without suspending, so no
  // download can delay or fail a playback.
  QCoro::Task<Result<QUrl>> uriFor(QString, Attachment) override { co_return Ok{QUrl::fromLocalFile(path_)}; }
  QString remember(const QString&, const QString& path) override { return path; }

 private:
  QString path_;
};

class GroupSharedMediaTest : public accounttest::SignedInContainerTest {
 protected:
  // The order matters: the tone is made first, the override is handed to start before signing in,
  // and the window comes last because a QWidget needs the application object.
  void SetUp() override {
    SignedInContainerTest::SetUp();
    if (IsSkipped()) return;
    ensureUiKit();
    const QString tone = folder.filePath(QStringLiteral("tone.m4a"));
    QProcess ffmpeg;
    // Six seconds of sound leave time to press pause before the message ends by itself, which
    // would also stop the playback.
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("sine=frequency=440:duration=6"), QStringLiteral("-c:a"),
                                            QStringLiteral("aac"), tone});
    ffmpeg.waitForFinished(30'000);
    // The pointer is converted to the interface type, so the provider is overridden with a
    // VoiceAudioSource and not with the test's own class.
    start({voiceAudioSourceProvider.overrideWithValue(
        std::shared_ptr<VoiceAudioSource>(std::make_shared<ToneAudioSource>(tone)))});
    signIn();
    window = std::make_unique<QWidget>();
  }

  void TearDown() override {
    // The views inside hold the container and the router, so they go before the base takes the
    // container down.
    window.reset();
    SignedInContainerTest::TearDown();
  }

  void seed(const char* type, int count) {
    server().control("POST", "/control/messages", {{"chatId", "chat-lunch"}, {"count", count}, {"type", type}});
  }
  template <class W = QWidget>
  W* find(const QString& key) const {
    return window->findChild<W*>(key);
  }
  // Up to 20 seconds, since loading thumbnails and starting real playback can be slow.
  bool until(const std::function<bool()>& done) { return processEventsUntil(done, std::chrono::seconds(20)); }
  // In the order of the widget tree, which need not be the order on screen; callers that care
  // about position compare coordinates or labels.
  QList<SharedMediaTile*> tiles() const {
    QList<SharedMediaTile*> shown;
    for (auto* tile : window->findChildren<SharedMediaTile*>()) {
      if (tile->isVisibleTo(window.get())) shown.append(tile);
    }
    return shown;
  }

  // Removes the folder with the tone when the fixture is destroyed, after TearDown has run.
  QTemporaryDir folder;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<AppRouter> router = std::make_unique<AppRouter>(
      appRouteTable([] { return false; }),
      [](const QString&, const RouterConfiguration*) { return std::optional<QString>(); }, AppRoutes::chats);
};

TEST_F(GroupSharedMediaTest, ThePaneShowsThumbnailsThatOpenTheViewerAndVoiceRowsThatPlay) {
  seed("VIDEO", 1);
  // Seeded after the video, which makes the photo the newer of the two.
  seed("IMAGE", 1);
  seed("VOICE", 1);
  window->resize(360, 900);
  auto* pane = makeGroupInfoPane(*container, *router, QStringLiteral("chat-lunch"), [] {}, window.get());
  pane->resize(window->size());
  window->show();
  ASSERT_TRUE(until([&] { return tiles().size() == 2; }));
  // Newest first: the photo, then the video with its length; the third cell stays empty.
  SharedMediaTile* photo = tiles()[0]->label() == "Photo" ? tiles()[0] : tiles()[1];
  // Told apart by label, so the test does not depend on which tile was created first.
  SharedMediaTile* video = photo == tiles()[0] ? tiles()[1] : tiles()[0];
  EXPECT_EQ(video->label(), "Video · 1:15");
  EXPECT_EQ(video->accessibleLabel(), "Video · 1:15, Today");
  EXPECT_EQ(photo->height(), 76);
  // Three equal cells across the section: each tile a third of the width, less the gaps.
  const int section = photo->parentWidget()->width() - 32;
  EXPECT_NEAR(photo->width(), (section - 8) / 3, 1);
  EXPECT_NEAR(video->width(), photo->width(), 1);
  EXPECT_TRUE(photo->objectName().startsWith("shared.item.msg-chat-lunch-"));

  QTest::mouseClick(photo, Qt::LeftButton);
  MediaViewerContent* viewer = nullptr;
  // The viewer is created inside the same window, so it can be found as a child; the assignment
  // keeps the pointer for the steps that follow.
  ASSERT_TRUE(until([&] { return (viewer = window->findChild<MediaViewerContent*>()) != nullptr; }));
  EXPECT_TRUE(until([&] { return viewer->items().size() == 2; })) << "the viewer pages through the chat's photos and videos";
  QTest::keyClick(viewer, Qt::Key_Escape);
  ASSERT_TRUE(until([&] { return window->findChild<MediaViewerContent*>() == nullptr; }));

  // The shared voice message plays from its row, and pauses.
  VoicePlayButton* play = nullptr;
  // The voice section loads on its own and may come later than the tiles, so the button is looked
  // for anew on each poll.
  ASSERT_TRUE(until([&] {
    for (auto* button : window->findChildren<VoicePlayButton*>()) {
      if (button->objectName().startsWith("shared.play.") && button->isVisibleTo(window.get())) play = button;
    }
    return play != nullptr;
  }));
  EXPECT_EQ(play->size(), QSize(36, 36));
  QTest::mouseClick(play, Qt::LeftButton);
  ASSERT_TRUE(until([&] { return play->playing(); }));
  EXPECT_TRUE(container->read(voicePlaybackProvider).playing);
  QTest::mouseClick(play, Qt::LeftButton);
  // Both the button and the provider must report the pause, so a button that only changes its own
  // look would not pass.
  EXPECT_TRUE(until([&] { return !play->playing() && !container->read(voicePlaybackProvider).playing; }));
}

TEST_F(GroupSharedMediaTest, TheMediaGridFlowsTilesOfAtMost160PixelsAcrossTheWidth) {
  seed("IMAGE", 7);
  window->resize(480, 800);
  auto* info = new GroupInfoView(*container, *router, {.chatId = QStringLiteral("chat-lunch")}, window.get());
  info->resize(window->size());
  window->show();
  ASSERT_TRUE(until([&] { return find<TlButton>("groupInfo.tab.media") != nullptr; }));
  find<TlButton>("groupInfo.tab.media")->accessiblePress();
  ASSERT_TRUE(until([&] { return tiles().size() == 7; }));
  // An ASSERT in here leaves only the lambda, so the test goes on to the next width after a failed
  // check.
  const auto check = [&](int columns) {
    auto* list = find<SharedItemsList>("groupInfo.media");
    ASSERT_NE(list, nullptr);
    QList<SharedMediaTile*> row;
    for (SharedMediaTile* tile : tiles()) {
      EXPECT_EQ(tile->width(), tile->height()) << "square";
      EXPECT_LE(tile->width(), 160);
      // Tiles level with the first one form the top row; the seven tiles never fill whole rows, so
      // only this row can show the column count.
      if (tile->mapTo(list, QPoint(0, 0)).y() == tiles().front()->mapTo(list, QPoint(0, 0)).y()) row.append(tile);
    }
    ASSERT_EQ(row.size(), columns);
    // Child order is not screen order, and the gap check below needs neighbours from left to
    // right.
    std::sort(row.begin(), row.end(),
              [&](QWidget* a, QWidget* b) { return a->mapTo(list, QPoint()).x() < b->mapTo(list, QPoint()).x(); });
    // 4 from the edges and 4 apart: the row spans the width, no tile cut off.
    EXPECT_EQ(row.front()->mapTo(list, QPoint()).x(), 4);
    for (int i = 1; i < row.size(); ++i) {
      EXPECT_EQ(row[i]->mapTo(list, QPoint()).x(), row[i - 1]->mapTo(list, QPoint()).x() + row[i - 1]->width() + 4);
    }
    const int right = row.back()->mapTo(list->list()->viewport(), QPoint()).x() + row.back()->width();
    const int edge = list->list()->viewport()->width() - 4;
    EXPECT_LE(right, edge);
    // Whole-pixel tiles can leave a small rest at the right, always less than one pixel per
    // column. In a viewport 480 wide, (480 - 16) / 3 gives 154, so the row ends at 474 where the
    // edge is 476.
    EXPECT_GE(right, edge - columns);
  };
  check(3);
  window->resize(800, 800);
  info->resize(window->size());
  ASSERT_TRUE(until([&] { return !tiles().isEmpty() && tiles().front()->width() < 160 && tiles().size() == 7; }));
  // The width cannot tell the two layouts apart, since 154 at three columns and 155 at five are
  // both below 160. Five tiles level with the first one show that the new layout is in place.
  ASSERT_TRUE(until([&] {
    int top = 0;
    for (SharedMediaTile* tile : tiles()) top += tile->mapTo(window.get(), QPoint()).y() == tiles().front()->mapTo(window.get(), QPoint()).y();
    return top == 5;
  }));
  // Four columns in 800 pixels would make tiles of 195, over the limit; five make 155.
  check(5);
}

}  // namespace
}  // namespace talvio
