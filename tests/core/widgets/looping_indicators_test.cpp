/*
 * Tests the spinner, the dots text and the sending clock, which each run a loop that obeys the
 * desktop's reduced-motion setting. With motion reduced, a loop stops at value 0 and the widget
 * paints a fixed pose, which makes its pixels predictable. The static functions dotFactor,
 * longHand and shortHand take the loop position as a fraction from 0 to 1, so the animation can be
 * checked without waiting.
 */
#include "core/theme/desktop_appearance.h"
#include "core/widgets/loop_state.h"
#include "core/widgets/tl_dots_text.h"
#include "core/widgets/tl_sending_clock.h"
#include "core/widgets/tl_spinner.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class LoopingIndicatorsTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
  // The setting lives in a shared instance and would otherwise carry over into later tests.
  void TearDown() override { DesktopAppearance::instance().setReducedMotion(false); }
  static void reduce(bool reduced) { DesktopAppearance::instance().setReducedMotion(reduced); }
};

TEST_F(LoopingIndicatorsTest, LoopsFollowTheMotionPolicy) {
  reduce(false);
  TlSpinner spinner(24);
  TlDotsText dots(QStringLiteral("Connecting"));
  TlSendingClock clock(Qt::black);
  EXPECT_TRUE(spinner.loop()->moving());
  EXPECT_EQ(spinner.loop()->periodMs(), 900);
  EXPECT_EQ(dots.loop()->periodMs(), 1200);
  EXPECT_EQ(clock.loop()->periodMs(), 6000);
  // The widgets already exist here, so the change has to reach running loops and not just new
  // ones.
  reduce(true);
  for (auto* loop : {spinner.loop(), dots.loop(), clock.loop()}) {
    EXPECT_FALSE(loop->moving());
    EXPECT_EQ(loop->value(), 0.0);
  }
  // Turning reduced motion off starts the loops at once.
  reduce(false);
  EXPECT_TRUE(spinner.loop()->moving());
  EXPECT_TRUE(clock.loop()->moving());
}

TEST_F(LoopingIndicatorsTest, StillSpinnerShowsAQuarterArcFromTwelve) {
  reduce(true);
  TlSpinner spinner(16);
  const QImage image = grabTransparent(spinner);
  const auto& c = talvioLightColors();
  // Ring radius 6 (9 × 16/24) around (8, 8), stroke 2.
  EXPECT_TRUE(sameColor(pixelAt(image, 8, 2), c.brand600, 60));   // twelve o'clock: arc
  // The pixel's middle is 4.5 px right of and above the centre, about 6.4 px away, and so within
  // the stroke, which spans 5 to 7 px.
  EXPECT_TRUE(sameColor(pixelAt(image, 12, 3), c.brand600, 60));  // half past one: arc
  EXPECT_TRUE(sameColor(pixelAt(image, 8, 13), c.border, 60));    // six o'clock: track
  EXPECT_TRUE(sameColor(pixelAt(image, 2, 8), c.border, 60));     // nine o'clock: track
  EXPECT_EQ(pixelAt(image, 8, 8).alpha(), 0);                     // hollow centre
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(&spinner)->state().invisible);
}

TEST_F(LoopingIndicatorsTest, DotsPulseInTurn) {
  EXPECT_DOUBLE_EQ(TlDotsText::dotFactor(0, 0), 0.25);
  EXPECT_DOUBLE_EQ(TlDotsText::dotFactor(1, 0), 0.25);
  EXPECT_DOUBLE_EQ(TlDotsText::dotFactor(2, 0), 0.25);
  // 0.36 s into the loop the first dot peaks; the second follows 0.2 s later.
  EXPECT_NEAR(TlDotsText::dotFactor(0, 0.3), 1.0, 1e-6);
  // The loop lasts 1.2 s, so the first peak is at 0.36 / 1.2 = 0.3 and the second at 0.56 / 1.2,
  // about 0.467.
  EXPECT_NEAR(TlDotsText::dotFactor(1, (0.36 + 0.2) / 1.2), 1.0, 1e-6);
  // Halfway to the peak the dot must be between its resting 0.25 and full strength.
  EXPECT_GT(TlDotsText::dotFactor(0, 0.15), 0.25);
  EXPECT_LT(TlDotsText::dotFactor(0, 0.15), 1.0);
}

TEST_F(LoopingIndicatorsTest, StillDotsShowAtFullStrength) {
  // A still loop has value 0, for which dotFactor gives 0.25, yet the dots are expected at full
  // strength when motion is reduced.
  reduce(true);
  TlDotsText dots(QStringLiteral("Connecting"));
  dots.setStyle(TalvioTypography::body().withColor(Qt::black));
  dots.resize(dots.sizeHint());
  const QImage image = grabImage(dots);
  // The last dot, right at the end of the text, is drawn in solid black.
  int darkest = 255;
  for (int x = image.width() - 6; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      // Skips pixels that are not opaque, because a colour's value ignores alpha: faint black
      // would count as fully dark.
      if (pixelAt(image, x, y).alpha() == 255) darkest = std::min(darkest, pixelAt(image, x, y).value());
    }
  }
  EXPECT_LT(darkest, 40);
}

TEST_F(LoopingIndicatorsTest, DotsTextIsSpokenAsItsText) {
  TlDotsText dots(QStringLiteral("Connecting"));
  auto* node = QAccessible::queryAccessibleInterface(&dots);
  EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Connecting"));
  // The node fetched earlier reads the widget afresh on each query. The spoken name leaves out the
  // dots that the paragraph shows between text and trailing part, and an explicit label replaces
  // the name but not the paragraph.
  dots.setTrailing(QStringLiteral(" later"));
  EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Connecting later"));
  dots.setSemanticsLabel(QStringLiteral("Reconnecting"));
  EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Reconnecting"));
  EXPECT_EQ(dots.paragraph().text(), QStringLiteral("Connecting... later"));
}

TEST_F(LoopingIndicatorsTest, ClockHandsStartAtTwelveAndFour) {
  // Hand tips are in drawing units around a centre at 12, 12, not in pixels of the 16 px widget.
  // The long hand points 5.5 units straight up; the short one ends 3 right and 2 down.
  EXPECT_NEAR(TlSendingClock::longHand(0).x(), 12, 1e-9);
  EXPECT_NEAR(TlSendingClock::longHand(0).y(), 6.5, 1e-9);
  EXPECT_NEAR(TlSendingClock::shortHand(0).x(), 15, 1e-9);
  EXPECT_NEAR(TlSendingClock::shortHand(0).y(), 14, 1e-9);
  // A quarter of a second turns the long hand to three o'clock (clockwise on screen).
  EXPECT_NEAR(TlSendingClock::longHand(0.25 / 6).x(), 17.5, 1e-9);
  // The loop lasts 6 s, so 0.25 / 6 is a quarter of a second.
  EXPECT_NEAR(TlSendingClock::longHand(0.25 / 6).y(), 12, 1e-9);
  reduce(true);
  TlSendingClock clock(Qt::black);
  EXPECT_EQ(clock.size(), QSize(16, 16));
}

}  // namespace
}  // namespace talvio
