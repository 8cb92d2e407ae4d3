/*
 * Checks how a group of action tiles picks its number of columns, places the tiles and treats a
 * busy one. The column count is a static function of width, tile count and text scale, so it is
 * tested as a table without widgets. The other tests build the group, give it the height it asks
 * for at the chosen width, show it and then read the tiles.
 */
#include "core/widgets/tl_action_tiles.h"
#include "core/widgets/tl_spinner.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class TlActionTilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

TEST_F(TlActionTilesTest, WrapIntoTwoColumnsOnlyWhenThreeOrMoreGetTooNarrow) {
  struct Case {
    double width;
    int tiles;
    double scale;
    int columns;
  };
  // A tile's width is the row less its 8 px gaps, divided by the tile count, and is compared with
  // 64 px times the scale. For 200 px and three tiles that is (200 - 16) / 3 = 61.3, too narrow,
  // so two columns. No tiles give zero columns.
  const std::vector<Case> cases = {
      {200, 3, 1.0, 2},  // 61.3 px each is under 64
      {300, 4, 1.0, 4},  // 69 px each
      {100, 2, 1.0, 2},  // two never wrap
      {40, 1, 1.0, 1},
      {300, 3, 1.5, 2},  // 94.7 is under 96
      {300, 3, 1.0, 3},
      {300, 0, 1.0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TlActionTiles::columnsFor(c.width, c.tiles, c.scale), c.columns)
        << c.tiles << " tiles in " << c.width << " at " << c.scale;
  }
  TlActionTiles tiles({{QStringLiteral("bell"), QStringLiteral("Mute"), QStringLiteral("a"), {}},
                          {QStringLiteral("search"), QStringLiteral("Search"), QStringLiteral("b"), {}},
                          {QStringLiteral("logout"), QStringLiteral("Leave"), QStringLiteral("c"), {}}},
                         false, true);
  tiles.resize(200, tiles.heightForWidth(200));
  tiles.show();  // delivers the resize that lays the tiles out
  const auto& views = tiles.tiles();
  // Two columns share 200 - 8 px, so 96 each, and the second starts at 96 + 8 = 104.
  EXPECT_EQ(views[0]->geometry().width(), 96);
  EXPECT_EQ(views[1]->geometry().left(), 104);
  // QRect::bottom() is the last row inside the tile, hence the extra 1 before the 8 px gap.
  EXPECT_EQ(views[2]->geometry().top(), views[0]->geometry().bottom() + 1 + 8) << "the third wraps to a new row";
  EXPECT_GT(tiles.heightForWidth(200), tiles.heightForWidth(400));
}

// A person's tiles never wrap: four share a narrow window's row, icon over label.
TEST_F(TlActionTilesTest, WithoutWrappingAllTilesShareOneRow) {
  std::vector<TlActionTile> four;
  for (const char* name : {"Message", "Call", "Video", "Mute"}) {
    four.push_back({QStringLiteral("bell"), QString::fromLatin1(name), QString::fromLatin1(name), [] {}});
  }
  TlActionTiles tiles(four, false, false);
  // At (200 - 24) / 4 = 44 px the tiles are below the limit, yet the last argument keeps them in
  // one row.
  EXPECT_EQ(TlActionTiles::columnsFor(200, 4, 1.0, false), 4);
  tiles.resize(388, tiles.heightForWidth(388));
  tiles.show();
  const auto& views = tiles.tiles();
  EXPECT_EQ(views[3]->geometry().top(), 0);
  // Each tile gets (388 - 24) / 4 = 91 px; the fourth starts at 3 * 99 = 297 and its last pixel is
  // 387.
  EXPECT_EQ(views[3]->geometry().right(), 387) << "the last tile ends at the row's end";
  EXPECT_EQ(views[0]->width(), views[3]->width());
}

TEST_F(TlActionTilesTest, ABusyTileShowsASpinnerAndDoesNothing) {
  int taps = 0;
  TlActionTiles tiles({{QStringLiteral("message-circle"), QStringLiteral("Message"), QStringLiteral("m"), [&] { ++taps; }}},
                      false, false);
  tiles.resize(200, tiles.heightForWidth(200));
  tiles.show();
  TlActionTileView* tile = tiles.tiles().front();
  tile->setBusy(true);
  EXPECT_NE(tile->findChild<TlSpinner*>(), nullptr);
  // While busy the press is refused and reported as such, and the action does not run.
  EXPECT_FALSE(tile->accessiblePress());
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(tile)->state().disabled);
  EXPECT_EQ(taps, 0);
  tile->setBusy(false);
  // Checked without running the event loop, so the spinner has to leave the tile at once; a
  // deferred deletion would still be found here.
  EXPECT_EQ(tile->findChild<TlSpinner*>(), nullptr);
  EXPECT_TRUE(tile->accessiblePress());
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace talvio
