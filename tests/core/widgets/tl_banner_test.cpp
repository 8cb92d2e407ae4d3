/*
 * Checks a banner's colours per tone, the place of its texts, the switch between stacked and
 * inline actions and its growth with long messages, and also the slot that holds a bottom bar. A
 * banner's height depends on its width because the text wraps, so a test asks heightForWidth for
 * the width it is about to set. Colours are read from a grabbed image, and positions from the
 * child widgets.
 */
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_banner.h"
#include "core/widgets/tl_bottom_bar_slot.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "support/ui_kit.h"

#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class TlBannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiKit();
    // The highlight is one shared instance, so a keyboard mode left on by an earlier test would
    // carry over into this one.
    FocusHighlight::instance().setKeyboardMode(false);
  }
};

// Makes a new button per call, because a widget can have only one parent and the banner adopts
// what it is given. The key also serves as the object name by which findChild looks the button up.
std::vector<QWidget*> oneAction() {
  auto* button = new TlButton(
      QStringLiteral("Retry"), [] {}, TlButtonVariant::secondary, TlButtonSize::small);
  button->setKey(QStringLiteral("banner.retry"));
  return {button};
}

TEST_F(TlBannerTest, TonesPaintTheirFillBorderAndIcon) {
  const auto& c = talvioLightColors();
  // Border and icon are listed apart because the info tone uses two different shades for them; the
  // other tones use one.
  struct Row {
    TlBannerTone tone;
    QColor fill, border, icon;
  };
  for (const auto& row : {Row{TlBannerTone::warning, c.warning100, c.warning, c.warning},
                          Row{TlBannerTone::danger, c.danger100, c.danger, c.danger},
                          Row{TlBannerTone::success, c.success100, c.success, c.success},
                          Row{TlBannerTone::info, c.brand100, c.brand600, c.brand700}}) {
    SCOPED_TRACE(int(row.tone));
    TlBanner banner(row.tone, QStringLiteral("Check your connection."));
    banner.resize(400, banner.heightForWidth(400));
    const QImage image = grabTransparent(banner);
    // Halfway down the left edge, away from the rounded corners.
    EXPECT_TRUE(sameColor(pixelAt(image, 0, banner.height() / 2), row.border, 40));
    // Between the border and the icon slot at 16, where only the fill is painted.
    EXPECT_TRUE(sameColor(pixelAt(image, 8, banner.height() / 2), row.fill));
    // The icon: somewhere in its 20 px slot at (16, 13) in the icon colour.
    bool icon = false;
    for (int x = 16; x < 36; ++x) {
      for (int y = 13; y < 33; ++y) icon |= sameColor(pixelAt(image, x, y), row.icon, 40);
    }
    EXPECT_TRUE(icon);
    // Rounded: the very corner stays clear.
    EXPECT_LT(pixelAt(image, 0, 0).alpha(), 100);
  }
}

TEST_F(TlBannerTest, WithoutTitleShowsTheMessageBesideTheIcon) {
  TlBanner banner(TlBannerTone::info, QStringLiteral("A new device signed in."));
  banner.resize(400, banner.heightForWidth(400));
  banner.show();
  const auto texts = banner.findChildren<TlText*>();
  // A single text means that no empty title label is created, and it guards the index below.
  ASSERT_EQ(texts.size(), 1);
  // The text column starts after 16 px padding, the 20 px icon and a 12 px gap.
  EXPECT_EQ(texts[0]->geometry().topLeft(), QPoint(48, 12));
  // One 20 px line of message in 12 px padding: the 21 px icon column decides.
  EXPECT_EQ(banner.height(), 12 + 21 + 12);
  EXPECT_EQ(banner.accessibleName(), QStringLiteral("A new device signed in."));
}

TEST_F(TlBannerTest, InlineWhenWideSwitchesAt580WithActionsOnly) {
  TlBanner banner(TlBannerTone::warning, QStringLiteral("Offline"), QStringLiteral("No connection"), oneAction(), true);
  auto* action = banner.findChild<TlButton*>(QStringLiteral("banner.retry"));
  banner.resize(579, banner.heightForWidth(579));
  banner.show();
  EXPECT_FALSE(banner.isInline());
  // Stacked: the action starts under the texts, at the text column.
  EXPECT_EQ(action->x(), 48);
  // The first width that counts as wide; 579 above is the last that does not.
  banner.resize(580, banner.heightForWidth(580));
  EXPECT_TRUE(banner.isInline());
  // QRect::right() is the last pixel inside, so the 16 px padding ends the button at 563.
  EXPECT_EQ(action->geometry().right(), 580 - 16 - 1);
  EXPECT_EQ(action->y(), (banner.height() - action->height()) / 2);

  // Wide enough and allowed to go inline, but without actions there is nothing to put beside the
  // text.
  TlBanner plain(TlBannerTone::warning, QStringLiteral("Offline"), std::nullopt, {}, true);
  plain.resize(800, plain.heightForWidth(800));
  EXPECT_FALSE(plain.isInline());
  // The reverse case: an action and enough width, but the flag is off.
  TlBanner notWide(TlBannerTone::warning, QStringLiteral("Offline"), std::nullopt, oneAction(), false);
  notWide.resize(800, notWide.heightForWidth(800));
  EXPECT_FALSE(notWide.isInline());
}

TEST_F(TlBannerTest, LongMessagesWrapAndGrowTheBanner) {
  const QString text = QStringLiteral("Your password must be changed before you can continue using this computer.");
  TlBanner banner(TlBannerTone::danger, text);
  EXPECT_GT(banner.heightForWidth(200), banner.heightForWidth(800));
}

TEST_F(TlBannerTest, BottomBarSlotAddsNoInsetOnDesktop) {
  auto* bar = new QWidget;
  bar->setFixedHeight(64);
  TlBottomBarSlot slot(bar);
  slot.resize(400, slot.sizeHint().height());
  slot.show();
  EXPECT_EQ(slot.sizeHint().height(), 64);
  // The bar fills the whole slot, with no space added around it.
  EXPECT_EQ(bar->geometry(), QRect(0, 0, 400, 64));
}

}  // namespace
}  // namespace talvio
