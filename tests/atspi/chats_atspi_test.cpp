// What a screen reader hears of messages that arrive while the user is
// elsewhere: the chat row tells that its name changed (a reader keeps names),
// and a message into a chat that is not open is read out as its notification
// says it.

#include "atspi/atspi_app.h"
#include "core/router/app_routes.h"
#include "features/messages/other_client.h"
#include "support/eventually.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using atspitest::AtSpiAppTest;

class ChatsAtSpiTest : public AtSpiAppTest {};

TEST_F(ChatsAtSpiTest, AChatRowTellsOfItsNewLastMessageAndAMessageElsewhereIsReadOut) {
  // Another chat is open beside the list.
  router().go(AppRoutes::chat(QStringLiteral("chat-design")));
  ASSERT_TRUE(until([&] {
    QWidget* row = find(QStringLiteral("chatList.row.chat-anna"));
    return row && row->isVisible() && find(QStringLiteral("chat.header.title"));
  }));
  // The reader has read the row once, as it does on its way through the list.
  const AtSpiClient::Node row = reader->find([&](const AtSpiClient::Node& node) {
    return reader->name(node).startsWith(QStringLiteral("Anna Keller"));
  });
  ASSERT_TRUE(row.valid());
  reader->settle();
  reader->clearEvents();

  messagestest::OtherClient anna(server(), QStringLiteral("user-anna"));
  ASSERT_FALSE(anna.send(QStringLiteral("chat-anna"), QStringLiteral("Lunch at noon?")).isEmpty());

  // The row's node says its name changed, and the new name carries the message.
  const auto renamed = reader->waitFor([&](const AtSpiClient::Event& e) {
    return e.kind == QStringLiteral("object:property-change:accessible-name") && e.source == row;
  });
  ASSERT_TRUE(renamed) << describe(reader->events()).toStdString();
  EXPECT_TRUE(renamed->sourceName.contains(QStringLiteral("Lunch at noon?"))) << renamed->sourceName.toStdString();
  // Read out although the focus is elsewhere and the chat is not open.
  const auto heard = reader->waitFor([](const AtSpiClient::Event& e) {
    return e.kind == QStringLiteral("object:state-changed:showing") && e.detail1 == 1 &&
           e.sourceRole == QStringLiteral("notification");
  });
  ASSERT_TRUE(heard) << describe(reader->events()).toStdString();
  // As the notification says it: the text itself, or only a count where previews are off.
  EXPECT_TRUE(heard->sourceName.startsWith(QStringLiteral("Anna Keller, "))) << heard->sourceName.toStdString();
}

TEST_F(ChatsAtSpiTest, TheTabOrderStaysTheSameThroughTheSession) {
  const auto openAnna = [&] {
    router().go(AppRoutes::chat(QStringLiteral("chat-anna")));
    return until([&] {
      for (QWidget* row : app->findChildren<QWidget*>()) {
        if (row->objectName().startsWith(QStringLiteral("chat.message.")) && row->isVisible()) return true;
      }
      return false;
    });
  };
  // One round of Tab from the message box, each stop by its kind of control.
  const auto round = [&] {
    reader->settle(std::chrono::milliseconds(600));
    for (int attempt = 0; attempt < 5 && focusKey() != QStringLiteral("chat.composer.field"); ++attempt) {
      if (QWidget* field = find(QStringLiteral("chat.composer.field"))) field->setFocus(Qt::TabFocusReason);
      reader->settle(std::chrono::milliseconds(500));
    }
    QStringList stops;
    for (int i = 0; i < 13; ++i) {
      const size_t mark = reader->events().size();
      press(Qt::Key_Tab);
      const QString heard = focusAfter(mark);
      const QString key = focusKey();
      const bool row = key.startsWith(QStringLiteral("chatList.row.")) || key.startsWith(QStringLiteral("chat.message."));
      stops.append((row ? key.section(u'.', 0, 1) : key) + u'=' + (row ? QString() : heard));
    }
    return stops;
  };
  ASSERT_TRUE(openAnna());
  const QStringList first = round();
  // A list is entered at its row: the "Chats" and "Messages" containers are no stops.
  EXPECT_TRUE(first.contains(QStringLiteral("chatList.row=")) && first.contains(QStringLiteral("chat.message=")))
      << first.join(" | ").toStdString();
  for (const QString& stop : first) {
    EXPECT_FALSE(stop.endsWith(QStringLiteral("=Chats")) || stop.endsWith(QStringLiteral("=Messages")))
        << first.join(" | ").toStdString();
  }

  // The header built again by a search, another chat and back: the same order.
  QWidget* search = find(QStringLiteral("chat.header.search"));
  search->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(until([&] { return focus() == search; }));
  press(Qt::Key_Return);
  ASSERT_TRUE(until([&] {
    QWidget* bar = find(QStringLiteral("chatSearch.bar"));
    return bar && bar->isVisible() && bar->isAncestorOf(focus());
  })) << focusKey().toStdString();
  const auto searching = [&] {
    for (QWidget* bar : app->findChildren<QWidget*>(QStringLiteral("chatSearch.bar"))) {
      if (bar->isVisible()) return true;
    }
    return false;
  };
  ASSERT_TRUE(find(QStringLiteral("chatSearch.close")));
  find(QStringLiteral("chatSearch.close"))->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Return);
  ASSERT_TRUE(until([&] { return !searching(); }));
  router().go(AppRoutes::chat(QStringLiteral("chat-design")));
  ASSERT_TRUE(until([&] { return find(QStringLiteral("chat.thread.chat-design")) != nullptr; }));
  ASSERT_TRUE(openAnna());
  EXPECT_EQ(round(), first);
}

}  // namespace
}  // namespace talvio
