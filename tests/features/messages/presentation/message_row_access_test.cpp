// What assistive technology reads of a thread row, through Qt's accessibility
// interfaces over the real row widgets: its one node with the full label for
// each kind of message, its actions, and the parts that keep nodes of their own.

#include "features/conversation/presentation/message_row.h"
#include "l10n/app_localizations.h"
#include "support/accessibility.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The clock reads "9:41" or "9:41 AM" as the system's locale asks.
const QString kMessageRowAccessTime = QStringLiteral("\\d{1,2}:\\d{2}( ?[AaPp]\\.?[Mm]\\.?)?");

// Builds a message from another client that has already arrived: status sent and the server id
// "m1" set beside the client id. The id matters, since the row offers no reaction actions once it
// is reset. The time is the current moment, so a spoken label can be matched only by a clock
// pattern and not by a fixed string.
Message accessMessage(MessageContent content, const QString& sender) {
  Message message;
  message.clientId = "c1";
  message.chatId = "chat-1";
  message.senderId = sender;
  message.sentAt = QDateTime::currentDateTimeUtc();
  message.status = MessageStatus::sent;
  message.id = QString("m1");
  message.content = std::move(content);
  return message;
}

class MessageRowAccessTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }

  // Builds a row, shows it at a fixed size and answers its accessibility interface. The test class
  // owns the widget, while Qt owns the interface, so callers must not delete it. A second call
  // replaces the widget and thereby ends the life of the interface that the first call returned.
  QAccessibleInterface* node(const MessageRowInputs& inputs) {
    row_.reset(buildMessageRow(inputs, AppLocalizations::english()));
    row_->resize(600, 200);
    row_->show();
    return QAccessible::queryAccessibleInterface(row_.get());
  }

  // The row's own actions (Qt adds "SetFocus" to every focusable node).
  static QStringList actionsOf(QAccessibleInterface* node) {
    // A node without an action interface counts as one with no actions, so the comparison below
    // fails readably instead of crashing.
    QStringList names = node->actionInterface() ? node->actionInterface()->actionNames() : QStringList();
    names.removeAll(QAccessibleActionInterface::setFocusAction());
    return names;
  }

  std::unique_ptr<QWidget> row_;
};

struct LabelCase {
  const char* what;
  // Runs on inputs that already hold the text "hello there" from "user-anna" and the current user
  // "me", so a case sets only what differs.
  std::function<void(MessageRowInputs&)> setUp;
  // A regular expression; TIME stands for the clock time.
  QString label;
};

TEST_F(MessageRowAccessTest, EachKindOfRowSpeaksWhoWhatWhenAndTheStatus) {
  const std::vector<LabelCase> cases = {
      {"incoming text in a group names the sender",
       [](MessageRowInputs& in) {
         in.isGroup = true;
         in.showSender = false;  // not the first of its group: the label still names the sender
         in.senderName = QString("Anna Berg");
       },
       "Anna Berg, hello there, TIME"},
      {"own text says You and the status",
       [](MessageRowInputs& in) {
         // The sender equals the current user id, which makes the label say "You" and end with the
         // status. The incoming case above has a status too, but its label must stop at the time.
         in.message.senderId = "me";
         in.message.status = MessageStatus::read;
       },
       "You, hello there, TIME, Read"},
      {"sending", [](MessageRowInputs& in) { in.message = in.message.withStatus(MessageStatus::sending); in.message.senderId = "me"; },
       "You, hello there, TIME, Sending"},
      {"failed", [](MessageRowInputs& in) { in.message = in.message.withStatus(MessageStatus::failed); in.message.senderId = "me"; },
       "You, hello there, TIME, Not sent"},
      {"forwarded, replying, edited, with reactions",
       [](MessageRowInputs& in) {
         in.senderName = QString("Anna Berg");
         in.message.forwardedFrom = PersonRef{"user-carl", "Carl Dahl"};
         // The quoted author's id is the current user's, so the label says "replying to You" and
         // not "Demo User".
         in.message.replyTo = QuotedMessage{"m0", PersonRef{"me", "Demo User"}, TextContent{"lunch?"}};
         in.message.editedAt = QDateTime::currentDateTimeUtc();
         // Given with the single 👍 first, but the expected label speaks ❤️ 3 before 👍 1, so the
         // row must not simply keep the input order.
         in.message.reactions = {MessageReaction{"👍", 1, false}, MessageReaction{"❤️", 3, true}};
       },
       "Anna Berg, Forwarded from Carl Dahl, replying to You: lunch\\?, hello there, Edited, "
       "Reactions: ❤️ 3, 👍 1, TIME"},
      {"a photo says its kind and caption",
       [](MessageRowInputs& in) {
         in.senderName = QString("Anna Berg");
         in.message.content = ImageContent{Attachment{}, QString("the view")};
       },
       "Anna Berg, Photo · the view, TIME"},
      {"a missed call is a line of its own",
       [](MessageRowInputs& in) { in.message.content = CallLogContent{CallMedia::voice, CallResult::missed, std::nullopt}; },
       "Missed voice call, TIME"},
      {"an outgoing call",
       [](MessageRowInputs& in) {
         // The same call content as in the case above. The sender alone turns the missed call into
         // an outgoing one, and the pattern leaves the words before "outgoing" open.
         in.message.senderId = "me";
         in.message.content = CallLogContent{CallMedia::voice, CallResult::missed, std::nullopt};
       },
       ".+, outgoing, TIME"},
      {"a system line speaks its sentence",
       [](MessageRowInputs& in) { in.message.content = SystemContent{MemberLeftEvent{PersonRef{"user-carl", "Carl Dahl"}}}; },
       "Carl Dahl left the group"},
  };
  for (const LabelCase& c : cases) {
    MessageRowInputs in;
    in.message = accessMessage(TextContent{"hello there"}, "user-anna");
    in.currentUserId = QString("me");
    // Must come after the defaults, or they would overwrite what the case has set.
    c.setUp(in);
    QAccessibleInterface* row = node(in);
    ASSERT_NE(row, nullptr) << c.what;
    EXPECT_EQ(row->role(), QAccessible::ListItem) << c.what;
    // The label is copied because replace() changes its string in place. The anchors make the
    // pattern cover the whole name: "You, hello there, TIME, Read" matches "You, hello there,
    // 9:41, Read", but not the same text with another part added. Question marks in a label
    // therefore need escaping, as in "lunch\\?".
    const QString pattern = QStringLiteral("^") + QString(c.label).replace("TIME", kMessageRowAccessTime) + "$";
    EXPECT_TRUE(QRegularExpression(pattern).match(row->text(QAccessible::Name)).hasMatch())
        << c.what << ": " << row->text(QAccessible::Name).toStdString();
    EXPECT_TRUE(row->state().focusable) << c.what;
  }
}

TEST_F(MessageRowAccessTest, ActionsAreTheMenusTheMentionsAndTheReactionsInThatOrder) {
  QList<MessageAction> acted;
  QStringList reacted;
  QStringList opened;
  int reactors = 0;
  int menus = 0;
  MessageRowInputs in;
  // Carl is named twice in the text, yet the expected list holds one action for him.
  in.message = accessMessage(TextContent{"ask @Carl Dahl and @Anna Berg, then @Carl Dahl"}, "user-anna");
  in.message.mentions = {"user-carl", "user-anna", "user-gone"};
  // The last value marks the user's own reaction: true gives "Remove your reaction 👍", false gives
  // "React with 🎉".
  in.message.reactions = {MessageReaction{"👍", 2, true}, MessageReaction{"🎉", 1, false}};
  in.currentUserId = QString("me");
  // An unknown person has no name: no action for them.
  in.mentionNames = {{"user-carl", "Carl Dahl"}, {"user-anna", "Anna Berg"}};
  in.actions = {MessageAction::reply, MessageAction::copy};
  in.onAction = [&acted](MessageAction a) { acted.append(a); };
  in.onMention = [&opened](const QString& id) { opened.append(id); };
  in.onReact = [&reacted](const QString& emoji) { reacted.append(emoji); };
  in.onReactors = [&reactors] { ++reactors; };
  in.onMenu = [&menus](const QPoint&) { ++menus; };
  QAccessibleInterface* row = node(in);
  ASSERT_NE(row, nullptr);
  const QStringList names = actionsOf(row);
  EXPECT_EQ(names, (QStringList{QAccessibleActionInterface::showMenuAction(), "Reply", "Copy text",
                                "Open Carl Dahl's profile", "Open Anna Berg's profile", "Remove your reaction 👍",
                                "React with 🎉", "See who reacted"}));
  // Runs each action once in the listed order, so the recorded lists prove both that a name
  // reaches the right callback and that it carries the right person or emoji.
  for (const QString& name : names) row->actionInterface()->doAction(name);
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(acted, (QList<MessageAction>{MessageAction::reply, MessageAction::copy}));
  EXPECT_EQ(opened, (QStringList{"user-carl", "user-anna"}));
  EXPECT_EQ(reacted, (QStringList{"👍", "🎉"}));
  EXPECT_EQ(reactors, 1);

  // Not delivered yet: nothing to react to; no menu actions: no menu.
  in.message.id.reset();
  // The reaction callbacks stay set, so it is the missing id that removes the reaction actions and
  // "See who reacted".
  in.actions.clear();
  in.onMenu = nullptr;
  EXPECT_EQ(actionsOf(node(in)), (QStringList{"Open Carl Dahl's profile", "Open Anna Berg's profile"}));
}

TEST_F(MessageRowAccessTest, TheDayTheChipsAndTheNotSentLineKeepNodesOfTheirOwn) {
  int retried = 0;
  MessageRowInputs in;
  in.message = accessMessage(TextContent{"lost"}, "me");
  in.message.status = MessageStatus::failed;
  in.message.reactions = {MessageReaction{"👍", 1, false}};
  in.currentUserId = QString("me");
  in.dayLabel = QString("Today");
  in.onRetry = [&retried] { ++retried; };
  in.onDiscard = [] {};
  in.onReact = [](const QString&) {};
  QAccessibleInterface* row = node(in);
  ASSERT_NE(row, nullptr);
  QStringList seen;
  QAccessibleInterface* retry = nullptr;
  // A std::function, because the lambda has to call itself. A failed ASSERT inside it leaves just
  // the current level; the callers' loops go on.
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* at) {
    for (int i = 0; i < at->childCount(); ++i) {
      QAccessibleInterface* child = at->child(i);
      ASSERT_NE(child, nullptr);
      // Assistive technology walks both ways, so the parent must find a child at the same index it
      // handed it out from.
      EXPECT_EQ(at->indexOfChild(child), i);
      const QString name = child->text(QAccessible::Name);
      if (!name.isEmpty()) seen.append(name);
      if (name == "Try again") retry = child;
      walk(child);
    }
  };
  // Starts with the row's children and does not record the row's own name. The check for "lost"
  // below thus concerns the inner nodes alone.
  walk(row);
  // A superset in any order, since the reaction chip and other nodes may add names of their own.
  EXPECT_THAT(seen, ::testing::IsSupersetOf({QString("Today"), QString("Not sent."), QString("Try again"),
                                             QString("Delete")}));
  // The bubble's own text is spoken by the row, never twice.
  EXPECT_FALSE(seen.contains("lost"));
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->role(), QAccessible::Button);
  EXPECT_TRUE(retry->state().focusable);
  // Presses through the accessibility interface and not with a mouse event, which proves that the
  // node itself is wired to the retry callback.
  retry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(retried, 1);
}

}  // namespace
}  // namespace talvio
