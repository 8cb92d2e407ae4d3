/*
 * Checks a selectable chip from two sides: the look of its two states, sampled from a grab on a
 * transparent ground, and its behaviour as a toggle button for pointer, keyboard and
 * accessibility. Selection is handed in by the owner, and taps are reported through a callback.
 */
#include "core/theme/theme_scope.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_chip.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class TlChipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiKit();
    // Resets the shared focus highlight, so a mode left on by another test cannot add a ring.
    FocusHighlight::instance().setKeyboardMode(false);
  }
};

TEST_F(TlChipTest, SelectedIsFilledInBrandElseOutlinedOnSurfaceWithRoundEnds) {
  const auto& c = talvioLightColors();
  struct Row {
    bool selected;
    QColor fill;
    QColor border;
  };
  for (const Row& row : {Row{true, c.brand600, c.brand600}, Row{false, c.surface, c.borderStrong}}) {
    // The last argument sets the height; the other test leaves it out and gets 36.
    TlChip chip(QStringLiteral("Missed"), row.selected, [] {}, 44);
    chip.resize(chip.sizeHint());
    EXPECT_EQ(chip.height(), 44);
    const QImage image = grabTransparent(chip);
    // Inside the left padding, clear of the label; the top edge in the middle is the border.
    EXPECT_TRUE(sameColor(pixelAt(image, 8, chip.height() / 2), row.fill)) << row.selected;
    EXPECT_TRUE(sameColor(pixelAt(image, chip.width() / 2, 0), row.border, 24)) << row.selected;
    EXPECT_EQ(pixelAt(image, 0, 0).alpha(), 0) << "a stadium leaves its corners clear";
  }
}

TEST_F(TlChipTest, IsOneToggleButtonAndTapsAlsoWhenSelected) {
  int taps = 0;
  // Starts selected, so the first click shows that a chosen chip still reports taps.
  TlChip chip(QStringLiteral("All"), true, [&taps] { ++taps; });
  chip.resize(chip.sizeHint());
  chip.show();
  EXPECT_GE(chip.width(), 24 + 2) << "12 pixels of padding each side";
  EXPECT_EQ(chip.height(), 36);
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&chip);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role(), QAccessible::Button);
  EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("All"));
  EXPECT_TRUE(node->state().checkable);
  EXPECT_TRUE(node->state().checked);
  QTest::mouseClick(&chip, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  // The node fetched earlier must report the new state without being queried again.
  chip.setSelected(false);
  EXPECT_FALSE(node->state().checked);
  chip.setFocus();
  QTest::keyClick(&chip, Qt::Key_Space);
  EXPECT_EQ(taps, 2);
}

}  // namespace
}  // namespace talvio
