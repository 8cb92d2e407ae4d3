/*
 * Checks the pieces a chat thread shows besides its messages: the call entry, the day and loading
 * pills, the one-line note and the loading skeleton. Sizes are compared as sums of paddings and
 * rows, and colours are read from grabbed images. Where a widget reports its own rectangles, the
 * pixel positions are taken from them, so reported geometry and painting are checked against each
 * other. Images are grabbed on a transparent ground where a cut corner or an empty area has to
 * show alpha 0.
 */
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_call_entry.h"
#include "core/widgets/tl_day_pill.h"
#include "core/widgets/tl_loading_pill.h"
#include "core/widgets/tl_spinner.h"
#include "core/widgets/tl_thread_line.h"
#include "core/widgets/tl_thread_skeleton.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class ThreadElementsTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

TEST_F(ThreadElementsTest, CallEntryChipOnlyWithLabelAndAction) {
  TlCallEntry bare({.label = QStringLiteral("Missed call · 09:41"), .actionLabel = QStringLiteral("Call back")});
  // The label alone is not enough: without onAction there is no chip, and the height is that of
  // the 26 px row with 4 px above and below.
  EXPECT_EQ(bare.chip(), nullptr);
  EXPECT_EQ(bare.sizeHint().height(), 34);

  int calls = 0;
  QWidget window;
  auto* entry = new TlCallEntry({.label = QStringLiteral("Missed call · 09:41"),
                                 .alert = true,
                                 .actionLabel = QStringLiteral("Call back"),
                                 .onAction = [&] { ++calls; },
                                 .actionKey = QStringLiteral("chat.message.c1.callBack")},
                                &window);
  ASSERT_NE(entry->chip(), nullptr);
  EXPECT_EQ(entry->chip()->key(), QStringLiteral("chat.message.c1.callBack"));
  entry->resize(entry->sizeHint().width() + 40, entry->sizeHint().height());
  // The 36 px chip is taller than the 26 px row and decides the height: 4 + 36 + 4.
  EXPECT_EQ(entry->height(), 44);
  window.show();
  QTest::mouseClick(entry->chip(), Qt::LeftButton);
  entry->chip()->setFocus();
  QTest::keyClick(entry->chip(), Qt::Key_Space);
  // One call from the mouse click and one from the space key.
  EXPECT_EQ(calls, 2);
  auto* node = QAccessible::queryAccessibleInterface(entry->chip());
  EXPECT_EQ(node->role(), QAccessible::Button);
  EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Call back"));

  // Too narrow for one line: the chip wraps under the row.
  const int narrow = entry->sizeHint().width() - 20;
  // Row and chip stacked, with 4 px above, between and below: 74 px. This only asks for the
  // height; the entry keeps its one-line size for the grab below.
  EXPECT_EQ(entry->heightForWidth(narrow), 4 + 26 + 4 + 36 + 4);

  // Pill, border and the alert icon in danger.
  const QImage image = grabImage(*entry);
  const auto& c = talvioLightColors();
  const QRectF pill = entry->pillRect();
  // A crisp 1 px border inside the pill.
  EXPECT_TRUE(sameColor(pixelAt(image, int(pill.center().x()), int(pill.top())), c.border));
  // The very next pixel row is already fill, so the border is not smeared over two rows.
  EXPECT_TRUE(sameColor(pixelAt(image, int(pill.center().x()), int(pill.top()) + 1), c.surface));
  const QRectF row = entry->mainRowRect();
  // Looks for one pixel close to the danger colour in the first 16 px of the row. The wide
  // tolerance allows for smoothed icon edges, and the search stops at the first hit.
  bool red = false;
  for (int x = int(row.left()); x < int(row.left()) + 16 && !red; ++x) {
    for (int y = int(row.top()); y < int(row.bottom()) && !red; ++y)
      red = sameColor(pixelAt(image, x, y), c.danger, 30);
  }
  EXPECT_TRUE(red);
}

TEST_F(ThreadElementsTest, SkeletonBlocks) {
  TlThreadSkeleton skeleton(QStringLiteral("Loading messages"), true);
  skeleton.resize(300, 600);
  const auto rects = skeleton.blockRects();
  // Guards the indexing below, which goes up to rects[5].
  ASSERT_EQ(rects.size(), 6u);
  EXPECT_NEAR(rects[2].width(), 228, 0.01);  // 360 clamped to 76 % of 300
  EXPECT_EQ(rects[0].left(), 0);             // received at the start
  // These are QRectF values, where right() is left plus width, so the edge is 300 and not 299.
  EXPECT_EQ(rects[1].right(), 300);          // sent at the end
  EXPECT_EQ(rects.back().bottom(), 600);     // anchored at the bottom
  EXPECT_EQ(rects[4].bottom() + 8, rects[5].top());
  EXPECT_EQ(TlThreadSkeleton::shapes(false).size(), 7u);

  auto* node = QAccessible::queryAccessibleInterface(&skeleton);
  EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Loading messages"));
  EXPECT_EQ(node->childCount(), 0);
  EXPECT_TRUE(skeleton.isLiveRegion());

  // Right to left: the first block sits at the right with its small corner at the bottom right.
  skeleton.setLayoutDirection(Qt::RightToLeft);
  // The rectangles are asked for again because they depend on the layout direction.
  const auto mirrored = skeleton.blockRects();
  EXPECT_EQ(mirrored[0].right(), 300);
  const QImage image = grabTransparent(skeleton);
  // As a QRect, right() and bottom() name the last pixel inside the block, and the offsets below
  // count from there.
  const QRect first = mirrored[0].toRect();
  const QColor border = talvioLightColors().border;
  // This pixel's centre is 2.5 px from both edges, so 3.5 px each way from the centre of a 6 px
  // corner: about 4.9 px away, inside the curve.
  EXPECT_TRUE(sameColor(pixelAt(image, first.right() - 2, first.bottom() - 2), border));  // 6 px corner: filled
  // Here the centre is 1.5 px from both edges, 16.5 px each way from the centre of an 18 px
  // corner: about 23.3 px away, outside the curve.
  EXPECT_EQ(pixelAt(image, first.left() + 1, first.bottom() - 1).alpha(), 0);             // 18 px corner: empty
}

TEST_F(ThreadElementsTest, PillsAndLine) {
  for (const auto* theme : {&talvioLightTheme(), &talvioDarkTheme()}) {
    // A new host per theme owns the pills made in this pass and deletes them at its end.
    QWidget host;
    ThemeScope::install(&host, *theme);
    const auto& c = theme->colors;
    auto* day = new TlDayPill(QStringLiteral("Today"), &host);
    day->resize(day->sizeHint());
    EXPECT_EQ(day->height(), 20);
    QImage image = grabTransparent(*day);
    // Halfway down the 20 px pill and close to its start, so the fill is read beside the text.
    EXPECT_TRUE(sameColor(pixelAt(image, 4, 10), c.surfaceSunken));
    EXPECT_EQ(pixelAt(image, 0, 0).alpha(), 0);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(day)->role(), QAccessible::Heading);

    auto* loading = new TlLoadingPill(QStringLiteral("Loading earlier messages"), &host);
    // Wider than the pill needs, to show that the pill is centred and the rest of the widget stays
    // clear.
    loading->resize(400, loading->sizeHint().height());
    EXPECT_EQ(loading->height(), 30);
    image = grabTransparent(*loading);
    const QRectF pill = loading->pillRect();
    EXPECT_NEAR(pill.center().x(), 200, 1);
    EXPECT_TRUE(sameColor(pixelAt(image, int(pill.center().x()), 1), c.surface));
    EXPECT_TRUE(sameColor(pixelAt(image, int(pill.center().x()), 0), c.border, 40));
    EXPECT_EQ(pixelAt(image, 5, 15).alpha(), 0);  // outside the pill
    auto* node = QAccessible::queryAccessibleInterface(loading);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Loading earlier messages"));
    EXPECT_EQ(node->childCount(), 0);
    EXPECT_TRUE(loading->isLiveRegion());
  }
  TlThreadLine line(QStringLiteral("Anna added Ben"));
  // With this attribute Qt passes mouse events on to what lies beneath, so the line cannot swallow
  // clicks.
  EXPECT_TRUE(line.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(line.heightForWidth(400), 18);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&line)->text(QAccessible::Name), QStringLiteral("Anna added Ben"));
}

}  // namespace
}  // namespace talvio
