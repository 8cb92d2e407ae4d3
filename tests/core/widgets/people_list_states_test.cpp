/*
 * Builds the skeleton, the message panel and the section header of a people list and checks their
 * sizes, their accessibility nodes and a few pixels of a grabbed image. The fixture prepares the
 * UI kit before a test body creates its first widget. Widgets outside a theme scope are compared
 * with the light colours; the dark check puts a scope on a host and makes the skeleton its child.
 * The pixel coordinates are worked out from the paddings and sizes asserted nearby, so the two
 * have to change together.
 */
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_people_list_header.h"
#include "core/widgets/tl_people_search_state.h"
#include "core/widgets/tl_people_skeleton.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class PeopleListStatesTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

TEST_F(PeopleListStatesTest, SkeletonRows) {
  TlPeopleSkeleton skeleton;
  skeleton.resize(360, skeleton.sizeHint().height());
  EXPECT_EQ(skeleton.rowHeight(), 64);
  EXPECT_EQ(skeleton.barWidths(6), skeleton.barWidths(0));  // row 7 repeats row 1
  const auto first = skeleton.row(0);
  // The circle is centred in the 64 px row: (64 - 40) / 2 = 12 gives its top.
  EXPECT_EQ(first.circle, QRectF(16, 12, 40, 40));
  EXPECT_EQ(first.first.width(), 120);
  EXPECT_EQ(first.second.width(), 150);
  EXPECT_EQ(first.second.top() - first.first.bottom(), 8);
  // A column narrower than a bar: the bar shrinks to it.
  skeleton.resize(16 + 40 + 12 + 100 + 16, skeleton.height());
  // The 184 px widget leaves 184 - 16 - 40 - 12 - 16 = 100 px for the bars, less than both 120 and
  // 150, so both end up equally wide.
  EXPECT_EQ(skeleton.row(0).second.width(), 100);
  EXPECT_EQ(skeleton.row(0).first.width(), 100);

  TlPeopleSkeleton compact(TlPersonRowDensity::compact);
  EXPECT_EQ(compact.rowHeight(), 48);
  EXPECT_EQ(compact.sizeHint().height(), 12 * 48);
  auto* node = QAccessible::queryAccessibleInterface(&skeleton);
  EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Loading people"));
  // No child nodes: a screen reader meets one named element instead of a run of placeholder bars.
  EXPECT_EQ(node->childCount(), 0);
  EXPECT_TRUE(skeleton.isLiveRegion());

  QWidget host;
  ThemeScope::install(&host, talvioDarkTheme());
  auto* dark = new TlPeopleSkeleton(TlPersonRowDensity::regular, &host);
  dark->resize(360, dark->sizeHint().height());
  const QImage image = grabImage(*dark);
  const auto& c = talvioDarkColors();
  // The circle's centre: 16 + 20 across and 12 + 20 down.
  EXPECT_TRUE(sameColor(pixelAt(image, 36, 32), c.border));   // the circle
  EXPECT_TRUE(sameColor(pixelAt(image, 130, 24), c.border));  // the first bar
  // The bars start at 16 + 40 + 12 = 68, so even the 150 px one ends at 218, well before 340.
  EXPECT_TRUE(sameColor(pixelAt(image, 340, 32), c.surface));
}

TEST_F(PeopleListStatesTest, SearchStatePanel) {
  // Declared before the window so that it outlives the panel, whose action captures it by
  // reference.
  int retries = 0;
  QWidget window;
  auto* panel = new TlPeopleSearchState({.icon = QStringLiteral("wifi-off"),
                                         .title = QStringLiteral("Search needs a connection"),
                                         .body = QStringLiteral("Talvio cannot connect right now."),
                                         .actionLabel = QStringLiteral("Try again"),
                                         .actionKey = QStringLiteral("newChat.retry"),
                                         .onAction = [&] { ++retries; }},
                                        &window);
  panel->resize(360, 480);
  window.show();
  // Stops the test here on null, because the lines below dereference the button.
  ASSERT_NE(panel->button(), nullptr);
  EXPECT_EQ(panel->button()->key(), QStringLiteral("newChat.retry"));
  EXPECT_EQ(panel->button()->variant(), TlButtonVariant::secondary);
  QTest::mouseClick(panel->button(), Qt::LeftButton);
  EXPECT_EQ(retries, 1);
  const QImage image = grabImage(*panel);
  EXPECT_TRUE(sameColor(pixelAt(image, 180, 48 + 8), talvioLightColors().surfaceSunken));  // the disc, above its icon
  EXPECT_TRUE(sameColor(pixelAt(image, 4, 4), talvioLightColors().surface));

  // Without an action label and an action the panel creates no button, so callers of button() have
  // to expect null.
  auto* noButton = new TlPeopleSearchState({.icon = QStringLiteral("search"),
                                            .title = QStringLiteral("Nobody found for \"a\"b\""),
                                            .body = QStringLiteral("x")},
                                           &window);
  EXPECT_EQ(noButton->button(), nullptr);
}

TEST_F(PeopleListStatesTest, ListHeader) {
  TlPeopleListHeader header(QStringLiteral("Contacts"));
  EXPECT_EQ(header.sizeHint().height(), 32);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&header)->role(), QAccessible::Heading);
  header.resize(300, 32);
  EXPECT_TRUE(sameColor(pixelAt(grabImage(header), 290, 2), talvioLightColors().surface));
}

}  // namespace
}  // namespace talvio
