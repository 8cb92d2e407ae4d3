/*
 * Checks the settings page frame in the two layouts it picks by width. At 400 px it has a top bar
 * and a footer held at the bottom; at 1200 px it has a heading instead and the footer follows the
 * list. The item widgets come from the test, which finds them again by object name and maps their
 * positions into page coordinates. The page is resized, shown and given a round of events first,
 * because geometry means nothing until the layouts have run. The last test covers the optional
 * indent of a note.
 */
#include "core/theme/talvio_colors.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_top_bar.h"
#include "core/widgets/settings_page.h"
#include "support/ui_kit.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class SettingsPageTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }

  // Returns a widget without a parent, which the page then adopts: findChild on the page reaches
  // it by this object name. The fixed 40 px height makes the expected distances plain sums.
  static QWidget* item(const QString& key) {
    auto* widget = new QWidget;
    widget->setObjectName(key);
    widget->setFixedHeight(40);
    return widget;
  }
};

TEST_F(SettingsPageTest, NarrowShowsTopBarPaddedListAndPinnedFooter) {
  SettingsPage page({QStringLiteral("Profile"), QStringLiteral("About you"), 24, true},
                    {item(QStringLiteral("a")), item(QStringLiteral("b"))}, item(QStringLiteral("footer")));
  int backs = 0;
  page.setOnBack([&] { ++backs; });
  page.resize(400, 700);
  page.show();
  QApplication::processEvents();
  ASSERT_FALSE(page.isTwoPane());
  ASSERT_NE(page.topBar(), nullptr);
  EXPECT_EQ(page.background(), ColorRole::surface);
  EXPECT_TRUE(sameColor(pixelAt(grabImage(page), 200, 400), talvioLightColors().surface));
  QTest::mouseClick(page.topBar()->backButton(), Qt::LeftButton);
  EXPECT_EQ(backs, 1);

  auto* a = page.findChild<QWidget*>(QStringLiteral("a"));
  auto* b = page.findChild<QWidget*>(QStringLiteral("b"));
  auto* footer = page.findChild<QWidget*>(QStringLiteral("footer"));
  auto* description = page.findChild<TlText*>(QStringLiteral("settings.description"));
  // All four are dereferenced below, so a missing one has to end the test.
  ASSERT_TRUE(a && b && footer && description);
  EXPECT_EQ(description->mapTo(&page, QPoint()).x(), 24);
  // The first item's 40 px and a 16 px gap put the second one 56 px lower.
  EXPECT_EQ(b->mapTo(&page, QPoint()).y() - a->mapTo(&page, QPoint()).y(), 40 + 16);
  // The footer sits at the bottom, the page padding around it.
  EXPECT_EQ(footer->mapTo(&page, QPoint()).y() + footer->height(), 700 - 24);
  EXPECT_EQ(footer->mapTo(&page, QPoint()).x(), 24);
}

TEST_F(SettingsPageTest, TwoPaneShowsHeadingAndKeepsTheCallersWidgets) {
  SettingsPage page({QStringLiteral("Profile"), std::nullopt, 24, true}, {item(QStringLiteral("a"))},
                    item(QStringLiteral("footer")));
  page.resize(400, 700);
  page.show();
  // Taken while the page is narrow, to show after the switch that the same widget was moved and
  // not built anew.
  auto* a = page.findChild<QWidget*>(QStringLiteral("a"));
  page.resize(1200, 700);
  QApplication::processEvents();
  ASSERT_TRUE(page.isTwoPane());
  // The two-pane layout has no top bar, so topBar() may only be used after a null check.
  EXPECT_EQ(page.topBar(), nullptr);
  EXPECT_EQ(page.background(), ColorRole::bg);
  EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("a")), a);
  auto* heading = page.findChild<TlText*>(QStringLiteral("settings.heading"));
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->text(), QStringLiteral("Profile"));
  EXPECT_EQ(heading->accessibleRole(), QAccessible::Heading);
  EXPECT_EQ(heading->mapTo(&page, QPoint()), QPoint(24, 24));
  // The padding would leave 1200 - 48 = 1152 px, but the item stops at the maximum width.
  EXPECT_EQ(a->width(), SettingsPage::twoPaneMaxWidth);
  auto* footer = page.findChild<QWidget*>(QStringLiteral("footer"));
  // Here the footer comes 16 px after the 40 px item instead of being pushed to the bottom edge.
  EXPECT_EQ(footer->mapTo(&page, QPoint()).y(), a->mapTo(&page, QPoint()).y() + 40 + 16);
}

TEST_F(SettingsPageTest, NoteIndentsOnlyWhenAsked) {
  SettingsNote plain(QStringLiteral("Managed by your administrator."));
  SettingsNote indented(QStringLiteral("Managed."), true);
  plain.resize(300, 40);
  indented.resize(300, 40);
  plain.show();
  indented.show();
  EXPECT_EQ(plain.findChild<TlText*>()->x(), 0);
  EXPECT_EQ(indented.findChild<TlText*>()->x(), 4);
  // The indent applies on both sides, 4 px each, leaving 292 px.
  EXPECT_EQ(indented.findChild<TlText*>()->width(), 300 - 8);
  EXPECT_EQ(plain.findChild<TlText*>()->colorRole(), ColorRole::inkMuted);
}

}  // namespace
}  // namespace talvio
