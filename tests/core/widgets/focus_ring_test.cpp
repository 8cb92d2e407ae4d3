/*
 * Covers the geometry of FocusRing, when it shows and what it paints. A ring needs focus, given by
 * setFocused or found in the control it surrounds, and by default also needs keyboard mode. That
 * mode lives in the shared FocusHighlight instance, so the tests set it or check it instead of
 * assuming it.
 */
#include "core/theme/theme_scope.h"
#include "core/widgets/focus_ring.h"
#include "support/event_loop.h"
#include "support/ui_kit.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class FocusRingTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

TEST_F(FocusRingTest, RadiusGrowsOutsideAndShrinksInside) {
  QWidget control;
  control.resize(100, 40);
  // The ring's line runs 3 px from the edge: the radius becomes 10 + 3 = 13 and the rectangle 106
  // by 46. Inside, the same 3 px are taken off instead.
  FocusRing outside(&control, {10, false, 2, true});
  EXPECT_DOUBLE_EQ(outside.ringRadius(), 13);
  EXPECT_EQ(outside.ringRect(), QRectF(-3, -3, 106, 46));
  FocusRing inside(&control, {10, true, 2, true});
  EXPECT_DOUBLE_EQ(inside.ringRadius(), 7);
  EXPECT_EQ(inside.ringRect(), QRectF(3, 3, 94, 34));
  FocusRing tight(&control, {1, true, 2, true});
  // 1 - 3 would be negative, so the radius stops at 0.
  EXPECT_DOUBLE_EQ(tight.ringRadius(), 0);
}

TEST_F(FocusRingTest, GivenFocusShowsSubjectToTheKeyboardRule) {
  QWidget control;
  FocusRing ring(&control, {});
  FocusHighlight::instance().setKeyboardMode(true);
  EXPECT_FALSE(ring.isShown());
  ring.setFocused(true);
  EXPECT_TRUE(ring.isShown());
  FocusHighlight::instance().setKeyboardMode(false);
  EXPECT_FALSE(ring.isShown());
  // Turning off the last option lifts the keyboard rule, and the ring that already has focus
  // appears without being focused again.
  ring.setOptions({10, false, 2, false});
  EXPECT_TRUE(ring.isShown());
}

TEST_F(FocusRingTest, FieldRingShowsAfterAClickAndPaintsAroundTheField) {
  QWidget window;
  ThemeScope::install(&window, talvioLightTheme());
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(20, 20, 20, 20);
  auto* holder = new QWidget(&window);
  auto* inner = new QVBoxLayout(holder);
  inner->setContentsMargins(0, 0, 0, 0);
  auto* field = new QLineEdit(holder);
  inner->addWidget(field);
  layout->addWidget(holder);
  // Surrounds the holder although the field inside takes the focus. Declared after the window, it
  // is destroyed before the holder it refers to.
  FocusRing ring(holder, {10, false, 1, false});
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  QTest::mouseClick(field, Qt::LeftButton);
  field->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(processEventsUntil([&] { return ring.hasFocus(); }));
  EXPECT_FALSE(FocusHighlight::instance().keyboardMode());
  EXPECT_TRUE(ring.isShown());
  // The ring lies 1 to 3 px outside the holder: at 2 px out, mid-height.
  const QPoint at = holder->mapTo(&window, QPoint(-2, holder->height() / 2));
  EXPECT_TRUE(sameColor(pixelAt(grabImage(window), at.x(), at.y()), talvioLightColors().focus, 40));
  field->clearFocus();
  ASSERT_TRUE(processEventsUntil([&] { return !ring.hasFocus(); }));
  // The same pixel must return to the window background, which shows that losing focus also
  // repaints outside the holder.
  EXPECT_TRUE(sameColor(pixelAt(grabImage(window), at.x(), at.y()), talvioLightColors().bg));
}

}  // namespace
}  // namespace talvio
