/*
 * Checks how a device row arranges its name, badge, actions and error line at given widths, and
 * which colours its card paints. place() puts a row into a new window and sets window width and
 * row width separately, because both decide whether the actions sit beside the text. No layout
 * manages the row, so a test that changes its content has to set its geometry again from
 * heightForWidth.
 */
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_device_row.h"
#include "core/widgets/tl_text.h"
#include "support/ui_kit.h"

#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class TlDeviceRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiKit();
    FocusHighlight::instance().setKeyboardMode(false);
  }

  // A window of `windowWidth` holding the row at `rowWidth`.
  TlDeviceRow* place(TlDeviceRow* row, int windowWidth, int rowWidth) {
    // Destroys the previous window together with the row in it. Pointers from an earlier place()
    // must not be used after the next call.
    window_ = std::make_unique<QWidget>();
    window_->resize(windowWidth, 600);
    // Gives the row to the window, and comes before show() so that the row is shown along with it.
    row->setParent(window_.get());
    row->setGeometry(0, 0, rowWidth, row->heightForWidth(rowWidth));
    window_->show();
    return row;
  }

  std::unique_ptr<QWidget> window_;
};

TlDeviceRow::Params laptop() {
  TlDeviceRow::Params p;
  p.icon = QStringLiteral("device-desktop");
  p.title = QStringLiteral("Work laptop");
  p.detail = QStringLiteral("Linux · Active now");
  p.status = TlDeviceStatus::thisDevice;
  return p;
}

// The button is created without a parent. The row it is handed to adopts it, which is why the
// tests can find it by key among the row's children.
std::vector<QWidget*> signOut() {
  auto* button = new TlButton(
      QStringLiteral("Sign out"), [] {}, TlButtonVariant::dangerGhost, TlButtonSize::small);
  button->setKey(QStringLiteral("devices.signOut.1"));
  return {button};
}

TEST_F(TlDeviceRowTest, ActionsGoBesideTheTextFrom560InsideTheInsetsOnTwoPaneWindows) {
  // The row has a 16 px inset on each side, so 591 leaves 559 for the content, one short of the
  // limit.
  auto* row = place(new TlDeviceRow(laptop(), signOut()), 1200, 559 + 32);
  EXPECT_FALSE(row->isInline());
  auto* action = row->findChild<TlButton*>(QStringLiteral("devices.signOut.1"));
  // Stacked: the actions line starts 52 px in from the inset.
  EXPECT_EQ(action->x(), 16 + 52);
  EXPECT_GT(action->y(), 12 + 40);

  row = place(new TlDeviceRow(laptop(), signOut()), 1200, 560 + 32);
  EXPECT_TRUE(row->isInline());
  action = row->findChild<TlButton*>(QStringLiteral("devices.signOut.1"));
  // The last pixel inside a 592 px row with a 16 px inset is 575.
  EXPECT_EQ(action->geometry().right(), 560 + 32 - 16 - 1);

  // A narrow window always stacks.
  row = place(new TlDeviceRow(laptop(), signOut()), 700, 680);
  // A 680 px row has 648 inside its insets, enough for the inline form. Here the 700 px window
  // alone forces stacking.
  EXPECT_FALSE(row->isInline());
}

TEST_F(TlDeviceRowTest, NoActionsLeaveNoGapAndTheCardPaintsItsRoles) {
  auto* row = place(new TlDeviceRow(laptop()), 700, 400);
  // 12 + the name line (the 24 px badge beside a 22 px name) + the 18 px detail + 12.
  EXPECT_EQ(row->height(), 66);
  const auto& c = talvioLightColors();
  // Keeps the alpha channel, which the corner check below needs: pixel (0, 0) lies outside the
  // rounded outline and has to stay mostly transparent.
  const QImage image = grabTransparent(*row);
  EXPECT_TRUE(sameColor(pixelAt(image, 200, 0), c.border, 20));
  EXPECT_TRUE(sameColor(pixelAt(image, 300, 32), c.surface));
  EXPECT_TRUE(sameColor(pixelAt(image, 36, 14), c.surfaceSunken, 3));
  EXPECT_LT(pixelAt(image, 0, 0).alpha(), 60);
  // The badge reads "This device" beside the name.
  ASSERT_NE(row->badge(), nullptr);
  EXPECT_EQ(row->badge()->text(), QStringLiteral("This device"));
  // right() is the last pixel of the name, so + 1 reaches its edge and 8 is the gap to the badge.
  EXPECT_EQ(row->badge()->x(), row->titleText()->geometry().right() + 1 + 8);
}

TEST_F(TlDeviceRowTest, ALongNameWrapsTheBadgeUnderIt) {
  auto p = laptop();
  p.title = QStringLiteral("A device with a remarkably long name that fills the line");
  auto* row = place(new TlDeviceRow(p), 700, 360);
  EXPECT_GE(row->badge()->y(), row->titleText()->geometry().bottom() + 1 + 4);
  EXPECT_FALSE(row->badge()->geometry().intersects(row->titleText()->geometry()));
}

TEST_F(TlDeviceRowTest, TheErrorLineComesLastAndIsALiveRegion) {
  auto* row = place(new TlDeviceRow(laptop(), signOut()), 700, 400);
  EXPECT_FALSE(row->errorText()->isVisible());
  const int before = row->heightForWidth(400);
  row->setError(QStringLiteral("Could not sign the device out."));
  EXPECT_GT(row->heightForWidth(400), before);
  // setError changes the wanted height but nothing here resizes the row. The position checks below
  // hold for the new height.
  row->setGeometry(0, 0, 400, row->heightForWidth(400));
  EXPECT_TRUE(row->errorText()->isVisible());
  EXPECT_TRUE(row->errorText()->isLiveRegion());
  EXPECT_EQ(row->errorText()->x(), 16 + 52);
  // With 12 px of padding under it, nothing can follow the error line.
  EXPECT_EQ(row->errorText()->geometry().bottom() + 1 + 12, row->height());
  EXPECT_EQ(row->errorText()->colorRole(), ColorRole::danger);
  row->setError(std::nullopt);
  EXPECT_FALSE(row->errorText()->isVisible());
}

}  // namespace
}  // namespace talvio
