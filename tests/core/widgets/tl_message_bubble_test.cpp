/*
 * Checks the message bubble's layout and painting from two sides: the rectangles it reports
 * through parts(), and the pixels of a grab sampled relative to those rectangles. Bubbles are
 * children of a local host widget, from which they take theme and layout direction, so both are
 * set on the host before a bubble is made. Sampling relative to the box keeps the colour checks
 * independent of text width, while the fixed offsets cover margins, padding and outline.
 */
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_bubble_attachment.h"
#include "core/widgets/tl_bubble_quote.h"
#include "core/widgets/tl_bubble_text.h"
#include "core/widgets/tl_message_bubble.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class MessageBubbleTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

// Builds a bubble owned by the host and gives it the height it asks for at this width, so that
// parts() and a grab describe a finished layout without the host being shown.
TlMessageBubble* bubble(TlMessageBubbleConfig config, QWidget* host, int width = 280) {
  auto* b = new TlMessageBubble(std::move(config), host);
  b->resize(width, b->heightForWidth(width));
  return b;
}

// Fills in each text slot plus a quote so the whole stacking order can be checked: sender,
// forwarded line, quote, body, then the meta line. Comparing just the tops keeps the order
// independent of font metrics.
TEST_F(MessageBubbleTest, PartsTopToBottom) {
  QWidget host;
  auto* thumb = new QWidget;
  auto* b = bubble({.child = new TlBubbleText(QStringLiteral("Hello there")),
                    .time = QStringLiteral("09:41"),
                    .senderName = QStringLiteral("Anna"),
                    .forwardedFrom = QStringLiteral("Forwarded from Ben"),
                    .quote = new TlBubbleQuote(QStringLiteral("Cleo"),
                                               QStringLiteral("A long quoted message that goes on for a while and "
                                                              "then some more, and more, and more, and more still"),
                                               false, thumb),
                    .editedLabel = QStringLiteral("Edited")},
                   &host);
  const auto p = b->parts();
  EXPECT_LT(p.sender.top(), p.forwarded.top());
  EXPECT_LT(p.forwarded.top(), p.quote.top());
  EXPECT_LT(p.quote.top(), p.body.top());
  EXPECT_LT(p.body.top(), p.meta.top());
  EXPECT_EQ(p.sender.left(), 4 + 12);  // outline margin and padding
  // The quoted text is far too long for the bubble, so the limit of two preview lines matters
  // here.
  EXPECT_EQ(b->config().quote->previewMaxLines(), 2);
  // Measured upwards from the widget's bottom: 4 px of outline margin, then 8 px of padding, so
  // the meta line ends 12 px above the bottom edge.
  EXPECT_EQ(p.box.bottom() + 4, b->height());
  EXPECT_EQ(p.meta.bottom() + 8, p.box.bottom());
  // Only the body is a node of its own.
  auto* quoteNode = QAccessible::queryAccessibleInterface(b->config().quote);
  EXPECT_TRUE(quoteNode->state().invisible);
  // The cast relies on the child having been created as TlBubbleText at the top of this test.
  EXPECT_FALSE(static_cast<TlBubbleText*>(b->config().child)->excludedFromAccessibility());
}

TEST_F(MessageBubbleTest, ColoursBordersAndCorners) {
  // Each pass has its own host, which deletes its bubbles when it goes out of scope, so nothing
  // from the light theme carries over into the dark one.
  for (const auto* theme : {&talvioLightTheme(), &talvioDarkTheme()}) {
    QWidget host;
    ThemeScope::install(&host, *theme);
    const auto& c = theme->colors;
    // A factory and not a shared widget, because a widget can have a single parent and the bubbles
    // below need a body apiece.
    const auto body = [] { return new TlBubbleText(QStringLiteral("Hi")); };

    auto* out = bubble(
        {.outgoing = true, .child = body(), .time = QStringLiteral("09:41"), .tick = TlMessageTick::read}, &host);
    QImage image = grabTransparent(*out);
    QRectF box = out->parts().box;
    // One pixel below the top edge at mid-width lies in the padding above the text, so this reads
    // the fill and not a glyph.
    EXPECT_TRUE(sameColor(pixelAt(image, int(box.center().x()), int(box.top()) + 1), c.bubbleOut));
    // Small corner at the bottom end (right), round at the bottom start.
    EXPECT_TRUE(sameColor(pixelAt(image, int(box.right()) - 3, int(box.bottom()) - 3), c.bubbleOut));
    // Transparent just inside the box's corner means the fill curves away there, whereas the
    // opposite corner is still filled 3 px in.
    EXPECT_EQ(pixelAt(image, int(box.left()) + 1, int(box.bottom()) - 1).alpha(), 0);
    ASSERT_NE(out->tickMark(), nullptr);
    EXPECT_EQ(out->tickMark()->color(), c.onBubbleOut);
    EXPECT_EQ(out->bodyColor(), c.onBubbleOut);

    auto* in = bubble({.child = body(), .time = QStringLiteral("09:41")}, &host);
    image = grabTransparent(*in);
    box = in->parts().box;
    // A crisp 1 px border inside the box, at the top and at the start.
    EXPECT_TRUE(sameColor(pixelAt(image, int(box.center().x()), int(box.top())), c.border));
    // Border colour on the edge pixel and fill on the next one together prove a width of exactly 1
    // px; a blurred line would fail one of the two.
    EXPECT_TRUE(sameColor(pixelAt(image, int(box.center().x()), int(box.top()) + 1), c.bubbleIn));
    EXPECT_TRUE(sameColor(pixelAt(image, int(box.left()), int(box.center().y())), c.border));
    EXPECT_TRUE(sameColor(pixelAt(image, int(box.left()) + 1, int(box.center().y())), c.bubbleIn));
    // For an incoming bubble the small corner is at the bottom start, so this pixel is already
    // filled. The wider tolerance allows for blending with the nearby border.
    EXPECT_TRUE(sameColor(pixelAt(image, int(box.left()) + 2, int(box.bottom()) - 3), c.bubbleIn, 40));
    EXPECT_EQ(in->metaColor(), c.inkMuted);

    // An own media message that failed as a whole: bubble-in with a danger outline.
    auto* failed = bubble({.outgoing = true,
                           .child = new TlBubbleAttachment(QStringLiteral("file"), QStringLiteral("report.pdf")),
                           .time = QStringLiteral("09:41"),
                           .mediaStyle = TlBubbleMediaStyle{.failed = true}},
                          &host);
    image = grabTransparent(*failed);
    box = failed->parts().box;
    EXPECT_TRUE(sameColor(pixelAt(image, int(box.center().x()), int(box.top())), c.danger));
    // Three pixels down is past the danger outline, so the fill shows.
    EXPECT_TRUE(sameColor(pixelAt(image, int(box.center().x()), int(box.top()) + 3), c.bubbleIn));
    EXPECT_EQ(failed->tickMark(), nullptr);
  }
}

// Start and end swap sides with the layout direction. The outgoing small corner moves to the
// bottom left and the round one to the bottom right, using the same 3 px and 1 px offsets as in
// the left-to-right case.
TEST_F(MessageBubbleTest, RightToLeftMirrorsTheSmallCorner) {
  QWidget host;
  host.setLayoutDirection(Qt::RightToLeft);
  auto* out =
      bubble({.outgoing = true, .child = new TlBubbleText(QStringLiteral("Hi")), .time = QStringLiteral("1")}, &host);
  const QImage image = grabTransparent(*out);
  const QRectF box = out->parts().box;
  // No theme is installed on this host, so the light colours are the ones to compare with.
  EXPECT_TRUE(sameColor(pixelAt(image, int(box.left()) + 3, int(box.bottom()) - 3), talvioLightColors().bubbleOut));
  EXPECT_EQ(pixelAt(image, int(box.right()) - 1, int(box.bottom()) - 1).alpha(), 0);
}

TEST_F(MessageBubbleTest, MediaStyleBareAndHighlight) {
  QWidget host;
  const auto& c = talvioLightColors();
  // Uploading media: no meta line; edge to edge texts get 8 px sides.
  auto* uploading = bubble({.outgoing = true,
                            .child = new TlBubbleAttachment(QStringLiteral("photo"), QStringLiteral("photo.jpg")),
                            .time = QStringLiteral("09:41"),
                            .tick = TlMessageTick::sending,
                            .senderName = QStringLiteral("Anna"),
                            .mediaStyle = TlBubbleMediaStyle{.edgeToEdge = true, .showMeta = false}},
                           &host);
  auto p = uploading->parts();
  EXPECT_TRUE(p.meta.isNull());
  EXPECT_EQ(uploading->tickMark(), nullptr);
  // The body starts at x = 8, from the 4 px outline margin and a 4 px inset.
  EXPECT_EQ(p.body.left(), 4 + 4);
  // Text gets another 8 px on top of the body's start, so the sender begins at x = 16, where it
  // would in an ordinary bubble.
  EXPECT_EQ(p.sender.left(), 4 + 4 + 8);

  // A sticker: no bubble, its outline at radius 18.
  auto* sticker = bubble({.outgoing = true,
                          .child = new TlBubbleAttachment(QStringLiteral("mood-smile"), QStringLiteral("sticker")),
                          .time = QStringLiteral("09:41"),
                          .bare = true,
                          .highlighted = true},
                         &host);
  // The same variable now describes the sticker, so the rectangles below no longer belong to the
  // uploading bubble.
  p = sticker->parts();
  EXPECT_EQ(p.meta.top(), p.body.bottom() + 4);
  const QImage image = grabTransparent(*sticker);
  EXPECT_TRUE(sameColor(pixelAt(image, int(p.box.center().x()), 1), c.brand600, 40));   // the outline, 3 px out
  // The highlight is a stroke and not a fill, so the inside of the box stays fully transparent
  // even while highlighted.
  EXPECT_EQ(pixelAt(image, int(p.box.center().x()), int(p.box.top()) + 1).alpha(), 0);  // no bubble fill
}

}  // namespace
}  // namespace talvio
