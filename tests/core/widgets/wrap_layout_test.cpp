/*
 * Checks that the wrapping layout takes the size of widgets fixed in both directions, places them
 * in rows and reports the matching height.
 */
#include "core/widgets/wrap_layout.h"
#include "support/ui_kit.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class WrapLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

// Tiles that only paint themselves: a fixed size, no layout, no size hint.
TEST_F(WrapLayoutTest, FixedSizeWidgetsWithoutASizeHintSitSideBySideAndWrap) {
  std::vector<QWidget*> tiles;
  for (int i = 0; i < 4; ++i) {
    auto* tile = new QWidget;
    tile->setFixedSize(118, 118);
    tiles.push_back(tile);
  }
  TlWrap wrap(tiles, 6, 6, Qt::AlignLeft);
  // Three tiles take 3 * 118 + 2 * 6 = 366 px; a fourth would need 490, more than 400. Two rows
  // with one gap give 242.
  EXPECT_EQ(wrap.heightForWidth(400), 118 + 6 + 118);
  wrap.resize(400, wrap.heightForWidth(400));
  wrap.show();
  EXPECT_EQ(tiles[0]->geometry(), QRect(0, 0, 118, 118));
  EXPECT_EQ(tiles[1]->geometry(), QRect(124, 0, 118, 118));
  EXPECT_EQ(tiles[2]->geometry(), QRect(248, 0, 118, 118));
  EXPECT_EQ(tiles[3]->geometry(), QRect(0, 124, 118, 118)) << "the fourth does not fit in 400 px";
}

}  // namespace
}  // namespace talvio
