/*
 * Tests the person row and its check mark on their own: how highlights cut a text into runs, what
 * is announced, heights, input and colours. A row is built from a config whose unset fields switch
 * parts off, so a missing tap handler leaves the row inert and an unset selection leaves out the
 * check mark. Drawing is checked by rendering a widget to an image and comparing a few points with
 * the theme's colours.
 */
#include "core/theme/theme_scope.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_check_mark.h"
#include "core/widgets/tl_person_row.h"
#include "l10n/app_localizations.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class PersonRowTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

// The runs of highlightSpans as "text" and "[text]" for highlighted ones.
QString runs(const QString& text, std::vector<TlTextRange> ranges) {
  QString out;
  // A plain run carries no style, which tells it from a highlighted one. Neighbouring highlighted
  // runs are not merged, so each keeps its own brackets.
  for (const auto& span : TlPersonRow::highlightSpans(text, ranges, TextStyle{})) {
    out += span.style ? u'[' + span.text + u']' : span.text;
  }
  return out;
}

TEST_F(PersonRowTest, HighlightRangesAreClampedInOrder) {
  EXPECT_EQ(runs(QStringLiteral("Anna Lind"), {}), QStringLiteral("Anna Lind"));
  // The end is exclusive: {0, 2} covers the indexes 0 and 1.
  EXPECT_EQ(runs(QStringLiteral("Anna Lind"), {{0, 2}}), QStringLiteral("[An]na Lind"));
  // Overlapping: the second starts at the first's end.
  EXPECT_EQ(runs(QStringLiteral("Anna Lind"), {{0, 4}, {2, 6}}), QStringLiteral("[Anna][ L]ind"));
  // Backwards and beyond the text add nothing.
  EXPECT_EQ(runs(QStringLiteral("Anna"), {{2, 4}, {1, 3}, {10, 20}}), QStringLiteral("An[na]"));
  EXPECT_EQ(runs(QStringLiteral("Anna"), {{3, 1}}), QStringLiteral("Anna"));
  EXPECT_EQ(runs(QStringLiteral("Anna"), {{10, 20}}), QStringLiteral("Anna"));
}

TEST_F(PersonRowTest, Describe) {
  const auto& en = AppLocalizations::english();
  // Empty parts are left out together with their comma, so the second call goes straight from the
  // name to the last part.
  EXPECT_EQ(TlPersonRow::describe(en, QStringLiteral("Anna"), true, QStringLiteral("+1 555"), QString()),
            QStringLiteral("Anna, Online, +1 555"));
  EXPECT_EQ(TlPersonRow::describe(en, QStringLiteral("Anna"), false, QString(), QStringLiteral("Owner")),
            QStringLiteral("Anna, Owner"));
}

TEST_F(PersonRowTest, DensitiesAndParts) {
  TlPersonRow compact({.name = QStringLiteral("Anna"), .density = TlPersonRowDensity::compact});
  EXPECT_EQ(compact.avatar()->avatarSize(), TlAvatarSize::sm);
  EXPECT_EQ(compact.heightForWidth(320), 48);
  TlPersonRow regular({.name = QStringLiteral("Anna"), .subtitle = QStringLiteral("+1 555")});
  EXPECT_EQ(regular.heightForWidth(320), 64);
  // An unset selection differs from false: such a row has no check mark at all, while false would
  // show an empty one.
  EXPECT_EQ(regular.checkMark(), nullptr);
  // The avatar's name can differ from the one shown, so a row reading "You" still gets the avatar
  // of Anna Lind.
  TlPersonRow own({.name = QStringLiteral("You"), .avatarName = QStringLiteral("Anna Lind")});
  EXPECT_EQ(own.avatar()->name(), QStringLiteral("Anna Lind"));
}

TEST_F(PersonRowTest, TapsKeysAndFocus) {
  int taps = 0;
  QWidget window;
  auto* row = new TlPersonRow({.name = QStringLiteral("Anna"), .onTap = [&] { ++taps; }}, &window);
  row->resize(320, 64);
  auto* still = new TlPersonRow({.name = QStringLiteral("Ben")}, &window);
  window.show();
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(100, 30));
  EXPECT_EQ(taps, 1);
  row->setFocus();
  // Enter and Space run the same handler as the click, which makes three taps in all.
  QTest::keyClick(row, Qt::Key_Return);
  QTest::keyClick(row, Qt::Key_Space);
  EXPECT_EQ(taps, 3);
  EXPECT_EQ(row->focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(still->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(row)->role(), QAccessible::Button);
  EXPECT_NE(QAccessible::queryAccessibleInterface(still)->role(), QAccessible::Button);
  // A row without a handler is plain content and not a control that is switched off, so it must
  // not be announced as unavailable.
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(still)->state().disabled);
  // Rows stand edge to edge in a list, where a ring outside the row would fall on its neighbours.
  EXPECT_TRUE(row->focusRing()->options().inset);

  QPoint secondary;
  auto* menuRow =
      new TlPersonRow({.name = QStringLiteral("Cleo"), .onSecondaryTap = [&](QPoint p) { secondary = p; }}, &window);
  menuRow->resize(320, 64);
  QTest::mouseClick(menuRow, Qt::RightButton, {}, QPoint(40, 20));
  EXPECT_EQ(secondary, QPoint(40, 20));
}

TEST_F(PersonRowTest, DisabledSelectionRow) {
  int taps = 0;
  int longPresses = 0;
  QWidget window;
  auto* row = new TlPersonRow({.name = QStringLiteral("Anna"),
                               .subtitle = QStringLiteral("Already in the group"),
                               .selected = true,
                               .enabled = false,
                               .onTap = [&] { ++taps; },
                               .onLongPress = [&] { ++longPresses; }},
                              &window);
  row->resize(320, 64);
  window.show();
  // The handler is set, yet enabled = false wins over it.
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(100, 30));
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(row->focusPolicy(), Qt::NoFocus);
  auto* node = QAccessible::queryAccessibleInterface(row);
  // A set selection turns the role from button to check box, even on a disabled row.
  EXPECT_EQ(node->role(), QAccessible::CheckBox);
  EXPECT_TRUE(node->state().checked);
  EXPECT_TRUE(node->state().disabled);
  EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Anna, Already in the group"));
  // The row's name already joins its parts; exposing them as children too would have them read
  // twice.
  EXPECT_EQ(node->childCount(), 0);
  ASSERT_NE(row->checkMark(), nullptr);
  // The point (3, 11) lies on the fill at the left edge of the 22 px mark, halfway down and beside
  // the tick.
  const QImage image = grabImage(*row->checkMark());
  EXPECT_TRUE(sameColor(pixelAt(image, 3, 11), talvioLightColors().inkMuted));  // muted fill
}

TEST_F(PersonRowTest, CheckMarkStates) {
  for (const auto* theme : {&talvioLightTheme(), &talvioDarkTheme()}) {
    QWidget host;
    ThemeScope::install(&host, *theme);
    const auto& c = theme->colors;
    // An invalid centre colour stands for a hollow box, whose middle must be fully transparent.
    struct Row {
      bool selected, enabled;
      QColor border, centre;
    };
    for (const Row& row : {Row{true, true, c.brand600, c.brand600}, Row{true, false, c.inkMuted, c.inkMuted},
                           Row{false, true, c.borderStrong, QColor()}, Row{false, false, c.border, QColor()}}) {
      auto* mark = new TlCheckMark(row.selected, row.enabled, &host);
      EXPECT_EQ(mark->size(), QSize(22, 22));
      const QImage image = grabTransparent(*mark);
      // The middle of the top edge is a straight piece of border; the tolerance allows for slight
      // blending.
      EXPECT_TRUE(sameColor(pixelAt(image, 11, 1), row.border, 6));
      EXPECT_EQ(pixelAt(image, 0, 0).alpha() < 255, true);  // rounded corner
      if (row.centre.isValid()) {
        EXPECT_TRUE(sameColor(pixelAt(image, 3, 11), row.centre));
      } else {
        EXPECT_EQ(pixelAt(image, 11, 11).alpha(), 0);
      }
    }
  }
}

TEST_F(PersonRowTest, SurfaceHoverAndHighlight) {
  QWidget host;
  ThemeScope::install(&host, talvioLightTheme());
  const auto& c = talvioLightColors();
  auto* row = new TlPersonRow({.name = QStringLiteral("Anna"), .nameHighlights = {{0, 4}}, .onTap = [] {}}, &host);
  row->resize(320, 64);
  QImage image = grabImage(*row);
  EXPECT_TRUE(sameColor(pixelAt(image, 300, 4), c.surface));
  // The highlighted name sits on warning-100 just after the avatar.
  bool tinted = false;
  // The letters cover part of the tint, so one matching pixel along this line is enough.
  for (int x = 68; x < 110 && !tinted; ++x) tinted = sameColor(pixelAt(image, x, 24), c.warning100);
  EXPECT_TRUE(tinted);
  // No real pointer moves over the widget here, so the hover is started by sending the event
  // directly.
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
  QApplication::sendEvent(row, &enter);
  image = grabImage(*row);
  EXPECT_TRUE(sameColor(pixelAt(image, 300, 4), c.bg));
  auto* clear = new TlPersonRow({.name = QStringLiteral("Ben"), .background = QColor(Qt::transparent)}, &host);
  clear->resize(320, 64);
  // This needs an image that keeps alpha; on an opaque one the row would show whatever lies behind
  // it.
  EXPECT_EQ(pixelAt(grabTransparent(*clear), 300, 4).alpha(), 0);
}

}  // namespace
}  // namespace talvio
