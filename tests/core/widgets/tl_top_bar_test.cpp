/*
 * Checks how the top bar places its parts and paints itself. Each test builds a bar from a braced
 * config, gives it a 400 px width, then shows or grabs it and compares child positions or pixels
 * with fixed numbers. Children are found by object name or type, so the tests depend on those as
 * well as on the layout.
 */
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dots_text.h"
#include "core/widgets/tl_spinner.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_top_bar.h"
#include "support/ui_kit.h"

#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class TlTopBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiKit();
    // The highlight is a single instance shared by the tests in the process, so a keyboard mode
    // left on elsewhere would carry over into these.
    FocusHighlight::instance().setKeyboardMode(false);
  }
};

TEST_F(TlTopBarTest, BackButtonShowsOnlyOnSmallBarsAndCallsBack) {
  int backs = 0;
  TlTopBar bar({QStringLiteral("Devices"), true});
  bar.setOnBack([&] { ++backs; });
  bar.resize(400, 56);
  bar.show();
  auto* back = bar.findChild<TlButton*>(QStringLiteral("topBar.back"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->x(), 4);
  EXPECT_EQ(back->toolTip(), QStringLiteral("Back"));
  // The title starts 4 px after the 48 px leading area.
  EXPECT_EQ(bar.titleWidget()->x(), 52);
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(backs, 1);

  TlTopBar large({QStringLiteral("Chats"), true, false, true});
  large.resize(400, 56);
  large.show();
  // The second config field is true here as well, yet a large bar builds no back button and its
  // title starts at 16 instead of 52.
  EXPECT_EQ(large.findChild<TlButton*>(QStringLiteral("topBar.back")), nullptr);
  EXPECT_EQ(large.titleWidget()->x(), 16);
  EXPECT_EQ(static_cast<TlText*>(large.titleWidget())->block(400).size().height(), 28);
}

TEST_F(TlTopBarTest, PaintsSurfaceAndTheOptionalDivider) {
  const auto& c = talvioLightColors();
  TlTopBar plain({QStringLiteral("Profile")});
  plain.resize(400, plain.sizeHint().height());
  EXPECT_EQ(plain.height(), 56);
  QImage image = grabTransparent(plain);
  // Row 55 is the last of the 56 rows, and x 390 is far to the right of the short title.
  EXPECT_TRUE(sameColor(pixelAt(image, 390, 55), c.surface));
  TlTopBar ruled({QStringLiteral("Profile"), false, false, false, true});
  ruled.resize(400, 56);
  image = grabTransparent(ruled);
  // The divider takes the bar's last row and adds no height: row 54 is surface again.
  EXPECT_TRUE(sameColor(pixelAt(image, 390, 55), c.border));
  EXPECT_TRUE(sameColor(pixelAt(image, 390, 54), c.surface));
}

TEST_F(TlTopBarTest, BusyShowsASpinnerAndDottedTitle) {
  auto* action = new TlButton(
      QStringLiteral("Save"), [] {}, TlButtonVariant::ghost, TlButtonSize::small);
  TlTopBar bar({QStringLiteral("Saving"), false, true}, {action});
  bar.resize(400, 56);
  bar.show();
  auto* spinner = bar.findChild<TlSpinner*>();
  auto* dots = bar.findChild<TlDotsText*>();
  ASSERT_TRUE(spinner && dots);
  EXPECT_EQ(spinner->width(), 20);
  // right() is the last pixel inside the spinner, hence the extra 1. A 20 px spinner at x 16 would
  // have right() 35, and the dots would start at 46.
  EXPECT_EQ(dots->x() - spinner->geometry().right() - 1, 10);
  // The action sits at the end with 4 px after it, centred vertically.
  EXPECT_EQ(action->geometry().right(), 400 - 4 - 1);
  EXPECT_EQ(action->y(), (56 - action->height()) / 2);
}

}  // namespace
}  // namespace talvio
