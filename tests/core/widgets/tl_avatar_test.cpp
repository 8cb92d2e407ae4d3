/*
 * Checks what an avatar shows for a name, how big it and its dot are, how it is painted in both
 * themes and when it is announced. The initials, the Khmer test and the sizes are static functions
 * and are called directly. For painting, the avatar takes its hinted size and is grabbed on a
 * transparent ground, so that the area outside its shape can be told from its fill.
 */
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_avatar.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class AvatarTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

TEST_F(AvatarTest, Initials) {
  // Khmer: ka, coeng, kha (bare) stacks into one syllable.
  const QString kaCoengKha = QString::fromUtf16(u"\u1780\u17D2\u1781");
  const QString khmerWord = kaCoengKha + QString::fromUtf16(u"\u17B6\u1798");
  // An emoji of several code points: a family joined with zero-width joiners.
  const QString family = QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467");
  // The rule is the first character of the first and of the last word, in upper case. A character
  // is what a reader sees as one, so a joined emoji stays whole. Khmer changes the rule: a Khmer
  // first word gives its first character alone, and a Khmer last word adds nothing to a Latin one.
  const std::pair<QString, QString> cases[] = {
      {QString(), QString()},
      {QStringLiteral("   \t "), QString()},
      {QStringLiteral("  anna   maria  "), QStringLiteral("AM")},
      {QStringLiteral("anna"), QStringLiteral("A")},
      {QStringLiteral("Anna Maria Lind"), QStringLiteral("AL")},
      {kaCoengKha + QStringLiteral(" Lind"), kaCoengKha},
      // A vowel sign belongs to the stacked consonant's character.
      {khmerWord, kaCoengKha + QString::fromUtf16(u"\u17B6")},
      {QString::fromUtf16(u"\u1798\u17B6 x"), QString::fromUtf16(u"\u1798\u17B6")},
      {QStringLiteral("anna ") + khmerWord, QStringLiteral("A")},
      {family + QStringLiteral(" team"), family + QStringLiteral("T")},
      {QString::fromUtf16(u"\u00E9mile zola"), QString::fromUtf16(u"\u00C9Z")},
  };
  for (const auto& [name, initials] : cases) {
    EXPECT_EQ(TlAvatar::initialsFor(name), initials) << name.toStdString();
  }
  // An empty string has no first character to look at and has to answer false.
  EXPECT_FALSE(TlAvatar::isKhmer(QString()));
  // U+19E0 lies in the separate Khmer Symbols block, while U+1800 is the first code point after
  // the main Khmer block.
  EXPECT_TRUE(TlAvatar::isKhmer(QString::fromUtf16(u"\u19E0")));
  EXPECT_FALSE(TlAvatar::isKhmer(QString::fromUtf16(u"\u1800")));
}

TEST_F(AvatarTest, SizesAndDots) {
  EXPECT_EQ(TlAvatar::diameter(TlAvatarSize::sm), 32);
  EXPECT_EQ(TlAvatar::diameter(TlAvatarSize::call), 120);
  EXPECT_EQ(TlAvatar::dotDiameter(TlAvatarSize::md), 12);
  EXPECT_EQ(TlAvatar::dotDiameter(TlAvatarSize::list), 14);
  TlAvatar person(QStringLiteral("Anna"), TlAvatarSize::md, false, true);
  EXPECT_TRUE(person.showsDot());
  EXPECT_EQ(person.dotRect(), QRectF(29, 29, 12, 12));  // 1 px past the 40 px disc
  // The third argument makes this a group, which shows no dot even though the online flag is set.
  TlAvatar group(QStringLiteral("Team"), TlAvatarSize::md, true, true);
  EXPECT_FALSE(group.showsDot());
}

TEST_F(AvatarTest, ShapesAndColours) {
  for (const auto* theme : {&talvioLightTheme(), &talvioDarkTheme()}) {
    QWidget host;
    ThemeScope::install(&host, *theme);
    auto* circle = new TlAvatar(QString(), TlAvatarSize::list, false, true, &host);
    circle->resize(circle->sizeHint());
    // The size includes the pixel by which the dot passes the disc. The 14 px dot then covers 35
    // to 49 on both axes, which puts y = 35 below on its border.
    EXPECT_EQ(circle->size(), QSize(49, 49));
    QImage image = grabTransparent(*circle);
    EXPECT_TRUE(sameColor(pixelAt(image, 24, 24), theme->colors.brand100));  // empty name: tint only
    EXPECT_EQ(pixelAt(image, 2, 2).alpha(), 0);                              // round corner
    EXPECT_TRUE(sameColor(pixelAt(image, 41, 41), theme->colors.success));   // the dot's centre
    EXPECT_TRUE(sameColor(pixelAt(image, 41, 35), theme->colors.surface));   // its border
    auto* square = new TlAvatar(QStringLiteral("Team"), TlAvatarSize::list, true, true, &host);
    square->resize(square->sizeHint());
    image = grabTransparent(*square);
    // This point would fall just outside a circle of the same size, so its tint tells the two
    // shapes apart.
    EXPECT_TRUE(sameColor(pixelAt(image, 6, 6), theme->colors.brand100));    // a rounded square
    // Inside the area where the dot would be.
    EXPECT_TRUE(sameColor(pixelAt(image, 40, 40), theme->colors.brand100));  // no dot
  }
}

TEST_F(AvatarTest, InitialsAreDrawnInBrand700) {
  TlAvatar avatar(QStringLiteral("W W"), TlAvatarSize::call);
  avatar.resize(avatar.sizeHint());
  const QImage image = grabTransparent(avatar);
  bool inked = false;
  // Scans the middle row of the 120 px disc for one pixel near the ink colour, since the exact
  // place of the strokes depends on the font.
  for (int x = 20; x < 100 && !inked; ++x) inked = sameColor(pixelAt(image, x, 60), talvioLightColors().brand700, 30);
  EXPECT_TRUE(inked);
}

TEST_F(AvatarTest, OnlyTheDotIsAnnounced) {
  TlAvatar plain(QStringLiteral("Anna"));
  EXPECT_TRUE(plain.excludedFromAccessibility());
  TlAvatar online(QStringLiteral("Anna"), TlAvatarSize::md, false, true);
  // The dot gives the avatar something to say, and the node is then named after the state, not the
  // person.
  EXPECT_FALSE(online.excludedFromAccessibility());
  auto* node = QAccessible::queryAccessibleInterface(&online);
  EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Online"));
}

}  // namespace
}  // namespace talvio
