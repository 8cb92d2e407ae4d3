#include "core/theme/text_block.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_bubble_text.h"
#include "support/ui_kit.h"

#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class BubbleTextTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

using Seg = TlBubbleSegment;

TEST_F(BubbleTextTest, Segments) {
  // Plain text is one run.
  EXPECT_EQ(TlBubbleText::segments(10, {}, {}), (std::vector<Seg>{{0, 10, -1, false}}));
  // A highlight partly over a mention splits it into a highlighted and a plain part of the same mention.
  const std::vector<TlTextMention> mention{{.start = 2, .end = 8}};
  EXPECT_EQ(
      TlBubbleText::segments(12, mention, {{5, 10}}),
      (std::vector<Seg>{{0, 2, -1, false}, {2, 5, 0, false}, {5, 8, 0, true}, {8, 10, -1, true}, {10, 12, -1, false}}));
  // A highlight with a negative bound is ignored; a mention past the end is clamped.
  EXPECT_EQ(TlBubbleText::segments(6, {{.start = 4, .end = 40}}, {{-1, 3}, {1, -2}}),
            (std::vector<Seg>{{0, 4, -1, false}, {4, 6, 0, false}}));
  // Overlapping mentions: the first of the list wins.
  EXPECT_EQ(TlBubbleText::segments(6, {{.start = 0, .end = 4}, {.start = 2, .end = 6}}, {}),
            (std::vector<Seg>{{0, 2, 0, false}, {2, 4, 0, false}, {4, 6, 1, false}}));
}

TEST_F(BubbleTextTest, MentionStylesByBubble) {
  const auto& c = talvioLightColors();
  const std::vector<TlTextMention> mentions{{.start = 0, .end = 5, .isMe = true}, {.start = 6, .end = 10}};
  TlBubbleText received(QStringLiteral("@anna @ben hi"), mentions, false, {{11, 13}});
  const auto& segs = received.builtSegments();
  ASSERT_GE(segs.size(), 4u);
  EXPECT_EQ(received.segmentBackground(segs[0]), c.brand100);  // the user's own mention is tinted
  EXPECT_EQ(received.segmentStyle(segs[0]).color, c.brand700);
  EXPECT_EQ(received.segmentStyle(segs[0]).weight, 600);
  EXPECT_FALSE(received.segmentBackground(segs[2]).isValid());
  EXPECT_EQ(received.segmentStyle(segs[2]).color, c.brand600);
  EXPECT_EQ(received.segmentBackground(segs.back()), c.warning100);  // search match

  TlBubbleText sent(QStringLiteral("@anna @ben hi"), mentions, true, {{11, 13}});
  const auto& out = sent.builtSegments();
  EXPECT_FALSE(sent.segmentBackground(out[0]).isValid());  // only bold
  EXPECT_FALSE(sent.segmentStyle(out[0]).color.has_value());
  EXPECT_EQ(sent.segmentStyle(out[0]).weight, 600);
  EXPECT_EQ(sent.segmentBackground(out.back()), c.onBubbleOut);
  EXPECT_EQ(sent.segmentStyle(out.back()).color, c.bubbleOut);
}

// A list measures a row at the width it then gives it: the first paint draws
// that layout instead of laying the text out again.
TEST_F(BubbleTextTest, TheFirstPaintAtTheMeasuredWidthLaysOutNothing) {
  QWidget host;
  ThemeScope::install(&host, talvioLightTheme());
  auto* text = new TlBubbleText(QStringLiteral("A message long enough to wrap over a few lines of a narrow bubble, "
                                               "measured once and then painted."),
                                {}, false, {}, &host);
  const int height = text->heightForWidth(120);
  text->resize(120, height);
  const std::uint64_t before = TextBlock::linesLaidOut();
  const QImage image = grabTransparent(*text);
  EXPECT_EQ(TextBlock::linesLaidOut(), before);
  EXPECT_GT(height, 24);
  EXPECT_FALSE(image.isNull());
}

TEST_F(BubbleTextTest, TintIsPainted) {
  QWidget host;
  ThemeScope::install(&host, talvioLightTheme());
  auto* text =
      new TlBubbleText(QStringLiteral("@anna hello"), {{.start = 0, .end = 5, .isMe = true}}, false, {}, &host);
  text->resize(text->sizeHint());
  EXPECT_EQ(text->height(), 24);
  const QImage image = grabTransparent(*text);
  bool tinted = false;
  for (int x = 0; x < 40 && !tinted; ++x) tinted = sameColor(pixelAt(image, x, 2), talvioLightColors().brand100);
  EXPECT_TRUE(tinted);
}

TEST_F(BubbleTextTest, HitTestingRunsOneActionPerMention) {
  int anna = 0;
  int ben = 0;
  QWidget window;
  // "@anna" is split by a highlight; both halves tap the same mention.
  auto* text = new TlBubbleText(
      QStringLiteral("@anna and @ben"),
      {{.start = 0, .end = 5, .onTap = [&] { ++anna; }}, {.start = 10, .end = 14, .onTap = [&] { ++ben; }}}, false,
      {{0, 2}}, &window);
  text->resize(text->sizeHint());
  window.show();
  const double wide = text->width();
  EXPECT_EQ(text->tappableMentionAt(QPointF(3, 12)), 0);
  EXPECT_EQ(text->tappableMentionAt(QPointF(wide * 0.22, 12)), 0);
  EXPECT_EQ(text->tappableMentionAt(QPointF(wide * 0.5, 12)), -1);  // "and"
  EXPECT_EQ(text->tappableMentionAt(QPointF(wide - 3, 12)), 1);
  QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(3, 12));
  QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(int(wide * 0.22), 12));
  QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(int(wide * 0.5), 12));
  QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(int(wide) - 3, 12));
  EXPECT_EQ(anna, 2);
  EXPECT_EQ(ben, 1);
  // A mention without an action cannot be tapped.
  TlBubbleText inert(QStringLiteral("@anna"), {{.start = 0, .end = 5}});
  inert.resize(inert.sizeHint());
  EXPECT_EQ(inert.tappableMentionAt(QPointF(3, 12)), -1);
}

}  // namespace
}  // namespace talvio
