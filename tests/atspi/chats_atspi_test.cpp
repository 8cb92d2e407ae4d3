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

}  // namespace
}  // namespace talvio
