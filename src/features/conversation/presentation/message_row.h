#pragma once

#include "core/widgets/tl_text_range.h"
#include "features/messages/application/mentions.h"
#include "features/messages/application/message_actions.h"
#include "features/messages/domain/message.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvio {

class AppLocalizations;
class ProviderContainer;
struct LinkTarget;

// A named action of a row for assistive technology ("Reply", "React with 👍").
struct MessageRowAction {
  QString label;
  std::function<void()> run;
  // A label that follows state (play or pause); it wins over `label`.
  std::function<QString()> currentLabel{};
  // What Enter on the row does: the content's first action (view, play, save).
  bool primary = false;
  QString labelNow() const { return currentLabel ? currentLabel() : label; }
};

// What the thread knows about one message row when it builds it.
struct MessageRowInputs {
  Message message;
  std::optional<QString> currentUserId;
  bool isGroup = false;
  // The row starts a group of one sender's messages: it shows the sender.
  bool showSender = true;
  // The sender's name when known (incoming messages in groups).
  std::optional<QString> senderName;
  // The day pill above the row, when it starts a local day.
  std::optional<QString> dayLabel;
  // Space above the row: 0, 8 or 16.
  int gap = 16;
  bool unreadDividerAbove = false;
  // How strongly the row is tinted as the target of a jump (0 to 1), asked
  // at each paint: the tint fades in and out while the row stays as built.
  std::function<double()> highlightLevel;
  bool twoPane = false;
  // Mentioned people's names, for drawing and tapping mentions.
  MentionNames mentionNames;
  // A direct chat's peer, whom a call back from a call-log row calls.
  std::optional<QString> peerId;

  // The menu at a point: a secondary click, or the menu key and Shift+F10 at the row.
  std::function<void(const QPoint& globalPosition)> onMenu;
  // A long press: the full menu.
  std::function<void()> onMenuAnchored;
  // The message's actions, offered to assistive technology as the row's actions.
  QList<MessageAction> actions;
  std::function<void(MessageAction)> onAction;
  // Search marks in the message's searchable text; the focused hit is outlined.
  QList<TlTextRange> searchRanges;
  bool searchFocused = false;
  // A reaction chip toggles the user's reaction; a long press on one shows who reacted.
  std::function<void(const QString& emoji)> onReact;
  std::function<void()> onReactors;
  std::function<void()> onRetry;
  std::function<void()> onDiscard;
  std::function<void(const QString& userId)> onMention;
  // A tapped link: only safe targets arrive here.
  std::function<void(const LinkTarget& link)> onLink;
  // A refused link (a scheme that is not opened).
  std::function<void()> onRefusedLink;
  // Call back from a missed call entry; the hook of the calls feature.
  std::function<void(const QString& peerId, bool video)> onCallBack;
  // Draws sticker images and media and opens their packs and viewers; without
  // it a sticker shows as a label and media as their kind and size.
  ProviderContainer* container = nullptr;
  // Taps, links and content actions are live (not in a preview).
  bool interactive = true;
  // What the content itself offers assistive technology (open a photo, play a
  // voice message); they follow the menu's actions and the mentions.
  QList<MessageRowAction> contentActions;
};

// A message is outgoing when the signed-in user sent it.
bool isOutgoing(const Message& message, const std::optional<QString>& currentUserId);

// The content of a bubble by the message's kind, for the thread and the pinned
// list. Without a container a sticker shows as its label.
QWidget* messageBody(const MessageRowInputs& inputs, const AppLocalizations& texts, bool outgoing);

// The spoken label of a row: who ("You" or the sender), forwarded, the quoted
// reply, the content, "Edited", the reactions, the time and, for one's own
// messages, the status; a call or an event line speaks its own sentence.
QString messageSemanticLabel(const MessageRowInputs& inputs, const AppLocalizations& texts);
// "Sending", "Sent", "Read", "Not sent".
QString messageStatusWord(MessageStatus status, const AppLocalizations& texts);
// The row's actions for assistive technology: the menu's, one per mentioned
// person, the content's, then the reactions' when the message is delivered.
// With a context widget (the row), a photo, video, file or location adds its
// viewer, saving or maps.
QList<MessageRowAction> messageRowActions(const MessageRowInputs& inputs, const AppLocalizations& texts,
                                          QWidget* context = nullptr);
// Marks a widget inside a bubble's body (an album's cell, a link) as a node of
// its own under the row; everything else in the bubble is spoken by the row.
void markAccessiblePart(QWidget* widget);

// The widget of one thread row: day pill, unread divider, then the bubble
// (or the centred line of an event) and a "not sent" line when it failed.
// Keyed "chat.message.<clientId>"; one focus stop and one node labelled by
// messageSemanticLabel, with messageRowActions.
QWidget* buildMessageRow(const MessageRowInputs& inputs, const AppLocalizations& texts);

}  // namespace talvio
