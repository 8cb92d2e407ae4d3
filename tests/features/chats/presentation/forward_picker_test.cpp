/*
 * Drives the forward picker through a real chat screen against the test server, from a message's
 * Forward action to the note shown after sending. Two chats are ticked, a search narrows the rows,
 * and one of the two sends is refused while the other goes through. The note is then checked for
 * the failed chat, and a second client reads the other chat to see the copy on the server. Each
 * click waits for the state it depends on, because loading and selection settle through the event
 * loop.
 */
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "features/chats/presentation/forward/forward_picker.h"
#include "features/conversation/presentation/chat_screen.h"
#include "features/messages/application/chat_thread.h"
#include "features/messages/other_client.h"
#include "features/messages/presentation/chat_screen_fixture.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <QTest>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using messagestest::OtherClient;

const QString kAnnaChat = QStringLiteral("chat-anna");

// The picker opened from a message's Forward in a real chat screen.
class ForwardPickerTest : public messagestest::ChatScreenFixture {};

TEST_F(ForwardPickerTest, ForwardingNamesTheChatThatFailedAndReachesTheOthers) {
  openScreen(kAnnaChat, 600, true);
  // newestFrom reads the loaded thread, so the messages must be there before it is called.
  ASSERT_TRUE(until([&] { return thread(kAnnaChat).loaded() && !thread(kAnnaChat).messages().isEmpty(); }));
  const Message annas = newestFrom(kAnnaChat, QStringLiteral("user-anna"));
  screen_->onAction(annas, MessageAction::forward);
  ASSERT_TRUE(until([&] { return find<ForwardPicker>(QStringLiteral("forward.screen")) != nullptr; }));
  auto* picker = find<ForwardPicker>(QStringLiteral("forward.screen"));
  ASSERT_TRUE(until([&] { return picker->shownChatIds().contains(QStringLiteral("chat-design")); }));
  // With nothing ticked yet there is no target, so the forward button must be inert.
  EXPECT_FALSE(picker->forwardButton()->interactive());
  click(QStringLiteral("forward.row.chat-bruno"));
  ASSERT_TRUE(until([&] { return picker->selected().size() == 1; }));
  click(QStringLiteral("forward.row.chat-design"));
  ASSERT_TRUE(until([&] { return picker->selected().size() == 2; }));
  // The search hides a ticked chat without unticking it.
  picker->setQuery(QStringLiteral("DESIGN"));
  // The upper-case query still finds the chat, so matching ignores case. One row is left in sight
  // while the count stays at 2.
  EXPECT_EQ(picker->shownChatIds(), QStringList({"chat-design"}));
  EXPECT_EQ(find<TlText>(QStringLiteral("forward.count"))->text(), "2 chats selected");

  // The first forward (to Bruno's chat) is refused by the server.
  const QString path = QStringLiteral("/api/v1/mobile/chats/chat-anna/messages/") + *annas.id + "/forward";
  // The path names the source chat and message, not the target. The scripted 403 is used up by one
  // request, which lets the next forward reach the server's normal handling.
  server().script(ScriptedAnswer{QStringLiteral("POST"), path, 403,
                                 nlohmann::json{{"statusCode", 403}, {"code", "FORBIDDEN"}, {"message", "no"}}});
  click(QStringLiteral("forward.send"));
  ASSERT_TRUE(until([&] { return note().startsWith("Forwarded to 1 chat."); })) << note().toStdString();
  EXPECT_TRUE(note().contains("Bruno")) << note().toStdString();
  OtherClient eva(server(), QStringLiteral("user-eva"));
  const auto design = eva.call("GET", "/api/v1/mobile/chats/chat-design/messages");
  ASSERT_TRUE(design.body.is_array());
  EXPECT_EQ(design.body[0]["forwarded"], true);
}

}  // namespace TALVIO_FILE_LOCAL
}  // namespace talvio
