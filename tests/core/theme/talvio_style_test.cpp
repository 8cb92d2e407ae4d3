/*
 * Checks that the application-wide style draws plain Qt buttons and line edits in the theme's
 * colours. Each test installs a theme on a window, lays out stock controls in it and compares
 * grabbed pixels with the theme's colour tokens. The focus test also shows and activates its
 * window, because keyboard focus arrives through the event loop.
 */
#include "core/theme/talvio_style.h"
#include "core/theme/theme_scope.h"
#include "support/event_loop.h"
#include "support/ui_kit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class TalvioStyleTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

TEST_F(TalvioStyleTest, StockButtonsTakeTheKitsButtonStyle) {
  ASSERT_NE(qobject_cast<TalvioStyle*>(QApplication::style()), nullptr);
  for (const auto* theme : {&talvioLightTheme(), &talvioDarkTheme()}) {
    QWidget window;
    ThemeScope::install(&window, *theme);
    auto* layout = new QVBoxLayout(&window);
    auto* primary = new QPushButton(QStringLiteral("Save"), &window);
    // Being the default button is all that separates the two: it gets the brand fill, while the
    // other gets the surface fill and a border.
    primary->setDefault(true);
    auto* secondary = new QPushButton(QStringLiteral("Cancel"), &window);
    layout->addWidget(primary);
    layout->addWidget(secondary);
    window.adjustSize();
    EXPECT_EQ(primary->sizeHint().height(), 44);
    // At a height of 44, y = 22 is the middle row. x = 6 lies past the border, and x = 0 is the
    // border itself.
    EXPECT_TRUE(sameColor(pixelAt(grabImage(*primary), 6, 22), theme->colors.brand600));
    EXPECT_TRUE(sameColor(pixelAt(grabImage(*secondary), 6, 22), theme->colors.surface));
    EXPECT_TRUE(sameColor(pixelAt(grabImage(*secondary), 0, 22), theme->colors.borderStrong, 40));
  }
}

// Qt's own dialogs mark shortcut keys with "&" ("&Open"): the label shows without it.
TEST_F(TalvioStyleTest, StockButtonLabelsDrawWithoutTheirShortcutMarks) {
  QWidget window;
  ThemeScope::install(&window, talvioLightTheme());
  auto* layout = new QVBoxLayout(&window);
  auto* marked = new QPushButton(QStringLiteral("&Open"), &window);
  auto* plain = new QPushButton(QStringLiteral("Open"), &window);
  layout->addWidget(marked);
  layout->addWidget(plain);
  window.adjustSize();
  EXPECT_EQ(marked->sizeHint(), plain->sizeHint());
  // QImage equality covers both size and pixels, so a drawn "&" or a shifted label would fail
  // here.
  EXPECT_EQ(grabImage(*marked), grabImage(*plain));
}

TEST_F(TalvioStyleTest, FocusedStockControlsDrawAFocusSide) {
  QWidget window;
  ThemeScope::install(&window, talvioLightTheme());
  auto* layout = new QVBoxLayout(&window);
  auto* button = new QPushButton(QStringLiteral("Cancel"), &window);
  auto* field = new QLineEdit(&window);
  auto* wrong = new QLineEdit(&window);
  // This dynamic property is the only difference from the field above.
  wrong->setProperty("talvioError", true);
  layout->addWidget(button);
  layout->addWidget(field);
  layout->addWidget(wrong);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const auto& c = talvioLightColors();

  button->setFocus();
  ASSERT_TRUE(processEventsUntil([&] { return button->hasFocus(); }));
  // 2 px of focus colour at the edge, mid-height.
  EXPECT_TRUE(sameColor(pixelAt(grabImage(*button), 1, 22), c.focus, 40));

  field->setFocus();
  ASSERT_TRUE(processEventsUntil([&] { return field->hasFocus(); }));
  EXPECT_TRUE(sameColor(pixelAt(grabImage(*field), 1, field->height() / 2), c.focus, 40));

  wrong->setFocus();
  ASSERT_TRUE(processEventsUntil([&] { return wrong->hasFocus(); }));
  const QImage image = grabImage(*wrong);
  EXPECT_TRUE(sameColor(pixelAt(image, 1, wrong->height() / 2), c.danger, 40));
  // Both colours are matched with a tolerance of 40, so this rules out a focus-coloured edge
  // passing as danger.
  EXPECT_FALSE(sameColor(pixelAt(image, 1, wrong->height() / 2), c.focus, 40));
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
}

}  // namespace
}  // namespace talvio
