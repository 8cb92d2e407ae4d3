/*
 * Checks one row of a chat list, built from a single config value that decides its parts, colours,
 * spoken text and callbacks. The description and tick colour come from static functions and need
 * no widget; the other tests build rows and look at their child widgets, their computed part
 * rectangles and sampled pixels. Rows mostly sit on a host widget that carries the theme and owns
 * them, so the tests do not delete them.
 */
#include "core/theme/theme_scope.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_chat_list_item.h"
#include "core/widgets/tl_count_badge.h"
#include "l10n/app_localizations.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class ChatListItemTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

TEST_F(ChatListItemTest, Describe) {
  const auto& en = AppLocalizations::english();
  TlChatListItemConfig full{.title = QStringLiteral("Anna"),
                            .online = true,
                            .time = QStringLiteral("09:41"),
                            .tick = TlMessageTick::read,
                            .preview = QStringLiteral("See you"),
                            .unreadCount = 2,
                            .muted = true,
                            .pinned = true};
  // Pins the spoken order: title, presence, preview, tick, time, unread count, pinned, muted.
  EXPECT_EQ(TlChatListItem::describe(en, full),
            QStringLiteral("Anna, Online, See you, Read, 09:41, 2 unread messages, Pinned, Muted"));
  // A group leaves presence out even with online set, absent parts leave no stray commas, and a
  // count of 1 takes the singular.
  TlChatListItemConfig group{.title = QStringLiteral("Team"), .isGroup = true, .online = true, .unreadCount = 1};
  EXPECT_EQ(TlChatListItem::describe(en, group), QStringLiteral("Team, 1 unread message"));
}

TEST_F(ChatListItemTest, UnreadMutedAndPinned) {
  for (const auto* theme : {&talvioLightTheme(), &talvioDarkTheme()}) {
    QWidget host;
    ThemeScope::install(&host, *theme);
    const auto& c = theme->colors;
    for (bool muted : {false, true}) {
      // The host owns the row and frees it at the end of each theme's pass.
      auto* row = new TlChatListItem({.title = QStringLiteral("Anna"),
                                      .time = QStringLiteral("09:41"),
                                      .preview = QStringLiteral("Hello"),
                                      .unreadCount = 3,
                                      .muted = muted,
                                      .pinned = true,
                                      .onTap = [] {}},
                                     &host);
      row->resize(360, 72);
      ASSERT_NE(row->badge(), nullptr);  // the badge, not the pin
      EXPECT_EQ(row->badge()->muted(), muted);
      // The row is pinned, yet the pin has no rectangle: an unread badge takes its place, muted or
      // not.
      EXPECT_TRUE(row->partsGeometry().pin.isNull());
      const QImage image = grabImage(*row);
      // The time's ink: brand-600 when it stands out, else ink-muted.
      const QRect time = row->partsGeometry().time.toRect();
      // Muting outranks unread: with the same 3 unread messages the time stands out in the first
      // pass and falls back to the quiet colour in the second.
      const QColor expected = muted ? c.inkMuted : c.brand600;
      bool found = false;
      // Glyph edges are blended and their place depends on the font, so no fixed point would do.
      // The scan covers the time's rectangle and stops at the first pixel close to the expected
      // ink.
      for (int x = time.left(); x <= time.right() && !found; ++x) {
        for (int y = time.top(); y <= time.bottom() && !found; ++y)
          found = sameColor(pixelAt(image, x, y), expected, 24);
      }
      EXPECT_TRUE(found) << muted;
      // Point (355, 2) is in the top right corner, inside the 16 px end padding and clear of text
      // and badge, so it shows the row's own fill.
      EXPECT_TRUE(sameColor(pixelAt(image, 355, 2), c.surface));
    }
    // Without unread messages there is no badge, and the pin gets its place back.
    auto* pinned = new TlChatListItem({.title = QStringLiteral("Anna"), .pinned = true}, &host);
    pinned->resize(360, 72);
    EXPECT_EQ(pinned->badge(), nullptr);
    EXPECT_FALSE(pinned->partsGeometry().pin.isNull());
  }
}

TEST_F(ChatListItemTest, SizesSelectionAndHover) {
  QWidget host;
  ThemeScope::install(&host, talvioLightTheme());
  const auto& c = talvioLightColors();
  auto* dense = new TlChatListItem({.title = QStringLiteral("Anna"), .dense = true}, &host);
  EXPECT_EQ(dense->sizeHint().height(), 64);
  EXPECT_EQ(dense->avatar()->avatarSize(), TlAvatarSize::md);
  auto* selected = new TlChatListItem({.title = QStringLiteral("Anna"), .selected = true, .onTap = [] {}}, &host);
  selected->resize(360, 72);
  EXPECT_EQ(selected->avatar()->avatarSize(), TlAvatarSize::list);
  // Same content-free corner as above, now showing the selected fill.
  EXPECT_TRUE(sameColor(pixelAt(grabImage(*selected), 355, 2), c.brand100));
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(selected)->state().selected);
  auto* plain = new TlChatListItem({.title = QStringLiteral("Ben"), .onTap = [] {}}, &host);
  plain->resize(360, 72);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(plain)->state().selected);
  // The host is not shown, so the enter event is sent directly. The grab follows at once with no
  // wait, so the hover fill has to apply immediately and not fade in.
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
  QApplication::sendEvent(plain, &enter);
  EXPECT_TRUE(sameColor(pixelAt(grabImage(*plain), 355, 2), c.bg));
}

TEST_F(ChatListItemTest, LongTimeTakesAtMostSixtyPercent) {
  TlChatListItem row({.title = QStringLiteral("A very long chat title that goes on and on"),
                      .time = QStringLiteral("Yesterday at a very long time label indeed, truly"),
                      .tick = TlMessageTick::sent});
  row.resize(360, 72);
  const auto g = row.partsGeometry();
  // The text column is what remains after start padding 16, avatar 48, gap 12 and end padding 16:
  // 360 - 76 - 16 = 268. The time and tick may take 0.6 × 268 = 160.8 of it, which leaves 268 -
  // 160.8 - 8 = 99.2 for the title.
  const double column = 360 - (16 + 48 + 12) - 16;
  EXPECT_NEAR(g.trailing.width(), 0.6 * column, 0.5);
  // The title ends at least 8 px before the trailing part; the 0.01 allows for floating-point
  // rounding.
  EXPECT_LE(g.title.right(), g.trailing.left() - 8 + 0.01);
  EXPECT_GT(g.title.width(), 0);
}

TEST_F(ChatListItemTest, TapsContextMenuKeysAndActions) {
  // The counters are declared before the window, so they outlive the row whose callbacks refer to
  // them.
  int taps = 0;
  QPoint menuAt;
  int archived = 0;
  QWidget window;
  auto* row = new TlChatListItem({.title = QStringLiteral("Anna"),
                                  .onTap = [&] { ++taps; },
                                  .onContextMenu = [&](QPoint p) { menuAt = p; },
                                  .semanticActions = {{QStringLiteral("Archive"), [&] { ++archived; }}}},
                                 &window);
  row->resize(360, 72);
  window.show();
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(200, 30));
  EXPECT_EQ(taps, 1);
  QTest::mouseClick(row, Qt::RightButton, {}, QPoint(120, 40));
  // The menu callback gets the click point unchanged. The row lies at the window's origin, so its
  // own and the window's coordinates agree here. A right click must not count as a tap.
  EXPECT_EQ(menuAt, QPoint(120, 40));
  EXPECT_EQ(taps, 1);
  row->setFocus();
  QTest::keyClick(row, Qt::Key_Return);
  EXPECT_EQ(taps, 2);
  auto* node = QAccessible::queryAccessibleInterface(row);
  EXPECT_EQ(node->role(), QAccessible::Button);
  EXPECT_EQ(node->childCount(), 0);
  auto* actions = node->actionInterface();
  ASSERT_NE(actions, nullptr);
  EXPECT_TRUE(actions->actionNames().contains(QStringLiteral("Archive")));
  // Custom actions are addressed by their name, which has to match the string listed by
  // actionNames().
  actions->doAction(QStringLiteral("Archive"));
  EXPECT_EQ(archived, 1);
  // The ring is drawn inside the row with square corners, unlike a button's ring, which lies
  // outside its edge.
  EXPECT_TRUE(row->focusRing()->options().inset);
  EXPECT_EQ(row->focusRing()->options().radius, 0);
}

TEST_F(ChatListItemTest, TickColours) {
  // The function returns a colour role, not a colour, so the same answer serves both themes; the
  // dark host below checks that the role is resolved against the row's theme.
  EXPECT_EQ(TlChatListItem::tickColor(TlMessageTick::sending), ColorRole::inkMuted);
  EXPECT_EQ(TlChatListItem::tickColor(TlMessageTick::read), ColorRole::brand600);
  EXPECT_EQ(TlChatListItem::tickColor(TlMessageTick::failed), ColorRole::danger);
  QWidget host;
  ThemeScope::install(&host, talvioDarkTheme());
  auto* row = new TlChatListItem({.title = QStringLiteral("Anna"), .tick = TlMessageTick::failed}, &host);
  EXPECT_EQ(row->tickMark()->color(), talvioDarkColors().danger);
}

}  // namespace
}  // namespace talvio
