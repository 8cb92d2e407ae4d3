/*
 * Checks the count badge, the status badge and the logo by their text, their accessible name and
 * sampled pixels. Widgets placed under a host with an installed ThemeScope take that theme's
 * colours, while those without a parent are compared with the light theme. Pixel positions rely on
 * each badge first being resized to its size hint.
 */
#include "core/theme/theme_scope.h"
#include "core/widgets/talvio_logo.h"
#include "core/widgets/tl_count_badge.h"
#include "core/widgets/tl_status_badge.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class BadgesTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

TEST_F(BadgesTest, CountTextAndLabel) {
  struct Row {
    int count;
    const char* text;
    const char* label;
  };
  // The rows sit on the edges: 1 needs the singular, 999 is the last number shown in full, and
  // 1000 shortens to "999+" on screen while the spoken label keeps the real count.
  for (const auto& row : {Row{1, "1", "1 unread message"}, Row{999, "999", "999 unread messages"},
                          Row{1000, "999+", "1000 unread messages"}}) {
    TlCountBadge badge(row.count);
    EXPECT_EQ(badge.text(), QString::fromLatin1(row.text));
    auto* node = QAccessible::queryAccessibleInterface(&badge);
    EXPECT_EQ(node->text(QAccessible::Name), QString::fromLatin1(row.label));
    EXPECT_EQ(node->childCount(), 0);
  }
  TlCountBadge labelled(3);
  // A label set by hand replaces the spoken count text.
  labelled.setSemanticsLabel(QStringLiteral("3 new"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&labelled)->text(QAccessible::Name), QStringLiteral("3 new"));
}

TEST_F(BadgesTest, CountPillShapeAndColours) {
  for (const auto* theme : {&talvioLightTheme(), &talvioDarkTheme()}) {
    QWidget host;
    ThemeScope::install(&host, *theme);
    // The second argument picks the muted look, which swaps the brand fill for the sunken surface
    // colour. The host owns both badges, so they go at the end of each round.
    auto* badge = new TlCountBadge(5, false, &host);
    badge->resize(badge->sizeHint());
    EXPECT_EQ(badge->size(), QSize(20, 20));
    QImage image = grabTransparent(*badge);
    // Halfway across and 2 px down a 20 px circle is fill, above the number; the corner at 0, 0
    // lies outside the curve and must stay transparent.
    EXPECT_TRUE(sameColor(pixelAt(image, 10, 2), theme->colors.brand600));
    EXPECT_EQ(pixelAt(image, 0, 0).alpha(), 0);  // a round end
    auto* muted = new TlCountBadge(5, true, &host);
    muted->resize(muted->sizeHint());
    image = grabTransparent(*muted);
    EXPECT_TRUE(sameColor(pixelAt(image, 10, 2), theme->colors.surfaceSunken));
  }
  TlCountBadge wide(1000);
  // More text widens the pill but leaves its height at 20.
  EXPECT_GT(wide.sizeHint().width(), 20);
  EXPECT_EQ(wide.sizeHint().height(), 20);
}

TEST_F(BadgesTest, StatusTextsAndTones) {
  const std::pair<TlAccountStatus, std::pair<const char*, TlBadgeTone>> accounts[] = {
      {TlAccountStatus::active, {"Active", TlBadgeTone::success}},
      {TlAccountStatus::pendingApproval, {"Pending approval", TlBadgeTone::warning}},
      {TlAccountStatus::notSignedIn, {"Not signed in yet", TlBadgeTone::warning}},
      {TlAccountStatus::suspended, {"Suspended", TlBadgeTone::danger}},
      {TlAccountStatus::deactivated, {"Deactivated", TlBadgeTone::neutral}}};
  for (const auto& [status, expected] : accounts) {
    TlStatusBadge badge(status);
    EXPECT_EQ(badge.text(), QString::fromLatin1(expected.first));
    EXPECT_EQ(badge.tone(), expected.second);
  }
  TlStatusBadge device(TlDeviceStatus::thisDevice);
  EXPECT_EQ(device.text(), QStringLiteral("This device"));
  device.resize(device.sizeHint());
  EXPECT_EQ(device.height(), 24);
  const QImage image = grabImage(device);
  // Samples the fill near the top edge, clear of the text in the middle.
  EXPECT_TRUE(sameColor(pixelAt(image, device.width() / 2, 2), talvioLightColors().brand100));
  // The dot: 8 px wide, 8 px from the start.
  EXPECT_TRUE(sameColor(pixelAt(image, 12, 12), talvioLightColors().brand700));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&device)->text(QAccessible::Name), QStringLiteral("This device"));
}

TEST_F(BadgesTest, LogoFollowsTheTheme) {
  QWidget dark;
  ThemeScope::install(&dark, talvioDarkTheme());
  // With no explicit choice the logo takes its variant from the surrounding theme, white on dark;
  // setWhite then overrides that.
  auto* onDark = new TalvioLogo(72, &dark);
  EXPECT_TRUE(onDark->isWhite());
  TalvioLogo onLight(72);
  EXPECT_FALSE(onLight.isWhite());
  onLight.setWhite(true);
  EXPECT_TRUE(onLight.isWhite());
  // The argument is the device pixel ratio: 72 logical pixels at 2.0 give 144, so the pixel
  // sampled below at 40, 80 is the logical point 20, 40.
  const QPixmap coloured = TalvioLogo(72).pixmap(2.0);
  EXPECT_EQ(coloured.size(), QSize(144, 144));
  // The coloured mark is brand blue in the middle of its bubble, left of the letter.
  const QImage image = coloured.toImage();
  EXPECT_TRUE(sameColor(QColor::fromRgba(image.pixel(40, 80)), QColor(0x005CB2), 8));

  TalvioLogo cropped(72);
  cropped.setCropped(true);
  // Cropping keeps the width of 72 and cuts the height to 35.
  EXPECT_EQ(cropped.sizeHint(), QSize(72, 35));
  // An unlabelled logo is decoration and hidden from assistive tools; giving it a label supplies a
  // name to speak.
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(&cropped)->state().invisible);
  cropped.setSemanticLabel(QStringLiteral("Talvio"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&cropped)->text(QAccessible::Name), QStringLiteral("Talvio"));
}

}  // namespace
}  // namespace talvio
