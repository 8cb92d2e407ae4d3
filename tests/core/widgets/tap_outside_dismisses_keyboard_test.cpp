#include "core/widgets/tap_outside_dismisses_keyboard.h"
#include "support/event_loop.h"
#include "support/ui_kit.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(TapOutsideDismissesKeyboardTest, DesktopBuildsLeaveFocusToQt) {
  ensureUiKit();
  EXPECT_EQ(listKeyboardDismissBehavior, KeyboardDismissBehavior::manual);
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* field = new QLineEdit(page);
  auto* plain = new QWidget(page);
  plain->setMinimumSize(200, 100);
  layout->addWidget(field);
  layout->addWidget(keepsKeyboardOpen(plain));
  TapOutsideDismissesKeyboard root(page);
  root.show();
  root.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
  field->setFocus();
  ASSERT_TRUE(processEventsUntil([&] { return field->hasFocus(); }));

  // A click on an area that takes no focus leaves the field focused, as Qt does.
  QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_TRUE(field->hasFocus());
  // A touch tap outside does not dismiss anything either in this build.
  auto* device = QTest::createTouchDevice();
  QTest::touchEvent(plain, device).press(0, QPoint(40, 40));
  QTest::touchEvent(plain, device).release(0, QPoint(40, 40));
  EXPECT_EQ(root.followedPointers(), 0);
  EXPECT_TRUE(field->hasFocus());
}

}  // namespace
}  // namespace talvio
