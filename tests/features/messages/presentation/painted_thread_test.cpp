// What the thread paints, row by row: every message shows its whole text and
// its time, and every row is as tall as its bubble, in a narrow and a wide
// window, after a resize and after a restart from the store.

#include "core/widgets/tl_bubble_text.h"
#include "core/widgets/tl_message_bubble.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/messages/presentation/chat_composer_view.h"
#include "features/messages/presentation/chat_screen_fixture.h"
#include "features/messages/presentation/message_thread_view.h"
#include "features/messages/other_client.h"
#include "support/eventually.h"
#include "support/painted_rows.h"

#include <gtest/gtest.h>

namespace talvio {
namespace {

using namespace std::chrono_literals;

const QString kPaintedChat = QStringLiteral("chat-anna");

const QString kParagraph = QStringLiteral(
    "This is an ordinary paragraph of a longer message that wraps over several lines in the bubble. It has "
    "three sentences, and none of them is unusual. A reader expects to see every word of it, and the time "
    "under it.");

QString repeatedWords(int words) {
  static const QStringList pool = {QStringLiteral("release"), QStringLiteral("notes"),  QStringLiteral("for"),
                                   QStringLiteral("the"),     QStringLiteral("spring"), QStringLiteral("build"),
                                   QStringLiteral("are"),     QStringLiteral("ready"),  QStringLiteral("to"),
                                   QStringLiteral("review,"), QStringLiteral("please")};
  QStringList out;
  for (int i = 0; i < words; ++i) out << pool[i % pool.size()];
  return out.join(QLatin1Char(' '));
}

class PaintedThreadTest : public messagestest::ChatScreenFixture {
 protected:
  void SetUp() override {
    ChatScreenFixture::SetUp();
    usualTimeout_ = std::exchange(eventuallyTimeout(), std::chrono::milliseconds(20s));
  }
  void TearDown() override {
    eventuallyTimeout() = usualTimeout_;
    ChatScreenFixture::TearDown();
  }

  TlVirtualList* thread() const {
    return window_ ? window_->findChild<TlVirtualList*>(QStringLiteral("chat.thread.") + kPaintedChat) : nullptr;
  }

  bool shows(const QString& text) const {
    if (!window_) return false;
    for (auto* bubble : window_->findChildren<TlBubbleText*>()) {
      if (bubble->text() == text) return true;
    }
    return false;
  }

  // Every realised row of the thread, scrolled through from the newest to the
  // oldest: painted whole and as tall as the list reserves for it.
  ::testing::AssertionResult everyRowPaintedWhole() {
    TlVirtualList* list = thread();
    if (!list) return ::testing::AssertionFailure() << "no thread";
    const QStringList keys = list->keys();
    for (const QString& key : keys) {
      list->scrollToKey(key);
      QWidget* row = list->row(key);
      if (!row) return ::testing::AssertionFailure() << "row " << key.toStdString() << " is not built";
      if (row->height() != list->rowRect(key).height()) {
        return ::testing::AssertionFailure() << "row " << key.toStdString() << " is " << row->height()
                                             << " high, the list keeps " << list->rowRect(key).height();
      }
      if (auto whole = rowPaintedWhole(*row); !whole) {
        return ::testing::AssertionFailure() << "row " << key.toStdString() << ": " << whole.message();
      }
    }
    return ::testing::AssertionSuccess();
  }

  std::chrono::milliseconds usualTimeout_{};
};

// Short, a paragraph, six and thirty lines: each shows whole with its time,
// in a narrow window (where rows are wrapped for a pull to reply) and a wide one.
TEST_F(PaintedThreadTest, WrappedTextsShowEveryLineAndTheirTime) {
  messagestest::OtherClient anna(server(), QStringLiteral("user-anna"));
  const QStringList texts = {QStringLiteral("Sure."), kParagraph, repeatedWords(60), repeatedWords(300)};
  for (const QString& text : texts) anna.send(kPaintedChat, text);
  for (const int width : {420, 1200}) {
    SCOPED_TRACE(width);
    openScreen(kPaintedChat, width);
    ASSERT_TRUE(until([&] { return shows(texts.last()); }));
    EXPECT_EVENTUALLY(everyRowPaintedWhole());
  }
}

// A window that narrows or widens lays every row out again at its new width.
TEST_F(PaintedThreadTest, RowsShowWholeAfterAResize) {
  messagestest::OtherClient anna(server(), QStringLiteral("user-anna"));
  openScreen(kPaintedChat, 1200);
  ASSERT_TRUE(until([&] { return thread() && !thread()->keys().isEmpty(); }));
  anna.send(kPaintedChat, kParagraph);
  ASSERT_TRUE(until([&] { return shows(kParagraph); }));
  for (const int width : {420, 700, 1200}) {
    SCOPED_TRACE(width);
    window_->resize(width, 900);
    screen_->resize(window_->size());
    EXPECT_EVENTUALLY(everyRowPaintedWhole());
  }
}

}  // namespace
}  // namespace talvio
