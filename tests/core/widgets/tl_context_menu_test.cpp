/*
 * Exercises the pointer context menu from three sides: the placement arithmetic alone, the live
 * menu over a shown window, and the menu card painted by itself. The live tests share one path:
 * showTlContextMenu returns a task, settle() waits for the fade to end, mouse or key events drive
 * the page, and waitForTask yields the outcome. An empty outcome means the menu was dismissed, a
 * present one carries the value of the picked item. The task is moved into waitForTask, so a
 * menu's outcome can be read once.
 */
#include "core/theme/talvio_style.h"
#include "core/theme/theme_scope.h"
#include "core/utils/wait_for.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_context_menu.h"
#include "core/widgets/tl_menu_card.h"
#include "core/widgets/tl_scroll.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// Row i carries the integer i as its value and `menu.row.i` as its key. Tests find a row by that
// key as object name and compare the picked value with the row's index.
std::vector<TlMenuItem> items(int count) {
  std::vector<TlMenuItem> list;
  for (int i = 0; i < count; ++i) {
    list.push_back({i, QStringLiteral("copy"), QStringLiteral("Row %1").arg(i), QStringLiteral("menu.row.%1").arg(i)});
  }
  return list;
}

// True when some pixel of `rect` is within `tolerance` of `color`.
bool showsColor(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 24) {
  // Both bounds are inclusive, as QRect::bottom() is top() + height() - 1: a 20 px high rect at y
  // = 14 covers 14 to 33. An empty rect gives false.
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (sameColor(pixelAt(image, x, y), color, tolerance)) return true;
    }
  }
  return false;
}

// Each axis is limited on its own to the range from 8 to window - 8 - card. For this card that
// ends at (360, 192), so a pointer at (500, 50) loses 140 px in x and keeps its y.
TEST(TlContextMenuPlacement, ShiftsInsideTheWindowAndNeverFlips) {
  const QSize window(600, 400);
  const QSize card(232, 200);
  struct Case {
    QPoint pointer;
    QPoint expected;
  };
  for (const auto& c : {Case{{100, 100}, {100, 100}},
                        // Near the bottom-right corner: above and left of the pointer, 8 from the edges.
                        Case{{590, 390}, {600 - 8 - 232, 400 - 8 - 200}},
                        // Near the top-left corner: (8, 8).
                        Case{{3, 2}, {8, 8}},
                        // Only the overflowing axis moves.
                        Case{{500, 50}, {360, 50}}}) {
    // The cases share this line, so the pointer is streamed to tell which one failed.
    EXPECT_EQ(placeAtPointer(c.pointer, card, window), c.expected) << c.pointer.x() << "," << c.pointer.y();
  }
  // A card as large as the room sits at (8, 8).
  EXPECT_EQ(atPointerRoom(window), QSize(584, 384));
  // 600 - 8 - 584 and 400 - 8 - 384 are both 8: the range has shrunk to one point, and the pointer
  // no longer matters.
  EXPECT_EQ(placeAtPointer({300, 300}, atPointerRoom(window), window), QPoint(8, 8));
}

class TlContextMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiKit();
    // The mode lives in a singleton and outlasts a test. Without this reset the keyboard test
    // would leave it on for the tests that run after it.
    FocusHighlight::instance().setKeyboardMode(false);
    window_.resize(600, 400);
    window_.setAutoFillBackground(true);
    window_.show();
    window_.activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // key tests send their events there.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  // Looks the page up afresh on each call. Null means that no menu is left, which tests poll for
  // after a pick or a dismissal.
  TlContextMenuPage* page() const { return window_.findChild<TlContextMenuPage*>(); }
  // Waits until the menu has faded in.
  void settle() {
    // The page has to exist as soon as showTlContextMenu has returned; just the fade is waited
    // for. Colours read during the fade would be blends.
    ASSERT_NE(page(), nullptr);
    ASSERT_EVENTUALLY(!page()->fading());
  }
  // The menu is opened at a screen position, while the expected numbers are window coordinates.
  // Mapping here keeps them independent of where the desktop puts the window.
  QPoint global(QPoint local) const { return window_.mapToGlobal(local); }
  // The card's rectangle in window coordinates.
  QRect cardRect() const { return QRect(page()->card()->mapTo(&window_, QPoint()), page()->card()->size()); }

  // Googletest builds a new fixture for each test, so a test may resize the window without
  // affecting the next.
  QWidget window_;
};

TEST_F(TlContextMenuTest, OpensAtThePointerUndimmedAndAClickPicksTheRow) {
  auto task = showTlContextMenu(&window_, global({40, 30}), items(3), QStringLiteral("Message actions"));
  settle();
  const QRect card = cardRect();
  EXPECT_EQ(card.topLeft(), QPoint(40, 30));
  EXPECT_EQ(card.width(), 232);
  // Three 48 px rows plus a 1 px border above and below: 146.
  EXPECT_EQ(card.height(), 3 * 48 + 2);
  EXPECT_EQ(page()->card()->accessibleName(), QStringLiteral("Message actions"));
  auto* route = TlModalRoute::of(page());
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->accessibleName(), QStringLiteral("Dismiss"));

  const auto& c = talvioLightColors();
  const QImage shot = window_.grab().toImage();
  // The window is not dimmed; the card is raised and outlined.
  EXPECT_TRUE(sameColor(pixelAt(shot, 580, 380), window_.palette().window().color()));
  // 200 px in, the probe is clear of the short row label, and 24 px down it is near the middle of
  // the first row.
  EXPECT_TRUE(sameColor(pixelAt(shot, card.left() + 200, card.top() + 24), c.surfaceRaised, 3));
  EXPECT_TRUE(sameColor(pixelAt(shot, card.left(), card.center().y()), c.border, 3));
  // Rows are divided by a border line, the last one not.
  EXPECT_TRUE(sameColor(pixelAt(shot, card.left() + 200, card.top() + 1 + 47), c.border, 3));
  // Inside the border the last row covers y = 97 to 144. Its bottom line at 144 has to be plain
  // surface; 145 is already the card's own border.
  EXPECT_TRUE(sameColor(pixelAt(shot, card.left() + 200, card.top() + 1 + 3 * 48 - 1), c.surfaceRaised, 3));
  // The shadow falls below the card.
  EXPECT_NE(pixelAt(shot, card.center().x(), card.bottom() + 6).rgb(), window_.palette().window().color().rgb());

  auto* row = window_.findChild<TlMenuRow*>(QStringLiteral("menu.row.1"));
  ASSERT_NE(row, nullptr);
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  const auto picked = waitForTask(std::move(task), 2s);
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->toInt(), 1);
  ASSERT_EVENTUALLY_EQ(page(), nullptr);
}

TEST_F(TlContextMenuTest, NearTheBottomRightCornerTheCardKeepsEightPixelsFromTheEdges) {
  auto task = showTlContextMenu(&window_, global({595, 395}), items(2));
  settle();
  const QRect card = cardRect();
  // QRect::right() is the last pixel inside, hence the + 1 to get the edge itself, here 592.
  EXPECT_EQ(card.right() + 1, 600 - 8);
  EXPECT_EQ(card.bottom() + 1, 400 - 8);
  // The card starts at (360, 294), so (4, 4) hits the page beside it.
  QTest::mouseClick(page(), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_FALSE(waitForTask(std::move(task), 2s).has_value());
}

TEST_F(TlContextMenuTest, AClickOutsideDismissesWithNothing) {
  auto task = showTlContextMenu(&window_, global({100, 100}), items(2));
  settle();
  QTest::mouseClick(page(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_FALSE(waitForTask(std::move(task), 2s).has_value());
  ASSERT_EVENTUALLY_EQ(page(), nullptr);
}

TEST_F(TlContextMenuTest, KeyboardMovesBetweenRowsPicksWithEnterAndEscapeDismisses) {
  // Has to come after SetUp, which turns the mode off, and before the menu opens, because the
  // first row is expected to show its focus ring.
  FocusHighlight::instance().setKeyboardMode(true);
  {
    auto task = showTlContextMenu(&window_, global({100, 100}), items(3));
    settle();
    // The first row has the focus; Up wraps to the last row, Down comes back to the first.
    ASSERT_EVENTUALLY_EQ(QApplication::focusWidget(), page()->card()->rows()[0]);
    EXPECT_TRUE(page()->card()->rows()[0]->focusRing()->isShown());
    // Each key goes to whatever has the focus at that moment, so the steps build on each other:
    // row 0, Up to 2, Down to 0, Down to 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), page()->card()->rows()[2]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), page()->card()->rows()[1]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    const auto picked = waitForTask(std::move(task), 2s);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->toInt(), 1);
  }
  // page() searches by type, so a first menu still closing could be found in place of the second
  // one.
  ASSERT_EVENTUALLY_EQ(page(), nullptr);
  {
    auto task = showTlContextMenu(&window_, global({100, 100}), items(3));
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(waitForTask(std::move(task), 2s).has_value());
  }
}

TEST_F(TlContextMenuTest, APickOfANullValueIsNotADismissal) {
  std::vector<TlMenuItem> list{
      {QVariant(), QStringLiteral("x"), QStringLiteral("Nothing"), QStringLiteral("menu.none")}};
  auto task = showTlContextMenu(&window_, global({100, 100}), list);
  settle();
  auto* row = window_.findChild<TlMenuRow*>(QStringLiteral("menu.none"));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->isLast());
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  // Two layers are told apart here: the optional says whether a row was picked, the QVariant
  // inside is that row's value and may itself be invalid.
  const auto picked = waitForTask(std::move(task), 2s);
  ASSERT_TRUE(picked.has_value());
  EXPECT_FALSE(picked->isValid());
}

TEST_F(TlContextMenuTest, MoreRowsThanFitScrollInsideTheCard) {
  auto task = showTlContextMenu(&window_, global({100, 100}), items(30));
  settle();
  const QRect card = cardRect();
  // Thirty rows need 1440 px but the window leaves 384, so the card takes that whole height and
  // moves up from the pointer's y = 100 to 8.
  EXPECT_EQ(card.top(), 8);
  EXPECT_EQ(card.height(), 400 - 16);
  EXPECT_GT(page()->card()->scrollView()->verticalScrollBar()->maximum(), 0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(waitForTask(std::move(task), 2s).has_value());
}

TEST_F(TlContextMenuTest, ANarrowWindowNarrowsTheCard) {
  window_.resize(200, 400);
  // The window system may apply the new size late, and the menu has to be laid out for the narrow
  // window.
  ASSERT_EVENTUALLY_EQ(window_.width(), 200);
  auto task = showTlContextMenu(&window_, global({150, 100}), items(2));
  settle();
  // The usual 232 px do not fit between the margins, so the width becomes 184 and x has to be 8.
  // The 98 px height fits below y = 100, so y stays.
  EXPECT_EQ(cardRect(), QRect(8, 100, 200 - 16, 2 * 48 + 2));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(waitForTask(std::move(task), 2s).has_value());
}

TEST(TlMenuCardLook, DarkThemeAndDestructiveRows) {
  ensureUiKit();
  QWidget host;
  // The card is created under this host, so its colours are compared with the dark set below.
  ThemeScope::install(&host, talvioDarkTheme());
  std::vector<TlMenuItem> list{
      {1, QStringLiteral("copy"), QStringLiteral("Copy"), QStringLiteral("menu.copy")},
      {2, QStringLiteral("trash"), QStringLiteral("Delete"), QStringLiteral("menu.delete"), true}};
  QVariant chosen;
  auto* card = new TlMenuCard(
      list, [&](const QVariant& v) { chosen = v; }, 232, false, std::nullopt, &host);
  card->resize(card->sizeHint());
  // Host and card have the same size, so pixel positions in the grabbed host are also positions in
  // the card.
  host.resize(card->size());
  host.show();
  const auto& d = talvioDarkColors();
  const QImage shot = grabImage(host);
  EXPECT_EQ(card->height(), 2 * 48);
  // No border: the edge is the raised surface itself.
  EXPECT_TRUE(sameColor(pixelAt(shot, 0, 24), d.surfaceRaised, 3));
  EXPECT_TRUE(sameColor(pixelAt(shot, 200, 24), d.surfaceRaised, 3));
  // The 20 px icon box is centred in its 48 px row (14 + 20 + 14). One matching pixel is enough,
  // since an icon does not fill its box.
  EXPECT_TRUE(showsColor(shot, QRect(16, 48 + 14, 20, 20), d.danger));
  EXPECT_FALSE(showsColor(shot, QRect(16, 14, 20, 20), d.danger));
  EXPECT_TRUE(showsColor(shot, QRect(16, 14, 20, 20), d.ink));
  // A hovered row shows the flat `surface-sunken` fill; a click picks it.
  auto* row = card->rows()[0];
  QTest::mouseMove(row, row->rect().center());
  // The enter event is sent by hand so that the hover state does not depend on the real cursor
  // reaching the row.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(row, &enter);
  EXPECT_TRUE(sameColor(pixelAt(grabImage(host), 200, 24), d.surfaceSunken, 3));
  QTest::mouseClick(card->rows()[1], Qt::LeftButton, {}, QPoint(100, 24));
  EXPECT_EQ(chosen.toInt(), 2);
  EXPECT_EQ(card->rows()[1]->accessibleRole(), QAccessible::Button);
}

}  // namespace
}  // namespace talvio
