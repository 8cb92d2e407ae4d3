/*
 * Checks the type scale and the text layout built on it: line heights, wrapping, ellipsis, styled
 * spans, hit testing, tabular digits and drawing. Most tests build a TextBlock, set its limits,
 * call layout with a width and only then read sizes, lines or rectangles. The one-line helpers
 * textWidth and drawTextLine are tested through a shared counter of laid-out lines, which shows
 * when an earlier layout was reused.
 */
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "support/ui_kit.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class TextBlockTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

TEST_F(TextBlockTest, FixedStylesFollowTheTypeScale) {
  struct Row {
    TextStyle style;
    double size;
    int weight;
    double lineHeight;
  };
  // Body and relaxed body share size 15 and weight 400, so only the line height, 22 against 24,
  // tells them apart.
  const Row rows[] = {{TalvioTypography::pageTitle(), 32, 700, 40}, {TalvioTypography::sectionTitle(), 22, 600, 28},
                      {TalvioTypography::heading(), 17, 600, 24},   {TalvioTypography::strongBody(), 15, 600, 22},
                      {TalvioTypography::body(), 15, 400, 22},      {TalvioTypography::relaxedBody(), 15, 400, 24},
                      {TalvioTypography::small(), 13, 400, 18},     {TalvioTypography::caption(), 12, 600, 16}};
  for (const auto& row : rows) {
    EXPECT_EQ(row.style.size, row.size);
    EXPECT_EQ(row.style.weight, row.weight);
    EXPECT_DOUBLE_EQ(row.style.lineHeight(), row.lineHeight);
  }
  EXPECT_TRUE(TalvioTypography::caption().isTabular());
  EXPECT_DOUBLE_EQ(TalvioTypography::pageTitle().letterSpacing, -0.32);
  // QFontInfo reports the font that was really matched, not the one asked for, so a silent
  // fallback to another family fails here.
  EXPECT_EQ(QFontInfo(TalvioTypography::body().font()).family(), QStringLiteral("Figtree"));
}

TEST_F(TextBlockTest, TextThemeFillsEverySlotInOneColour) {
  const auto theme = TalvioTypography::textTheme(Qt::red);
  for (const auto* slot : {&theme.displayLarge, &theme.headlineSmall, &theme.bodyLarge, &theme.labelSmall}) {
    EXPECT_EQ(slot->color, QColor(Qt::red));
  }
  EXPECT_DOUBLE_EQ(theme.bodyLarge.lineHeight(), 24);
  EXPECT_DOUBLE_EQ(theme.bodyMedium.lineHeight(), 22);
  EXPECT_TRUE(theme.labelMedium.isTabular());
}

TEST_F(TextBlockTest, TabularKeepsOnlyTnum) {
  auto style = TalvioTypography::body();
  // tabular() replaces the feature list instead of adding to it: both entries set here must be
  // gone afterwards.
  style.features = {{"liga", 0}, {"ss01", 1}};
  const auto tabular = style.tabular();
  ASSERT_EQ(tabular.features.size(), 1u);
  EXPECT_EQ(tabular.features[0], (FontFeature{"tnum", 1}));
}

TEST_F(TextBlockTest, LinesTakeExactlyTheLineHeight) {
  TextBlock one(QStringLiteral("Hello"), TalvioTypography::body());
  one.layout(300);
  EXPECT_DOUBLE_EQ(one.size().height(), 22);
  TextBlock three(QStringLiteral("one\ntwo\nthree"), TalvioTypography::relaxedBody());
  three.layout(300);
  EXPECT_EQ(three.lineCount(), 3);
  // Three lines of 24 make 72. The width of 300 leaves the line breaks in the text as the only
  // breaks.
  EXPECT_DOUBLE_EQ(three.size().height(), 72);
  // A taller span makes its line taller.
  TextBlock mixed({{QStringLiteral("small "), std::nullopt}, {QStringLiteral("Big"), TalvioTypography::pageTitle()}},
                  TalvioTypography::small());
  // A width of -1 sets no limit, so both spans share one line. It takes the larger line height, 40
  // from the page title over 18 from the small style.
  mixed.layout(-1);
  EXPECT_DOUBLE_EQ(mixed.size().height(), 40);
}

TEST_F(TextBlockTest, TabularDigitsKeepTheirWidth) {
  const auto tabular = TalvioTypography::caption();
  // Spacing is kept in 1/64 px steps, so widths agree to a small fraction of a pixel.
  EXPECT_NEAR(textWidth(QStringLiteral("11:11"), tabular), textWidth(QStringLiteral("00:00"), tabular), 0.1);
  EXPECT_NEAR(textWidth(QStringLiteral("1 111"), tabular), textWidth(QStringLiteral("8 808"), tabular), 0.1);
  // Proportional figures differ in this font, so the cells are doing the work.
  auto proportional = tabular;
  // The caption style is tabular by itself, so its features have to be cleared to get proportional
  // digits.
  proportional.features.clear();
  // Either string may be the wider one, hence the absolute value. Four digits add up the
  // difference per digit until it clearly exceeds the 0.1 allowed above.
  EXPECT_GT(std::abs(textWidth(QStringLiteral("1111"), proportional) - textWidth(QStringLiteral("0000"), proportional)),
            1.0);
}

TEST_F(TextBlockTest, MaxLinesEndsInAnEllipsis) {
  TextBlock block(QStringLiteral("A long sentence that cannot possibly fit in one narrow line of text"),
                  TalvioTypography::body());
  block.setMaxLines(2);
  block.setOverflow(TextOverflow::ellipsis);
  block.layout(120);
  EXPECT_EQ(block.lineCount(), 2);
  EXPECT_TRUE(block.exceededMaxLines());
  EXPECT_TRUE(block.shownText().endsWith(QChar(0x2026)));
  // The height counts only the lines kept, 2 × 22 = 44. The width gets 0.01 of slack for rounding.
  EXPECT_DOUBLE_EQ(block.size().height(), 44);
  EXPECT_LE(block.size().width(), 120.01);

  // With the same overflow mode but enough room, the text must come back unchanged, without an
  // ellipsis.
  TextBlock fits(QStringLiteral("Short"), TalvioTypography::body());
  fits.setMaxLines(1);
  fits.setOverflow(TextOverflow::ellipsis);
  fits.layout(200);
  EXPECT_FALSE(fits.exceededMaxLines());
  EXPECT_EQ(fits.shownText(), QStringLiteral("Short"));
}

TEST_F(TextBlockTest, SpansHitTestAndRects) {
  TextBlock block({{QStringLiteral("Hi "), std::nullopt},
                   {QStringLiteral("@Dara"), TalvioTypography::strongBody().withColor(Qt::blue)},
                   {QStringLiteral(" there"), std::nullopt}},
                  TalvioTypography::body());
  block.layout(-1);
  // The unwrapped span lies on a single line and so yields one rectangle. Its centre goes through
  // hitTest to a text index, and spanAt turns that index back into the span's number, 1.
  const auto rects = block.spanRects(1);
  ASSERT_EQ(rects.size(), 1u);
  const QPointF inside = rects[0].center();
  const int index = block.hitTest(inside);
  EXPECT_EQ(block.spanAt(index), 1);
  EXPECT_EQ(block.spanAt(block.hitTest(QPointF(1, 10))), 0);
  // Points outside the text give -1 instead of the nearest character: here 5 px past the right
  // end, then y = 30, below the only line of height 22.
  EXPECT_EQ(block.hitTest(QPointF(block.size().width() + 5, 10)), -1);
  EXPECT_EQ(block.hitTest(QPointF(5, 30)), -1);
}

TEST_F(TextBlockTest, MarkupStaysPlainText) {
  TextBlock block(QStringLiteral("<b>x</b>"), TalvioTypography::body());
  block.layout(-1);
  EXPECT_EQ(block.shownText(), QStringLiteral("<b>x</b>"));
  // Read as markup, the text would shrink to a single "x". Its eight literal characters must be
  // wider than four of them.
  EXPECT_GT(block.size().width(), textWidth(QStringLiteral("x"), TalvioTypography::body()) * 4);
}

// One-line texts are laid out once per text, style, width and alignment and
// then reused: drawing or measuring one again lays out nothing, and a change
// in any of the four gets a layout of its own.
TEST_F(TextBlockTest, OneLineTextsAreLaidOutOnceAndKeptApart) {
  QImage image(300, 40, QImage::Format_ARGB32);
  QPainter painter(&image);
  const QString text = QStringLiteral("A label drawn again 12:34");
  const TextStyle body = TalvioTypography::body();
  const auto linesFor = [](const std::function<void()>& work) {
    // The counter is shared by all blocks and keeps running, so only the difference around the
    // work means anything.
    const std::uint64_t before = TextBlock::linesLaidOut();
    work();
    return TextBlock::linesLaidOut() - before;
  };
  const auto draw = [&](double width, const TextStyle& style, Qt::Alignment alignment) {
    return linesFor([&] { drawTextLine(painter, QRectF(0, 0, width, 40), text, style, Qt::black, alignment); });
  };
  EXPECT_GT(draw(300, body, Qt::AlignLeft), 0u);
  // Vertical alignment is not part of what keeps layouts apart: adding AlignVCenter still reuses
  // the line from the call before. Each call after this one changes a single input of the first
  // call and must lay out afresh.
  EXPECT_EQ(draw(300, body, Qt::AlignLeft | Qt::AlignVCenter), 0u);
  EXPECT_GT(draw(60, body, Qt::AlignLeft), 0u);
  EXPECT_GT(draw(300, body.withWeight(700), Qt::AlignLeft), 0u);
  EXPECT_GT(draw(300, body.withColor(Qt::red), Qt::AlignLeft), 0u);
  EXPECT_GT(draw(300, body, Qt::AlignRight), 0u);

  double regular = 0;
  // The same text was drawn above, yet its first measurement lays out lines of its own. Only the
  // second measurement is free.
  EXPECT_GT(linesFor([&] { regular = textWidth(text, body); }), 0u);
  EXPECT_EQ(linesFor([&] { EXPECT_EQ(textWidth(text, body), regular); }), 0u);
  EXPECT_GT(textWidth(text, body.withWeight(700)), regular);
  EXPECT_GT(textWidth(text + QStringLiteral("x"), body), regular);

  // A font added or removed: every line is laid out again.
  Q_EMIT qGuiApp->fontDatabaseChanged();
  EXPECT_GT(draw(300, body, Qt::AlignLeft), 0u);
  // The signal is emitted without any real change of fonts, so the text is measured anew but the
  // width comes out the same.
  EXPECT_GT(linesFor([&] { EXPECT_EQ(textWidth(text, body), regular); }), 0u);
}

TEST_F(TextBlockTest, DrawsInTheSpanColour) {
  QImage image(200, 40, QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    // Full block characters give large solid areas, so some pixels show the pure colour and not
    // just blended glyph edges.
    TextBlock block({{QStringLiteral("\u2588\u2588\u2588\u2588"), TalvioTypography::pageTitle().withColor(Qt::red)}},
                    TalvioTypography::body());
    block.layout(-1);
    const auto rect = block.spanRects(0).front();
    // Black is only the colour for text without its own; the span's red has to win over it.
    block.draw(painter, QPointF(0, 0), Qt::black);
    painter.end();
    bool sawRed = false;
    // Searches the span's width over the 40 px line height. One red pixel is enough, which keeps
    // the test independent of where exactly the font places the glyphs.
    for (int x = 0; x < int(rect.right()); ++x) {
      for (int y = 0; y < 40; ++y) sawRed |= sameColor(pixelAt(image, x, y), Qt::red, 40);
    }
    EXPECT_TRUE(sawRed);
  }
}

}  // namespace
}  // namespace talvio
