/*
 * Checks the small status mark of a message in its four states: size, spoken label, drawing and
 * colour. The sending state is drawn by a clock widget while the others use no clock, so the tests
 * look at that difference as well as at the pixels.
 */
#include "core/widgets/tl_message_tick.h"
#include "core/widgets/tl_sending_clock.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class MessageTickTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

TEST_F(MessageTickTest, MarksAndLabels) {
  const std::pair<TlMessageTick, const char*> rows[] = {{TlMessageTick::sending, "Sending"},
                                                        {TlMessageTick::sent, "Sent"},
                                                        {TlMessageTick::read, "Read"},
                                                        {TlMessageTick::failed, "Not sent"}};
  const QColor red(0xD0, 0x20, 0x20);
  for (const auto& [tick, label] : rows) {
    TlMessageTickMark mark(tick, red);
    EXPECT_EQ(mark.size(), QSize(16, 16));
    auto* node = QAccessible::queryAccessibleInterface(&mark);
    EXPECT_EQ(node->text(QAccessible::Name), QString::fromLatin1(label));
    EXPECT_EQ(node->childCount(), 0);
    // The clock must exist for sending and be null for the other three states.
    EXPECT_EQ(mark.clock() != nullptr, tick == TlMessageTick::sending);
    // Every mark draws in the container's colour.
    const QImage image = grabTransparent(mark);
    // Counts nearly opaque pixels close to the given colour, adding each comparison as 0 or 1;
    // faint antialiased edges are skipped. More than four proves that something was drawn.
    int coloured = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x)
        coloured += pixelAt(image, x, y).alpha() > 200 && sameColor(pixelAt(image, x, y), red, 40);
    }
    EXPECT_GT(coloured, 4) << label;
  }
  TlMessageTickMark sending(TlMessageTick::sending, red);
  ASSERT_NE(sending.clock(), nullptr);
  EXPECT_EQ(sending.clock()->key(), QStringLiteral("message.tick.sending"));
  EXPECT_TRUE(TlMessageTickMark::iconName(TlMessageTick::sending).isEmpty());
}

}  // namespace
}  // namespace talvio
