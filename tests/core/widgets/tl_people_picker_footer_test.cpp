/*
 * Checks the footer that shows how many people are selected beside its buttons. Much of the
 * geometry is read from placementFor, which answers for a given width without showing the widget,
 * and button sizes are measured rather than fixed, so the sums hold for different fonts. One test
 * shows the footer for real to compare that plan with the children's geometry and the painted
 * pixels.
 */
#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_people_picker_footer.h"
#include "l10n/app_localizations.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class PeoplePickerFooterTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

TlButton* button(const char* label) {
  return new TlButton(QString::fromLatin1(label), [] {});
}

TEST_F(PeoplePickerFooterTest, CountTextAndKeys) {
  // Zero, one and many have different wordings, so there is a row for each form.
  const std::pair<int, const char*> rows[] = {
      {0, "Nobody selected"}, {1, "1 person selected"}, {12, "12 people selected"}};
  for (const auto& [count, text] : rows) {
    TlPeoplePickerFooter footer(count, {});
    EXPECT_EQ(QAccessible::queryAccessibleInterface(footer.countText())->text(QAccessible::Name),
              QString::fromLatin1(text));
    EXPECT_EQ(footer.objectName(), QStringLiteral("peoplePicker.footer"));
    EXPECT_EQ(footer.countText()->key(), QStringLiteral("peoplePicker.count"));
    EXPECT_TRUE(footer.countText()->isLiveRegion());
  }
}

TEST_F(PeoplePickerFooterTest, OneLineStackedAndWrapped) {
  // No buttons: the count takes the whole width.
  TlPeoplePickerFooter alone(2, {});
  auto p = alone.placementFor(300);
  EXPECT_FALSE(p.stacked);
  EXPECT_EQ(p.count.width(), 300);

  TlPeoplePickerFooter footer(3, {button("Next")});
  // A width of 1e6 is more than the buttons can use, so this is their natural size on one line.
  const double bw = footer.buttonGroupSize(1e6).width();
  p = footer.placementFor(400);
  EXPECT_FALSE(p.stacked);
  EXPECT_EQ(p.count.left(), 0);
  // The count gets what is left after the buttons and a 16 px gap; the dense form below narrows
  // the gap to 8 px.
  EXPECT_EQ(p.count.width(), 400 - 16 - bw);
  EXPECT_EQ(p.buttons.right(), 400);
  footer.setDense(true);
  EXPECT_EQ(footer.placementFor(400).count.width(), 400 - 8 - bw);

  // Two long buttons that do not fit beside the count go under it, at the end.
  auto* first = button("Add the selected people");
  auto* second = button("Cancel and go back");
  TlPeoplePickerFooter wide(3, {first, second});
  const QSizeF group = wide.buttonGroupSize(1e6);
  // Wide enough for the buttons, but after the 16 px gap just 4 px would remain for the count, so
  // the layout has to stack.
  const double narrow = group.width() + 20;
  p = wide.placementFor(narrow);
  EXPECT_TRUE(p.stacked);
  EXPECT_EQ(p.buttons.right(), narrow);
  EXPECT_EQ(p.buttons.top(), p.count.height() + 8);
  // Narrower than both side by side: they wrap inside their group, 8 px apart.
  const double tight = group.width() - 10;
  const QSizeF wrapped = wide.buttonGroupSize(tight);
  EXPECT_EQ(wrapped.height(), first->sizeHint().height() + 8 + second->sizeHint().height());
}

TEST_F(PeoplePickerFooterTest, RightToLeftAndPainting) {
  QWidget host;
  host.setLayoutDirection(Qt::RightToLeft);
  auto* next = button("Next");
  auto* footer = new TlPeoplePickerFooter(3, {next}, false, false, &host);
  footer->resize(400, footer->heightForWidth(400));
  // Qt holds back the resize event of a hidden widget until it is shown, so the children's
  // geometry is read after this.
  host.show();
  // Placement works inside the 16 px side insets, hence 400 - 32 = 368. Its left edge of 0 becomes
  // x = 16 in the footer's own coordinates.
  const auto p = footer->placementFor(400 - 32);
  EXPECT_EQ(p.buttons.left(), 0);
  EXPECT_GT(p.count.left(), 0);
  EXPECT_EQ(next->geometry().left(), 16);
  EXPECT_GT(footer->countText()->geometry().left(), next->geometry().right());
  EXPECT_EQ(footer->height(), 12 + std::max(22, next->sizeHint().height()) + 16);  // the line and the regular insets
  const QImage image = grabImage(*footer);
  EXPECT_TRUE(sameColor(pixelAt(image, 200, 0), talvioLightColors().border));
  EXPECT_TRUE(sameColor(pixelAt(image, 200, 4), talvioLightColors().surface));
}

}  // namespace
}  // namespace talvio
