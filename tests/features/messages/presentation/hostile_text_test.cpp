// Texts a server may send, however long or strange: the thread opens onto the
// message, its row is as tall as its text, and laying the text out costs a
// bounded amount of work (counted in lines laid out, not in time).
#include "core/theme/text_block.h"
#include "core/widgets/tl_bubble_text.h"
#include "core/widgets/tl_message_bubble.h"
#include "features/conversation/presentation/chat_composer_view.h"
#include "features/messages/presentation/chat_screen_fixture.h"
#include "features/conversation/presentation/message_thread_view.h"

#include <QImage>

#include <nlohmann/json.hpp>

namespace talvio::messagestest {
namespace TALVIO_FILE_LOCAL {

QString repeated(const QString& piece, int times) {
  QString text;
  text.reserve(piece.size() * times);
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

class HostileTextTest : public ChatScreenFixture {
 protected:
  // The bubble text of the thread's message whose text begins with `start`.
  TlBubbleText* bubbleText(const QString& start) const {
    for (auto* text : window_->findChildren<TlBubbleText*>()) {
      if (text->text().startsWith(start)) return text;
    }
    return nullptr;
  }
};

TEST_F(HostileTextTest, AnyTextShowsInTheThreadWithBoundedLayoutWork) {
  struct Case {
    const char* name;
    QString chatId;
    QString text;
  };
  const std::vector<Case> cases{
      {"a word of 4,096 characters", QStringLiteral("chat-anna"), QString(4096, QLatin1Char('w'))},
      {"4,000 emoji", QStringLiteral("chat-bruno"), repeated(QString::fromUcs4(U"\U0001F600"), 4000)},
      {"20,000 lines", QStringLiteral("chat-chiara"), repeated(QStringLiteral("line\n"), 20000)},
      {"combining marks", QStringLiteral("chat-eva"),
       repeated(QStringLiteral("Z") + repeated(QString(QChar(0x0301)), 40), 200)},
      {"bidi controls", QStringLiteral("chat-henrik"),
       repeated(QString(QChar(0x202E)) + QStringLiteral("abc ") + QString(QChar(0x2067)), 1500)},
      {"a word of a megabyte", QStringLiteral("chat-design"), QString(1'000'000, QLatin1Char('m'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server().control("POST", QStringLiteral("/control/messages"),
                     {{"chatId", c.chatId.toStdString()}, {"count", 1}, {"text", c.text.toStdString()}});
    const std::uint64_t before = TextBlock::linesLaidOut();
    openScreen(c.chatId);
    const QString start = c.text.left(20);
    ASSERT_TRUE(until([&] {
      TlBubbleText* text = bubbleText(start);
      return text && text->isVisibleTo(window_.get()) && text->height() > 0;
    }));
    // What the viewer may still do in the meantime (paints, a pointer over the text) adds no layout.
    window_->repaint();
    TlBubbleText* text = bubbleText(start);
    ASSERT_NE(text, nullptr);
    const std::uint64_t work = TextBlock::linesLaidOut() - before;

    // The row is the bubble's height, no more: no empty space above the message.
    auto* bubble = qobject_cast<TlMessageBubble*>(text->parentWidget());
    ASSERT_NE(bubble, nullptr);
    EXPECT_LE(text->height(), bubble->height());
    EXPECT_GE(text->height(), 20);
    const int lines = TextBlock(text->text(), TalvioTypography::relaxedBody()).lineCount();
    // The text as laid out at the bubble's width.
    TextBlock shown(text->text(), TalvioTypography::relaxedBody());
    shown.layout(text->width());
    EXPECT_NEAR(text->height(), shown.size().height(), 2.0);
    EXPECT_LE(text->height(), 200'000);
    // A few layouts of the shown text (its natural line, a width or two,
    // painting), and the thread's other rows: never one line per character.
    EXPECT_LE(work, std::uint64_t(12 * (shown.lineCount() + lines) + 3000))
        << "lines laid out: " << work << ", shown lines: " << shown.lineCount();

    // It is painted: the text's area is not blank.
    QImage image(text->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    text->render(&image, QPoint(), QRegion(0, 0, text->width(), std::min(text->height(), 200)));
    bool inked = false;
    for (int y = 0; y < std::min(image.height(), 200) && !inked; ++y) {
      for (int x = 0; x < image.width() && !inked; ++x) inked = qAlpha(image.pixel(x, y)) > 0;
    }
    EXPECT_TRUE(inked);
    window_.reset();
  }
}

}  // namespace
}  // namespace talvio::messagestest
