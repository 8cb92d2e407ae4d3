#pragma once

#include "core/domain/app_failure.h"
#include "core/domain/result.h"
#include "features/messages/domain/chat_message_rights.h"
#include "features/messages/domain/message.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace talvio {

class AppLocalizations;
class MessageRepository;

// What a message's menu offers, in the menu's order.
enum class MessageAction { reply, forward, copy, edit, pin, unpin, report, delete_ };

// "MessageAction.reply", "MessageAction.delete".
QString toString(MessageAction action);
// "Reply", "Copy text", ...
QString messageActionLabel(MessageAction action, const AppLocalizations& texts);
// "messageMenu.reply", ...
QString messageActionKey(MessageAction action);
// The icon of the kit's set for the action.
QString messageActionIcon(MessageAction action);
bool isDestructive(MessageAction action);

struct MessageMenuAction {
  MessageAction action;
  bool operator==(const MessageMenuAction&) const = default;
};
struct MessageMenuReaction {
  QString emoji;
  bool operator==(const MessageMenuReaction&) const = default;
};
// What a menu closed with; a menu closed without a choice gives none.
using MessageMenuChoice = std::variant<MessageMenuAction, MessageMenuReaction>;

enum class QuickReaction { thumbsUp, heart, laughing, surprised, sad, thankYou };

struct QuickReactionInfo {
  QuickReaction value;
  QString name;
  QString emoji;
};
// The six quick reactions in the bar's order.
const QList<QuickReactionInfo>& quickReactions();
// What a quick reaction's button says to assistive technology.
QString quickReactionLabel(QuickReaction reaction, const AppLocalizations& texts);

// The text "Copy text" copies: a text, or the caption of a photo, video, file or album.
std::optional<QString> copyTextOf(const MessageContent& content);

// Edit only one's own delivered messages, and delete them or, where the
// chat lets one, anyone's: the backend refuses the rest.
QList<MessageAction> messageActions(const Message& message, bool canReport, const ChatMessageRights& rights,
                                    const std::optional<QString>& currentUserId, const QSet<QString>& pinnedIds,
                                    bool readOnly);
bool canReactTo(const Message& message);

// The reactions with a count, highest first; equal counts keep the message's order.
QList<MessageReaction> reactionCounts(const Message& message);
// The emoji of the user's own reaction.
std::optional<QString> myReaction(const Message& message);
// Sets the emoji, or removes it when it is already the user's reaction.
QCoro::Task<Result<void>> toggleReaction(std::shared_ptr<MessageRepository> repository, Message message,
                                         QString emoji);

QCoro::Task<Result<void>> setPinned(std::shared_ptr<MessageRepository> repository, Message message, bool pinned);

// How forwarding one message to several chats went, chat by chat.
struct ForwardOutcome {
  QStringList forwarded;
  QStringList failed;
  // The failure of the first chat that failed.
  std::optional<AppFailure> failure;

  bool complete() const { return failed.isEmpty(); }
};

// Forwards to each chat on its own, so one refused chat neither hides nor
// undoes the others.
QCoro::Task<ForwardOutcome> forwardToChats(std::shared_ptr<MessageRepository> repository, Message message,
                                           QStringList chatIds);

}  // namespace talvio
