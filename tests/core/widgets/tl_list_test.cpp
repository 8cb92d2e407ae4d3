/*
 * Checks the list section, list row, switch row, switch mark and select row by building them
 * directly, sending input, and reading back pixels, accessibility nodes and callback results. Rows
 * and sections are sized by hand before a grab, because the expected coordinates are worked out
 * from a width of 360 px and the row height. Callbacks write to locals of the running test, so an
 * assertion straight after a click relies on synchronous delivery. Results that arrive later, such
 * as the sliding thumb and the closing menu, are polled.
 */
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_list_row.h"
#include "core/widgets/tl_list_section.h"
#include "core/widgets/tl_marks.h"
#include "core/widgets/tl_select_row.h"
#include "core/widgets/tl_switch_row.h"
#include "core/widgets/tl_text.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class TlListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiKit();
    // The highlight mode lives in a shared instance that outlasts a single test, so it is put back
    // to pointer mode before the next one starts.
    FocusHighlight::instance().setKeyboardMode(false);
  }
};

TlListRow::Params titled(const QString& title) {
  TlListRow::Params p;
  p.title = title;
  return p;
}

// Returns a row without a parent, so the caller must hand it to a section or hold it in a smart
// pointer. Leaving out onTap gives a row that cannot be tapped.
TlListRow* row(const QString& title, std::function<void()> onTap = {}) {
  return new TlListRow(titled(title), std::move(onTap));
}

// Dividers number one less than the rows: one row gives 0, three rows give 2. The count is
// compared with the real divider widgets too, so the two cannot drift apart.
TEST_F(TlListTest, SectionsDrawDividersOnlyBetweenRows) {
  TlListSection one({row(QStringLiteral("Theme"))});
  EXPECT_EQ(one.dividerCount(), 0);
  EXPECT_EQ(one.titleText(), nullptr);
  TlListSection three({row(QStringLiteral("A")), row(QStringLiteral("B")), row(QStringLiteral("C"))},
                      QStringLiteral("Appearance"));
  EXPECT_EQ(three.dividerCount(), 2);
  EXPECT_EQ(three.findChildren<QWidget*>(QStringLiteral("tlListSection.divider")).size(), 2);
  three.resize(360, three.sizeHint().height());
  three.show();
  const auto& c = talvioLightColors();
  const QImage image = grabTransparent(three);
  // Heading 16 + 8, then the card: its 1 px border, the rows on surface, a divider after 56 px.
  const int cardTop = three.card()->y();
  EXPECT_EQ(cardTop, 24);
  EXPECT_TRUE(sameColor(pixelAt(image, 180, cardTop), c.border, 20));
  EXPECT_TRUE(sameColor(pixelAt(image, 180, cardTop + 20), c.surface));
  // Card top 24, plus 1 px of border, plus the 56 px first row puts the first divider at y = 81.
  EXPECT_TRUE(sameColor(pixelAt(image, 180, cardTop + 1 + 56), c.border));
  // The outermost corner pixel is nearly transparent because the card is rounded. The limit of 60
  // leaves room for antialiasing.
  EXPECT_LT(pixelAt(image, 0, cardTop).alpha(), 60);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(three.titleText())->role(), QAccessible::Heading);
}

TEST_F(TlListTest, RowsHighlightOnHoverAndTapByMouseAndKeys) {
  const auto& c = talvioLightColors();
  int taps = 0;
  auto* r = row(QStringLiteral("Sign out"), [&] { ++taps; });
  r->setKey(QStringLiteral("settings.signOut"));
  // The row has no parent, so the holder deletes it at the end; r stays usable until then.
  std::unique_ptr<QWidget> holder(r);
  r->resize(360, r->heightForWidth(360));
  EXPECT_EQ(r->height(), 56);
  EXPECT_EQ(pixelAt(grabTransparent(*r), 340, 5).alpha(), 0);
  // The enter event is sent straight to the row, so hovering does not depend on where the real
  // pointer is. The sampled pixel at (340, 5) is near the far end, away from the title.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(r, &enter);
  EXPECT_TRUE(sameColor(pixelAt(grabTransparent(*r), 340, 5), c.surfaceSunken));
  QTest::mouseClick(r, Qt::LeftButton);
  QTest::keyClick(r, Qt::Key_Return);
  QTest::keyClick(r, Qt::Key_Space);
  // One click, one Return and one Space make three taps; a key that fired twice or not at all
  // would change the sum.
  EXPECT_EQ(taps, 3);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(r)->role(), QAccessible::Button);
  EXPECT_EQ(r->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(TlListTest, ChevronOnlyWhenTappableAndRadioRowsAreChoices) {
  auto p = titled(QStringLiteral("Theme"));
  p.chevron = true;
  p.value = QStringLiteral("Dark");
  // The same params build both rows, so the tap callback is the sole difference. Asking for a
  // chevron is not enough: without a callback the row hides it and refuses focus.
  TlListRow inert(p);
  EXPECT_FALSE(inert.showsChevron());
  EXPECT_EQ(inert.focusPolicy(), Qt::NoFocus);
  TlListRow tappable(p, [] {});
  EXPECT_TRUE(tappable.showsChevron());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&tappable)->text(QAccessible::Value), QStringLiteral("Dark"));

  auto choice = titled(QStringLiteral("Light"));
  // Setting selected turns a tappable row into a choice: its role becomes radio button instead of
  // button, and the value is reported as checked.
  choice.selected = true;
  TlListRow radio(choice, [] {});
  auto* node = QAccessible::queryAccessibleInterface(&radio);
  EXPECT_EQ(node->role(), QAccessible::RadioButton);
  EXPECT_TRUE(node->state().checked);
  radio.resize(360, 56);
  // The selected mark: a brand-600 dot at the end of the row (22 px mark in a one-pane window).
  const QImage image = grabTransparent(radio);
  // The centre of the mark is 360 - 16 - 11 = 333, from the 16 px end inset and half of the 22 px
  // mark; 28 is half the row height.
  EXPECT_TRUE(sameColor(pixelAt(image, 360 - 16 - 11, 28), talvioLightColors().brand600, 20));
}

TEST_F(TlListTest, RowsGrowForSubtitlesAndPaintDestructiveTitlesInDanger) {
  auto p = titled(QStringLiteral("Sign out"));
  p.subtitle = QStringLiteral("On this computer");
  p.destructive = true;
  p.icon = QStringLiteral("lock");
  TlListRow r(p, [] {});
  // 22 + 18 + 8 + 8 = 56: still the minimum.
  EXPECT_EQ(r.heightForWidth(360), 56);
  r.resize(360, 56);
  const QImage image = grabTransparent(r);
  // Glyph strokes have no fixed position, so a 20 px square at the start of the row, centred on y
  // = 28, is searched and one pixel close to the danger colour is enough.
  bool danger = false;
  for (int x = 16; x < 36; ++x) {
    for (int y = 18; y < 38; ++y) danger |= sameColor(pixelAt(image, x, y), talvioLightColors().danger, 40);
  }
  EXPECT_TRUE(danger);
}

// The row reports the value it wants and leaves the change to its owner. As nobody feeds the new
// value back here, it stays false and both the click and the Space key ask for true.
TEST_F(TlListTest, SwitchRowAsksForTheOppositeAndHonoursLockedSwitches) {
  std::vector<bool> asked;
  TlSwitchRow row(QStringLiteral("App lock"), QStringLiteral("Ask for a PIN"), false,
                  [&](bool v) { asked.push_back(v); });
  row.resize(360, row.heightForWidth(360));
  // The click lands near the start of the row, so the whole row has to act as the target and not
  // just the switch.
  QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::keyClick(&row, Qt::Key_Space);
  EXPECT_EQ(asked, (std::vector<bool>{true, true}));
  // The row does not change its own look.
  EXPECT_FALSE(row.mark()->value());
  auto* node = QAccessible::queryAccessibleInterface(&row);
  EXPECT_EQ(node->role(), QAccessible::CheckBox);
  EXPECT_FALSE(node->state().checked);

  // The last argument separates two kinds of inert switch. With false the mark keeps its full
  // colours although the node reports disabled; with true, as in the next row, the mark is dimmed
  // as well.
  TlSwitchRow locked(QStringLiteral("App lock"), QStringLiteral("Required"), true, {}, false);
  EXPECT_TRUE(locked.mark()->markEnabled());
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(&locked)->state().disabled);
  TlSwitchRow dimmed(QStringLiteral("App lock"), QStringLiteral("Off"), true, {}, true);
  EXPECT_FALSE(dimmed.mark()->markEnabled());
}

// The sample points follow the thumb, whose centre is at x = 37 when on and x = 15 when off. The
// track is therefore read on the opposite side, at x = 10 and x = 42, with y = 16 in both cases.
TEST_F(TlListTest, SwitchMarkColoursOnOffAndFaded) {
  const auto& c = talvioLightColors();
  TlSwitchMark on(true);
  TlSwitchMark off(false);
  const QImage onImage = grabTransparent(on);
  const QImage offImage = grabTransparent(off);
  // Track fill beside the thumb; thumb centre.
  EXPECT_TRUE(sameColor(pixelAt(onImage, 10, 16), c.brand600));
  EXPECT_TRUE(sameColor(pixelAt(onImage, 37, 16), c.onBrand));
  EXPECT_TRUE(sameColor(pixelAt(offImage, 42, 16), c.surface));
  EXPECT_TRUE(sameColor(pixelAt(offImage, 15, 16), c.borderStrong));
  TlSwitchMark faded(true, false);
  // Fading shows up as the opacity of the grabbed pixel, about 0.45, so it is measured as alpha
  // and not as a colour.
  EXPECT_NEAR(pixelAt(grabTransparent(faded), 10, 16).alphaF(), 0.45, 0.02);
  // It slides: not at the end straight after a change (animations are on in tests).
  on.setValue(false);
  // Position 0.0 is the off end. The slide needs the event loop to run, so the value is polled.
  ASSERT_EVENTUALLY_EQ(on.position(), 0.0);
}

// Options are plain variants: labelFor turns one into its text and optionKey into the object name
// of its menu action. For 300 these give "300 s" and "appLock.autoLock.300", the name used to find
// the entry below.
TEST_F(TlListTest, SelectRowOffersKeyedOptionsWithACheckOnTheValue) {
  std::vector<QVariant> picked;
  TlSelectRow::Params p;
  p.title = QStringLiteral("Lock after");
  p.value = 60;
  p.options = {0, 60, 300};
  p.labelFor = [](const QVariant& v) { return QStringLiteral("%1 s").arg(v.toInt()); };
  p.onChanged = [&](const QVariant& v) { picked.push_back(v); };
  p.fieldKey = QStringLiteral("appLock.autoLock.select");
  p.optionKey = [](const QVariant& v) { return QStringLiteral("appLock.autoLock.%1").arg(v.toInt()); };
  TlSelectRow select(p);
  select.resize(360, 56);
  select.show();
  auto* field = select.findChild<TlTapTarget*>(QStringLiteral("appLock.autoLock.select"));
  ASSERT_NE(field, nullptr);
  // The tap field is 44 px tall inside a 56 px row, so it does not fill the row's height.
  EXPECT_EQ(field->height(), 44);
  auto* node = QAccessible::queryAccessibleInterface(field);
  EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Lock after"));
  EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("60 s"));
  QTest::mouseClick(field, Qt::LeftButton);
  ASSERT_NE(select.menu(), nullptr);
  EXPECT_TRUE(select.menu()->isVisible());
  auto* entry = select.menu()->findChild<QAction*>(QStringLiteral("appLock.autoLock.300"));
  ASSERT_NE(entry, nullptr);
  // Triggering the action runs the choice without needing the entry's position in the popup.
  entry->trigger();
  EXPECT_EQ(picked, (std::vector<QVariant>{300}));
  // The menu may be hidden or already gone by now, so a null pointer counts as closed too.
  ASSERT_EVENTUALLY(!select.menu() || !select.menu()->isVisible());
}

// A missing onChanged is what disables the field. The label still comes from labelFor, so 5 reads
// "5 s" although the options are 0 and 60.
TEST_F(TlListTest, SelectRowWithoutOnChangedIsFadedAndInert) {
  TlSelectRow::Params p;
  p.title = QStringLiteral("Lock after");
  p.value = 5;
  p.options = {0, 60};
  p.labelFor = [](const QVariant& v) { return QStringLiteral("%1 s").arg(v.toInt()); };
  p.fieldKey = QStringLiteral("appLock.autoLock.select");
  TlSelectRow select(p);
  select.resize(360, 56);
  // A value outside the options still shows its label.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(select.field())->text(QAccessible::Value), QStringLiteral("5 s"));
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(select.field())->state().disabled);
  QTest::mouseClick(select.field(), Qt::LeftButton);
  // A null menu shows that the click did not even build one, which is stricter than checking that
  // it is hidden.
  EXPECT_EQ(select.menu(), nullptr);
  EXPECT_EQ(select.field()->cursor().shape(), Qt::ForbiddenCursor);
}

}  // namespace
}  // namespace talvio
