/*
 * Works out what can be done with a message, gives each action its label, key and icon, and
 * carries out reactions, pins and forwards through the repository. The message id is the common
 * gate: a message without one counts as undelivered, is offered copy at most, and makes the
 * coroutines here report notFound without calling the repository. messageActions builds the menu
 * from the message, the rights and the pinned ids, while the coroutines act on the copy of the
 * message they receive and do not check rights themselves.
 */
#include "features/messages/application/message_actions.h"

#include "core/theme/talvio_icons.h"
#include "core/utils/overloaded.h"
#include "features/messages/domain/message_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/message_action_texts.h"

#include <algorithm>

namespace talvio {

QString toString(MessageAction action) {
  // Indexed by the enum's integer value, so the entries must stay in the order of MessageAction; a
  // new action needs an entry here and in the key and icon tables below.
  static const char* const names[] = {"reply", "forward", "copy", "edit", "pin", "unpin", "report", "delete"};
  return QStringLiteral("MessageAction.") + QLatin1String(names[int(action)]);
}

QString messageActionLabel(MessageAction action, const AppLocalizations& texts) {
  // There is no default case, so compilers that check switches over enums can point out an action
  // without a label. The empty return after the switch covers values outside the enum.
  switch (action) {
    case MessageAction::reply:
      return texts.messageActions().actionReply();
    case MessageAction::forward:
      return texts.messageActions().actionForward();
    case MessageAction::copy:
      return texts.messageActions().actionCopyText();
    case MessageAction::edit:
      return texts.messageActions().actionEdit();
    case MessageAction::pin:
      return texts.messageActions().actionPin();
    case MessageAction::unpin:
      return texts.messageActions().actionUnpin();
    case MessageAction::report:
      return texts.messageActions().actionReport();
    case MessageAction::delete_:
      return texts.messageActions().actionDelete();
  }
  return {};
}

QString messageActionKey(MessageAction action) {
  // Looked up by position like the names in toString, and must change together with them.
  static const char* const keys[] = {"reply", "forward", "copy", "edit", "pin", "unpin", "report", "delete"};
  return QStringLiteral("messageMenu.") + QLatin1String(keys[int(action)]);
}

QString messageActionIcon(MessageAction action) {
  // A misplaced entry would still compile and give an action the wrong icon, so keep the enum's
  // order here too.
  static const char* const icons[] = {tlIcon("arrow-back-up"), tlIcon("arrow-forward-up"), tlIcon("copy"), tlIcon("pencil"), tlIcon("pin"), tlIcon("pinned-off"), tlIcon("flag"), tlIcon("trash")};
  return QLatin1String(icons[int(action)]);
}

bool isDestructive(MessageAction action) {
  return action == MessageAction::report || action == MessageAction::delete_;
}

// Built once and returned by reference; the reference stays valid until the program ends. The
// heart carries U+FE0F, which asks for the emoji form. toggleReaction compares whole strings, so a
// heart without that code unit would count as another reaction.
const QList<QuickReactionInfo>& quickReactions() {
  static const QList<QuickReactionInfo> list{
      {QuickReaction::thumbsUp, QStringLiteral("thumbsUp"), QString::fromUtf8("\U0001F44D")},
      {QuickReaction::heart, QStringLiteral("heart"), QString::fromUtf8("\u2764\uFE0F")},
      {QuickReaction::laughing, QStringLiteral("laughing"), QString::fromUtf8("\U0001F602")},
      {QuickReaction::surprised, QStringLiteral("surprised"), QString::fromUtf8("\U0001F62E")},
      {QuickReaction::sad, QStringLiteral("sad"), QString::fromUtf8("\U0001F622")},
      {QuickReaction::thankYou, QStringLiteral("thankYou"), QString::fromUtf8("\U0001F64F")},
  };
  return list;
}

QString quickReactionLabel(QuickReaction reaction, const AppLocalizations& texts) {
  const MessageActionTexts& words = texts.messageActions();
  switch (reaction) {
    case QuickReaction::thumbsUp:
      return words.reactThumbsUp();
    case QuickReaction::heart:
      return words.reactHeart();
    case QuickReaction::laughing:
      return words.reactLaughing();
    case QuickReaction::surprised:
      return words.reactSurprised();
    case QuickReaction::sad:
      return words.reactSad();
    case QuickReaction::thankYou:
      return words.reactThankYou();
  }
  return {};
}

std::optional<QString> copyTextOf(const MessageContent& content) { return content.ownText(); }

// A reaction is sent by message id, so a message still without one cannot take it.
bool canReactTo(const Message& message) { return message.id.has_value() && !message.content.isEventLine(); }

// The actions come back in the order they are appended. A delivered, sendable text from someone
// else, not pinned, with canReport and mayPin but no right to delete, gives reply, forward, copy,
// pin, report.
QList<MessageAction> messageActions(const Message& message, bool canReport, const ChatMessageRights& rights,
                                    const std::optional<QString>& currentUserId, const QSet<QString>& pinnedIds,
                                    bool readOnly) {
  const bool delivered = message.id.has_value();
  // A missing or empty user id makes this false, so no message then counts as the user's own.
  const bool fromMe = currentUserId && !currentUserId->isEmpty() && *currentUserId == message.senderId;
  const bool eventLine = message.content.isEventLine();
  // The menu edits texts only.
  const bool editable = message.content.visit(Overloaded{
      [](const TextContent&) { return true; },
      [](const OneOf<ImageContent, VideoContent, AlbumContent, FileContent, VoiceContent, StickerContent,
                     LocationContent, CallLogContent, SystemContent> auto&) { return false; },
  });
  const std::optional<QString> copyText = copyTextOf(message.content);
  const bool pinnable = delivered && !eventLine && rights.mayPin;
  // The delivered test has to come first, as it protects the dereference of message.id.
  const bool pinned = delivered && pinnedIds.contains(*message.id);
  QList<MessageAction> actions;
  // readOnly holds back reply and edit; the other actions do not depend on it.
  if (delivered && !eventLine && !readOnly) actions.append(MessageAction::reply);
  if (delivered && message.content.isSendable()) actions.append(MessageAction::forward);
  // Copy needs no server id, so it is the one action open to an undelivered message.
  if (copyText && !copyText->isEmpty()) actions.append(MessageAction::copy);
  if (delivered && fromMe && !readOnly && editable) actions.append(MessageAction::edit);
  // pinnable is shared and pinned splits it, so a menu has pin or unpin but not both.
  if (pinnable && !pinned) actions.append(MessageAction::pin);
  if (pinnable && pinned) actions.append(MessageAction::unpin);
  // fromMe is also false when there is no user id, hence the separate test for currentUserId.
  if (canReport && delivered && currentUserId && !fromMe && !eventLine) actions.append(MessageAction::report);
  // Event lines are not excluded here, unlike for reply, pin and report.
  if (delivered && (fromMe || rights.mayDeleteAny)) actions.append(MessageAction::delete_);
  return actions;
}

QList<MessageReaction> reactionCounts(const Message& message) {
  QList<MessageReaction> counts;
  for (const MessageReaction& reaction : message.reactions) {
    if (reaction.count >= 1) counts.append(reaction);
  }
  // The stable sort keeps the message's own order among equal counts: a 1, b 3, c 1 becomes b, a,
  // c.
  std::stable_sort(counts.begin(), counts.end(),
                   [](const MessageReaction& a, const MessageReaction& b) { return a.count > b.count; });
  return counts;
}

// Returns the first reaction marked as the user's own, so a message is treated as having one at
// most.
std::optional<QString> myReaction(const Message& message) {
  for (const MessageReaction& reaction : message.reactions) {
    if (reaction.mine) return reaction.emoji;
  }
  return std::nullopt;
}

// The parameters are taken by value because the coroutine can outlive the caller's variables while
// it waits.
QCoro::Task<Result<void>> toggleReaction(std::shared_ptr<MessageRepository> repository, Message message,
                                         QString emoji) {
  if (!message.id) co_return Err{AppFailure::notFound()};
  const QString id = *message.id;
  // Decided from the message passed in, not from a fresh read. With no own reaction the comparison
  // is false and the emoji is set; a different own emoji also goes straight to react, without an
  // unreact first.
  if (myReaction(message) == emoji) {
    auto removing = repository->unreact(id, emoji);
    Result<void> result = co_await std::move(removing);
    co_return result;
  }
  auto setting = repository->react(id, emoji);
  Result<void> result = co_await std::move(setting);
  co_return result;
}

// Sends the wanted state without checking whether the message already has it.
QCoro::Task<Result<void>> setPinned(std::shared_ptr<MessageRepository> repository, Message message, bool pinned) {
  if (!message.id) co_return Err{AppFailure::notFound()};
  const QString id = *message.id;
  if (pinned) {
    auto pinning = repository->pin(id);
    Result<void> result = co_await std::move(pinning);
    co_return result;
  }
  auto unpinning = repository->unpin(id);
  Result<void> result = co_await std::move(unpinning);
  co_return result;
}

// Forwards chat by chat, so one failure neither stops the rest nor hides which chats got the
// message. If a succeeds and b and c fail, forwarded is {a}, failed is {b, c} and failure is the
// one from b.
QCoro::Task<ForwardOutcome> forwardToChats(std::shared_ptr<MessageRepository> repository, Message message,
                                           QStringList chatIds) {
  ForwardOutcome outcome;
  if (!message.id) {
    // Every requested chat is listed as failed, so the outcome still accounts for all of them.
    outcome.failed = chatIds;
    outcome.failure = AppFailure::notFound();
    co_return outcome;
  }
  const QString id = *message.id;
  for (const QString& chatId : std::as_const(chatIds)) {
    // One chat per call gives each its own result. The next call starts after this one has
    // finished, so both lists keep the order of chatIds.
    auto sending = repository->forward(QStringList{id}, QSet<QString>{chatId});
    const Result<void> result = co_await std::move(sending);
    if (const auto* err = result.err()) {
      outcome.failed.append(chatId);
      // Keeps the first failure; later ones add their chat to the list and nothing more.
      if (!outcome.failure) outcome.failure = err->failure;
    } else {
      outcome.forwarded.append(chatId);
    }
  }
  co_return outcome;
}

}  // namespace talvio
