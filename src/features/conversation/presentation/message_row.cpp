/*
 * Builds one row of a conversation thread as a widget tree: a day pill and an unread line where
 * wanted, then a call entry, a system line or a bubble with its reactions and not-sent line.
 * buildMessageRow works out the spoken label and the actions first and then stacks the visible
 * parts inside a MessageRowNode, which takes the focus for the message. The lambdas made here copy
 * their callbacks out of MessageRowInputs, so they don't depend on that struct living on. Whether
 * a message is outgoing is decided in one place, isOutgoing, and steers ticks, names and call
 * wording.
 */
#include "features/conversation/presentation/message_row.h"
#include "features/voice/presentation/voice_message_body.h"

#include "core/theme/talvio_icons.h"
#include "core/utils/date_labels.h"
#include "core/utils/file_names.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_bubble_attachment.h"
#include "core/widgets/tl_bubble_quote.h"
#include "core/widgets/tl_bubble_text.h"
#include "core/widgets/tl_call_entry.h"
#include "core/widgets/tl_day_pill.h"
#include "core/widgets/tl_message_bubble.h"
#include "core/widgets/tl_message_bubble_row.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_thread_line.h"
#include "features/messages/application/link_target.h"
#include "features/messages/domain/attachment.h"
#include "features/media/presentation/album_message_body.h"
#include "features/media/presentation/bubble_link.h"
#include "features/media/presentation/media_message_body.h"
#include "features/messages/presentation/reactions/reaction_chips.h"
#include "features/conversation/presentation/reply_thumbnail.h"
#include "features/messages/presentation/swipe_to_reply.h"
#include "features/stickers/presentation/sticker_message_image.h"
#include "core/widgets/kit_widget.h"
#include "core/theme/theme_scope.h"
#include "core/theme/talvio_typography.h"
#include "core/utils/overloaded.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_texts.h"
#include "l10n/kit_texts.h"
#include "l10n/conversation_texts.h"
#include "l10n/message_action_texts.h"
#include "shared/l10n/message_labels.h"

#include <QAccessibleActionInterface>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>

namespace talvio {

namespace {

// Width limit in pixels for the two-pane layout. bubbleOf gives it to the bubble's row and
// messageBody to the media body, so both stop at the same width.
constexpr int kTwoPaneBubbleCap = 520;
// Dynamic property that markAccessiblePart sets and buildMessageRow looks for among a bubble's
// descendants. A nested widget can thus become a part of the row without the row knowing its type.
constexpr const char* kMessageRowPart = "talvio.messageRowPart";

// Derived from the system's short time format, where an AM/PM field means a 12-hour clock: "h:mm
// AP" gives false, "HH:mm" gives true. The search ignores case because Qt also writes the field as
// "ap".
bool uses24HourClock() {
  const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  return !format.contains(QLatin1String("AP"), Qt::CaseInsensitive);
}

// The app's own locale sets the language of the time, the system's locale the choice between 12
// and 24 hours.
QString timeLabel(const Message& message, const AppLocalizations& texts) {
  return formatClockTime(message.sentAt, texts.localeName(), uses24HourClock());
}

// Incoming messages have no tick. A failed one has none either, as the not-sent line under the
// bubble tells its state.
std::optional<TlMessageTick> tickOf(const Message& message, bool outgoing) {
  if (!outgoing) return std::nullopt;
  switch (message.status) {
    case MessageStatus::sending:
      return TlMessageTick::sending;
    case MessageStatus::sent:
      return TlMessageTick::sent;
    case MessageStatus::read:
      return TlMessageTick::read;
    case MessageStatus::failed:
      return std::nullopt;
  }
  // For a value the switch doesn't name. Without a default case a compiler can warn here when a
  // new status is added.
  return std::nullopt;
}

// The text with its mentions and links; links never overlap a mention.
QWidget* textBody(const MessageRowInputs& in, const QString& text, bool outgoing, int searchOffset = 0) {
  std::vector<TlTextMention> marks;
  // Ranges the mentions occupy, as start and one past the end, kept for the overlap test against
  // links.
  QList<std::pair<qsizetype, qsizetype>> taken;
  // Both are needed: the message has to carry mentions, and the caller has to know names, since
  // findMentions searches the text for those names.
  if (!in.message.mentions.empty() && !in.mentionNames.isEmpty()) {
    for (const MentionRange& range : findMentions(text, in.mentionNames)) {
      TlTextMention mark;
      mark.start = int(range.start);
      mark.end = int(range.end);
      mark.isMe = in.currentUserId && *in.currentUserId == range.userId;
      // Without a callback the mention is still marked, only with nothing to tap.
      if (in.onMention) mark.onTap = [onMention = in.onMention, id = range.userId] { onMention(id); };
      marks.push_back(mark);
      taken.append({range.start, range.end});
    }
  }
  for (const auto& [start, end] : findLinks(text)) {
    const bool overlaps = std::any_of(taken.begin(), taken.end(), [start = start, end = end](const auto& t) {
      // Ranges that merely touch don't overlap. With a mention at 0 to 5, a link at 5 to 20 fails
      // on 5 < 5 and stays; a link at 3 to 20 passes both tests and is dropped.
      return start < t.second && t.first < end;
    });
    if (overlaps) continue;
    TlTextMention link;
    link.start = int(start);
    link.end = int(end);
    const QString raw = text.mid(start, end - start);
    // The link is checked at the tap, not while drawing. Only the target that safeLinkTarget
    // returns reaches onLink, not the raw text; a refusal goes to onRefused. Both callbacks may be
    // empty.
    link.onTap = [raw, onLink = in.onLink, onRefused = in.onRefusedLink] {
      if (const auto target = safeLinkTarget(raw)) {
        if (onLink) onLink(*target);
      } else if (onRefused) {
        onRefused();
      }
    };
    marks.push_back(link);
  }
  // Mentions were appended first and links after them, so the two runs are brought into text order
  // here.
  std::sort(marks.begin(), marks.end(),
            [](const TlTextMention& a, const TlTextMention& b) { return a.start < b.start; });
  // Search marks arrive as ranges of the searchable text; this text starts at searchOffset in it.
  std::vector<TlTextRange> found;
  for (const TlTextRange& range : in.searchRanges) {
    // Shifts the range into this text. For the caption of a file named "a.pdf" the offset is 6, so
    // a match at 8 to 12 becomes 2 to 6. A match wholly before or after this text is skipped, and
    // one that crosses an edge is cut to it.
    const int start = range.start - searchOffset;
    const int end = range.end - searchOffset;
    if (end <= 0 || start >= text.size()) continue;
    found.push_back(TlTextRange{qMax(0, start), qMin(int(text.size()), end)});
  }
  // Server text is drawn as plain text: the bubble text never reads markup.
  return new TlBubbleText(text, std::move(marks), outgoing, std::move(found));
}

QWidget* attachmentBody(const QString& icon, const QString& title, std::optional<QString> detail) {
  return new TlBubbleAttachment(icon, title, std::move(detail));
}

// A sticker stands on its own, without the bubble's background.
bool drawsWithoutBubble(const MessageContent& content) {
  // The content types are spelled out instead of caught by a general overload, so a new type
  // matches neither line and has to be sorted into one of them.
  return content.visit(Overloaded{
      [](const StickerContent&) { return true; },
      [](const OneOf<TextContent, ImageContent, VideoContent, AlbumContent, FileContent, VoiceContent, LocationContent,
                     CallLogContent, SystemContent> auto&) { return false; },
  });
}

// Opens the message menu from the mouse: a secondary click at the pointer, a
// long press as the full menu. The keyboard and assistive technology reach the
// menu and the actions through the row (MessageRowNode).
class BubbleHost final : public QWidget {
 public:
  static constexpr int longPressMs = 500;

  BubbleHost(QWidget* child, const MessageRowInputs& in) : onMenu_(in.onMenu), onMenuAnchored_(in.onMenuAnchored) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the child a child widget of this host, which then deletes it.
    layout->addWidget(child);
    hold_.setSingleShot(true);
    hold_.setInterval(longPressMs);
    QObject::connect(&hold_, &QTimer::timeout, this, [this] {
      if (onMenuAnchored_) onMenuAnchored_();
    });
  }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (!onMenu_) return;
    // A secondary click during a left press must not be followed by the long-press menu.
    hold_.stop();
    onMenu_(event->globalPos());
    event->accept();
  }
  void mousePressEvent(QMouseEvent* event) override {
    // The hold runs only for the left button and only when there is a full menu to open. Release,
    // a secondary click and cancelHold() each stop it before the timer fires.
    if (event->button() == Qt::LeftButton && onMenuAnchored_) hold_.start();
    QWidget::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    hold_.stop();
    QWidget::mouseReleaseEvent(event);
  }

 public:
  // bubbleOf calls this when a pull to reply starts; otherwise a slow drag of more than
  // longPressMs would open the menu in the middle of the swipe.
  void cancelHold() { hold_.stop(); }

 private:
  std::function<void(const QPoint&)> onMenu_;
  std::function<void()> onMenuAnchored_;
  QTimer hold_;
};

// One thread row as one focus stop and one node for assistive technology: its
// label says who wrote what and when, its actions are the menu's and the
// content's. The day pill, the reaction chips and the not-sent line keep
// nodes of their own inside it. Up and Down move between rows (the list does
// that); the menu key and Shift+F10 open the message menu at the row.
class MessageRowNode final : public KitWidget {
 public:
  MessageRowNode(const MessageRowInputs& in, QString label)
      : label_(std::move(label)), onMenu_(in.onMenu), menuTop_(in.gap), highlightLevel_(in.highlightLevel) {
    // Built on the client id because message.id is optional, so a message without an id gets a key
    // too.
    setKey(QStringLiteral("chat.message.") + in.message.clientId);
    setFocusPolicy(Qt::StrongFocus);
    new FocusRing(this, {10, true, 2, true});  // the row owns it
  }

  // Replaces the whole list. Its order counts: Enter runs the first action marked primary, and a
  // lookup by name takes the first match.
  void setActions(QList<MessageRowAction> actions) { actions_ = std::move(actions); }
  // The tint of a jump starts at this part (the bubble or the line).
  void setTintFrom(QWidget* part) { tintFrom_ = part; }

  // Where the keyboard opens the menu: at the row, under its top edge.
  QPoint menuAnchor() const { return mapToGlobal(QPoint(24, menuTop_ + 16)); }

  QAccessible::Role accessibleRole() const override { return QAccessible::ListItem; }
  QString accessibleLabel() const override { return label_; }
  // Labels are asked for anew on each call, so an action whose label changes, such as play and
  // pause, is listed under its present one. The menu action is listed only when there is a menu
  // callback.
  QStringList accessibleCustomActions() const override {
    QStringList names;
    if (onMenu_) names.append(QAccessibleActionInterface::showMenuAction());
    for (const MessageRowAction& action : actions_) names.append(action.labelNow());
    return names;
  }
  bool runAccessibleCustomAction(const QString& name) override {
    if (name == QAccessibleActionInterface::showMenuAction() && onMenu_) {
      onMenu_(menuAnchor());
      return true;
    }
    for (const MessageRowAction& action : actions_) {
      if (action.labelNow() == name && action.run) {
        action.run();
        return true;
      }
    }
    // Also reached when a label has changed since assistive technology read the list: the old name
    // matches nothing, and nothing is run.
    return false;
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Shift has to be the only modifier for F10, while the menu key counts with whatever modifiers
    // are held.
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey && onMenu_) {
      onMenu_(menuAnchor());
      event->accept();
      return;
    }
    // Enter (or Space) does what a click on the content does: view, play.
    const bool activate = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                          event->key() == Qt::Key_Space;
    if (activate && event->modifiers() == Qt::NoModifier) {
      for (const MessageRowAction& action : actions_) {
        if (action.primary && action.run) {
          // The copy keeps the callable alive if running it replaces actions_, which would destroy
          // the original in the middle of its own call.
          const auto run = action.run;
          run();
          event->accept();
          return;
        }
      }
    }
    // What isn't handled above goes to the base class, Enter on a row without a primary action
    // included.
    KitWidget::keyPressEvent(event);
  }
  // The menu key may arrive as a context menu event too: the same menu, at the row.
  void contextMenuEvent(QContextMenuEvent* event) override {
    // Only the keyboard's event is answered here; a secondary click on the bubble is handled by
    // BubbleHost and opens the menu at the pointer instead.
    if (event->reason() == QContextMenuEvent::Keyboard && onMenu_) {
      onMenu_(menuAnchor());
      event->accept();
      return;
    }
    KitWidget::contextMenuEvent(event);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The target of a jump: a rounded brand tint behind the message.
    const double level = highlightLevel_ ? std::clamp(highlightLevel_(), 0.0, 1.0) : 0.0;
    // The level is read at paint time, so a fading tint needs nothing but repaints of the row.
    // Without a callback the level counts as 0 and the row paints nothing of its own.
    if (level <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Around the message itself, not the day or the unread line above it.
    const double top = tintFrom_ ? std::max(0, tintFrom_->geometry().top() - 4) : menuTop_ / 2.0;
    QPainterPath tint;
    // Spans the full width from top to the lower edge of the row, so the reactions and the
    // not-sent line lie within the tint. A part placed at y = 40 gives a top of 36; one at y = 2
    // gives 0, not -2.
    tint.addRoundedRect(QRectF(rect()).adjusted(0, top, 0, 0), 10, 10);
    painter.fillPath(tint, withAlphaFactor(colors().brand100, level));
  }

 private:
  QString label_;
  QList<MessageRowAction> actions_;
  std::function<void(const QPoint&)> onMenu_;
  // The row's upper margin, equal to in.gap. The keyboard's menu opens 16 px below it: with a gap
  // of 8 that is the point (24, 24) of the row.
  int menuTop_ = 0;
  std::function<double()> highlightLevel_;
  // Points to a widget in the row's own column. It is null until buildMessageRow has added that
  // widget, and the tint then starts at half of menuTop_.
  QWidget* tintFrom_ = nullptr;
};

// Fills one config and wraps the result from the inside out: the bubble, its row with the width
// limit, BubbleHost for the mouse menu and, in narrow windows, SwipeToReply. The outermost widget
// is returned without a parent, for the caller to put into a layout.
QWidget* bubbleOf(const MessageRowInputs& in, const AppLocalizations& texts) {
  const ConversationTexts& words = texts.conversation();
  const Message& message = in.message;
  const bool outgoing = isOutgoing(message, in.currentUserId);
  TlMessageBubbleConfig config;
  config.outgoing = outgoing;
  config.child = messageBody(in, texts, outgoing);
  config.time = timeLabel(message, texts);
  config.tick = tickOf(message, outgoing);
  // A name is shown only in groups, only on incoming messages and only where the caller asks for
  // it through showSender; it may still be absent.
  if (!outgoing && in.isGroup && in.showSender && in.senderName) config.senderName = in.senderName;
  if (message.forwardedFrom) {
    config.forwardedFrom = texts.messageForwardedFrom(displayPersonName(message.forwardedFrom->name, texts));
  }
  if (message.replyTo) {
    // The quoted author is compared with the current user by id, whoever sent the reply, so a
    // quote of one's own message reads as "you" on incoming replies too.
    const QString author = in.currentUserId && message.replyTo->sender.id == *in.currentUserId
                               ? words.you()
                               : displayPersonName(message.replyTo->sender.name, texts);
    // The outgoing look of the quote fits only on an outgoing bubble. A reply sent as a sticker
    // has no bubble behind it, so its quote and thumbnail get false here.
    const bool onBubbleOut = outgoing && !drawsWithoutBubble(message.content);
    config.quote = new TlBubbleQuote(author, messagePreviewText(message.replyTo->content, texts), onBubbleOut,
                                     replyThumbnail(in.container, message.replyTo->content, onBubbleOut));
  }
  if (message.editedAt) config.editedLabel = words.edited();
  // Media styling depends on the container just as the media body in messageBody does. A preview
  // without one draws a plain attachment, which keeps the ordinary bubble.
  const std::optional<TlBubbleMediaStyle> media =
      in.container ? mediaBubbleStyle(message, outgoing) : std::optional<TlBubbleMediaStyle>();
  if (media) {
    config.mediaStyle = media;
  } else if (message.status == MessageStatus::failed) {
    // Taken only when mediaBubbleStyle gave nothing. A failed message that has a media style keeps
    // that style.
    config.mediaStyle = TlBubbleMediaStyle{false, true, true};
  }
  config.bare = drawsWithoutBubble(message.content);
  config.highlighted = in.searchFocused;
  auto* bubble = new TlMessageBubble(config);
  const std::optional<int> cap = in.twoPane ? std::optional<int>(kTwoPaneBubbleCap) : std::nullopt;
  auto* host = new BubbleHost(new TlMessageBubbleRow(bubble, cap), in);
  // A pull toward the start replies in narrow windows; wide ones reply from the menu.
  if (in.twoPane) return host;
  // SwipeToReply wraps the host in either case and learns through this flag whether a reply is
  // possible. The lambda below calls onAction without a test, so the flag has to rule out an empty
  // callback.
  const bool canReply = in.interactive && in.onAction && in.actions.contains(MessageAction::reply);
  auto* swipe = new SwipeToReply(
      host, [onAction = in.onAction] { onAction(MessageAction::reply); }, canReply);
  swipe->setObjectName(QStringLiteral("chat.message.") + message.clientId + QStringLiteral(".swipe"));
  QObject::connect(swipe, &SwipeToReply::pullStarted, host, [host] { host->cancelHold(); });
  return swipe;
}

// The mark before "Not sent.": 16 px, in the danger colour; the text says it.
class NotSentMark final : public KitWidget {
 public:
  NotSentMark() {
    setFixedSize(16, 16);
    setExcludedFromAccessibility(true);
    setObjectName(QStringLiteral("chat.message.notSentIcon"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TalvioIcons::paint(painter, QRectF(rect()), tlIcon("alert-circle"), colors().danger, 16);
  }
};

QWidget* notSentLine(const MessageRowInputs& in, const AppLocalizations& texts) {
  const ConversationTexts& words = texts.conversation();
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 4, 8, 0);
  row->setSpacing(4);
  // The stretch takes the spare width, which gathers the mark, the text and the buttons at the
  // trailing edge; in a right-to-left layout that is the left side.
  row->addStretch(1);
  row->addWidget(new NotSentMark, 0, Qt::AlignVCenter);
  auto* note = new TlText(words.notSent(), TalvioTypography::small(), ColorRole::danger);
  // Assistive technology can announce the text when it changes, without the focus having to move
  // there.
  note->setLiveRegion(true);
  row->addWidget(note, 0, Qt::AlignVCenter);
  const QString prefix = QStringLiteral("chat.message.") + in.message.clientId;
  // Real buttons: reached with Tab, pressed with Enter or Space, read as buttons.
  const TalvioColors colors = TalvioColorsContext::colors(line);
  row->addWidget(new BubbleLink(words.tryAgain(), colors.danger, in.onRetry, true, prefix + QStringLiteral(".retry")));
  row->addWidget(new BubbleLink(words.delete_(), colors.inkMuted, in.onDiscard, true,
                                prefix + QStringLiteral(".discard")));
  return line;
}

// A missed call from the peer of a direct chat can be returned. The call
// goes to that peer, never to whatever sender id the entry carries.
std::function<void()> callBackOf(const MessageRowInputs& in, const CallLogContent& call) {
  if (isOutgoing(in.message, in.currentUserId) || in.isGroup || call.result != CallResult::missed || !in.peerId ||
      !in.onCallBack) {
    // An empty function means that no call back is offered. callEntryOf and messageRowActions both
    // test for it, so the chip and the row's action appear under the same conditions.
    return {};
  }
  // The peer and the kind of call are copied now, so the function doesn't need the inputs later. A
  // missed video call is returned as a video call, any other as a voice call.
  return [onCallBack = in.onCallBack, peer = *in.peerId, video = call.media == CallMedia::video] {
    onCallBack(peer, video);
  };
}

QWidget* callEntryOf(const MessageRowInputs& in, const CallLogContent& call, const AppLocalizations& texts) {
  const Message& message = in.message;
  const bool outgoing = isOutgoing(message, in.currentUserId);
  TlCallEntry::Config config;
  // The caption text serves here as a pattern that joins the call's wording with its time.
  config.label = texts.chatListPreviewAlbumCaption(callLogText(call, texts, outgoing), timeLabel(message, texts));
  config.icon = call.media == CallMedia::video ? TlCallIcon::video : TlCallIcon::phone;
  // Only a missed incoming call is drawn as an alert; one's own unanswered call is not.
  config.alert = call.result == CallResult::missed && !outgoing;
  if (auto callBack = callBackOf(in, call)) {
    config.actionLabel = texts.conversation().callBack();
    config.onAction = std::move(callBack);
    config.actionKey = QStringLiteral("chat.message.") + message.clientId + QStringLiteral(".callBack");
  }
  return new TlCallEntry(config);
}

}  // namespace

bool isOutgoing(const Message& message, const std::optional<QString>& currentUserId) {
  // Without a user id every message counts as incoming. The test for an empty id keeps an unknown
  // user from matching a message whose sender id is empty as well.
  return currentUserId && !currentUserId->isEmpty() && *currentUserId == message.senderId;
}

// Chooses the content of the bubble in two steps. With a container the media body is asked first;
// if it has none for this message, or there is no container, the visit at the end picks a widget
// by content type. Captions go through textBody, so their mentions, links and search marks work as
// in a text message.
QWidget* messageBody(const MessageRowInputs& in, const AppLocalizations& texts, bool outgoing) {
  const ChatTexts& chat = texts.chats();
  const auto withCaption = [&](QWidget* media, const std::optional<QString>& caption, int offset = 0) -> QWidget* {
    // A caption of nothing but white space counts as none, and the media widget is returned
    // without a column around it.
    if (!caption || caption->trimmed().isEmpty()) return media;
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(media);
    layout->addWidget(textBody(in, *caption, outgoing, offset));
    return column;
  };
  if (in.container) {
    MediaBodyInputs media;
    media.message = in.message;
    media.outgoing = outgoing;
    // The pinned list (not interactive) sets no width limit.
    media.maxWidth = in.twoPane && in.interactive ? std::optional<int>(kTwoPaneBubbleCap) : std::nullopt;
    media.interactive = in.interactive;
    // Passed on as ranges of the searchable text, without the shift that textBody makes.
    media.highlights = in.searchRanges;
    media.onRetry = in.onRetry;
    media.twoPane = in.twoPane;
    // Null means that the media body leaves this message to the visit below.
    if (QWidget* body = mediaMessageBody(*in.container, media, texts)) return body;
  }
  // Without a container (a menu's preview) media show their kind, size and caption.
  return in.message.content.visit(Overloaded{
      [&](const TextContent& c) { return textBody(in, c.text, outgoing); },
      [&](const ImageContent& c) {
        // With the default offset of 0 the search ranges are taken as positions in the caption
        // itself; only the file case below passes another offset.
        return withCaption(
            attachmentBody(tlIcon("photo"), chat.chatListPreviewPhoto(), formatFileSize(c.attachment.sizeBytes)),
            c.caption);
      },
      [&](const VideoContent& c) {
        return withCaption(
            attachmentBody(tlIcon("video"), chat.chatListPreviewVideo(), formatFileSize(c.attachment.sizeBytes)),
            c.caption);
      },
      [&](const AlbumContent& c) {
        return withCaption(attachmentBody(tlIcon("library-photo"), albumKindText(c, texts), std::nullopt), c.caption);
      },
      [&](const FileContent& c) {
        // A file's searchable text is its name, a line feed, then the caption.
        return withCaption(attachmentBody(tlIcon("file"), shownFileName(c.attachment.fileName), fileDetails(c.attachment)),
                           c.caption, int(c.attachment.fileName.size()) + 1);
      },
      [&](const VoiceContent&) -> QWidget* {
        // The player needs the container. A preview shows the microphone icon and the message's
        // preview text in its place, and stickers below follow the same rule.
        if (in.container) return new VoiceMessageBody(*in.container, in.message, outgoing);
        return attachmentBody(tlIcon("microphone"), messagePreviewText(in.message.content, texts), {});
      },
      [&](const LocationContent&) {
        return attachmentBody(tlIcon("map-pin"), messagePreviewText(in.message.content, texts), {});
      },
      [&](const StickerContent& c) -> QWidget* {
        if (in.container) return stickerMessageImage(*in.container, in.message, c);
        return attachmentBody(tlIcon("sticker"), messagePreviewText(in.message.content, texts), {});
      },
      [&](const OneOf<CallLogContent, SystemContent> auto&) -> QWidget* {
        // buildMessageRow draws calls and system events as lines and doesn't ask for a body.
        // Another caller of messageBody gets their text.
        return new TlBubbleText(messagePreviewText(in.message.content, texts));
      },
  });
}

void markAccessiblePart(QWidget* widget) {
  // The mark has to be set while the bubble is being built: buildMessageRow searches for it once,
  // right after bubbleOf returns, and doesn't notice parts marked later.
  if (widget) widget->setProperty(kMessageRowPart, true);
}

QString messageStatusWord(MessageStatus status, const AppLocalizations& texts) {
  const KitTexts& kit = texts.kit();
  switch (status) {
    case MessageStatus::sending:
      return kit.tickSending();
    case MessageStatus::sent:
      return kit.tickSent();
    case MessageStatus::read:
      return kit.tickRead();
    case MessageStatus::failed:
      // Leaves the switch for the return below, which also serves a value the switch doesn't name.
      break;
  }
  return texts.conversation().notSentStatus();
}

// Has two forms. A call or a system event is a sentence of its own and returns early. Other
// messages are joined from parts in a fixed order: sender, forwarding, quoted message, content,
// edited mark, reactions, time and status. An English label might read "You, Hello, 14:05, Read".
QString messageSemanticLabel(const MessageRowInputs& in, const AppLocalizations& texts) {
  const ConversationTexts& words = texts.conversation();
  const Message& message = in.message;
  const bool outgoing = isOutgoing(message, in.currentUserId);
  const QString time = timeLabel(message, texts);
  const auto joined = [](const QStringList& parts) {
    QStringList kept;
    for (const QString& part : parts) {
      // Empty parts drop out, so an incoming message without a sender name doesn't start with a
      // stray comma.
      if (!part.isEmpty()) kept.append(part);
    }
    return kept.join(QStringLiteral(", "));
  };
  // Lines speak their own sentence; a call says who called and when.
  const std::optional<QString> line = message.content.visit(Overloaded{
      [&](const CallLogContent& call) -> std::optional<QString> {
        const QString text = callLogText(call, texts, outgoing);
        // Tested before the result, so an unanswered call of one's own keeps the outgoing
        // sentence; the missed wording is left to incoming calls.
        if (outgoing) return texts.callSemanticsOutgoing(text, time);
        if (call.result == CallResult::missed) return texts.dateOnAt(text, time);
        return texts.callSemanticsIncoming(text, time);
      },
      [&](const SystemContent& system) -> std::optional<QString> { return systemEventText(system.event, texts); },
      [](const OneOf<TextContent, ImageContent, VideoContent, AlbumContent, FileContent, VoiceContent,
                     StickerContent, LocationContent> auto&) -> std::optional<QString> { return std::nullopt; },
  });
  if (line) return *line;

  QStringList parts;
  parts << (outgoing ? words.you() : in.senderName.value_or(QString()));
  if (message.forwardedFrom) {
    parts << texts.messageForwardedFrom(displayPersonName(message.forwardedFrom->name, texts));
  }
  if (message.replyTo) {
    const QString author = in.currentUserId && message.replyTo->sender.id == *in.currentUserId
                               ? words.you()
                               : displayPersonName(message.replyTo->sender.name, texts);
    parts << texts.messageSemanticsReplyTo(author, messagePreviewText(message.replyTo->content, texts));
  }
  parts << messagePreviewText(message.content, texts);
  if (message.editedAt) parts << words.edited();
  const QList<MessageReaction> counts = reactionCounts(message);
  if (!counts.isEmpty()) {
    QStringList each;
    // Makes pairs of emoji and count. Counts of 2 and 1 give two pairs with a comma between them,
    // which reactionSummary then puts into its sentence.
    for (const MessageReaction& reaction : counts) each << reaction.emoji + QLatin1Char(' ') + QString::number(reaction.count);
    parts << texts.reactionSummary(each.join(QStringLiteral(", ")));
  }
  parts << time;
  // Says what the tick shows and, like it, is given for outgoing messages only. Unlike the tick it
  // has a word for a failed message.
  if (outgoing) parts << messageStatusWord(message.status, texts);
  return joined(parts);
}

// Collects what the row offers in a fixed order: menu actions, mentioned people, content actions,
// call back and reactions. The context is the widget that the media and voice actions work from,
// and buildMessageRow passes the row itself. With a null context those actions are left out and
// the rest still listed.
QList<MessageRowAction> messageRowActions(const MessageRowInputs& in, const AppLocalizations& texts,
                                          QWidget* context) {
  const MessageActionTexts& words = texts.messageActions();
  const Message& message = in.message;
  QList<MessageRowAction> actions;
  for (MessageAction action : in.actions) {
    actions.append({messageActionLabel(action, texts), [onAction = in.onAction, action] {
                      // The callback is tested when the action runs, so the action is listed even
                      // if there is none.
                      if (onAction) onAction(action);
                    }});
  }
  // Each mentioned person once, in the order the text names them.
  const std::optional<QString> mentioning = message.content.visit(Overloaded{
      [](const TextContent& c) -> std::optional<QString> { return c.text; },
      [](const OneOf<ImageContent, VideoContent, AlbumContent, FileContent, VoiceContent, StickerContent,
                     LocationContent, CallLogContent, SystemContent> auto&) -> std::optional<QString> {
        return std::nullopt;
      },
  });
  if (in.onMention && !in.mentionNames.isEmpty()) {
    if (mentioning) {
      QSet<QString> seen;
      for (const MentionRange& range : findMentions(*mentioning, in.mentionNames)) {
        if (seen.contains(range.userId)) continue;
        seen.insert(range.userId);
        QString name;
        // The names are a list of id and name pairs, so the whole list is walked; if an id occurs
        // twice, the last name wins.
        for (const auto& [id, known] : in.mentionNames) {
          if (id == range.userId) name = known;
        }
        actions.append({texts.conversation().openProfileOf(name),
                        [onMention = in.onMention, id = range.userId] { onMention(id); }});
      }
    }
  }
  // Marks where the content's own actions begin. After three menu actions and one mentioned person
  // it is 4, and the entry added next at index 4 becomes the primary one.
  const qsizetype contentFrom = actions.size();
  actions.append(in.contentActions);
  // A photo, video, album, file or location offers its viewer, saving or
  // maps; a voice message its play or pause, and saving.
  if (context && in.container && in.interactive) {
    for (const MediaSemanticsAction& action : mediaSemanticsActions(context, *in.container, message)) {
      actions.append({action.label, action.run});
    }
    message.content.visit(Overloaded{
        [&](const VoiceContent& voice) {
          VoiceSemanticsAction playing = voiceSemanticsAction(context, *in.container, message);
          // The first field is the label as it is now, the last the function that yields it, which
          // lets the name follow the change between play and pause.
          actions.append({playing.label(), playing.run, playing.label});
          const MediaSemanticsAction saving = mediaSaveAction(context, in.container, voice.attachment);
          actions.append({saving.label, saving.run});
        },
        [](const OneOf<TextContent, ImageContent, VideoContent, AlbumContent, FileContent, StickerContent,
                       LocationContent, CallLogContent, SystemContent> auto&) {},
    });
  }
  // The first content action is what Enter and Space run in MessageRowNode. The size test keeps
  // the index in range when no content action was added. Call back and reactions are appended
  // after this step, so neither is made primary here.
  if (actions.size() > contentFrom) actions[contentFrom].primary = true;
  // A missed call line offers to call back, as its chip does.
  message.content.visit(Overloaded{
      [&](const CallLogContent& call) {
        if (auto callBack = callBackOf(in, call)) actions.append({texts.conversation().callBack(), callBack});
      },
      [](const OneOf<TextContent, ImageContent, VideoContent, AlbumContent, FileContent, VoiceContent, StickerContent,
                     LocationContent, SystemContent> auto&) {},
  });
  // Both the reactions and the list of who reacted need a message id and onReact; without either,
  // none of them is offered.
  if (message.id && in.onReact) {
    const QList<MessageReaction> counts = reactionCounts(message);
    for (const MessageReaction& reaction : counts) {
      // One callback both adds and takes back a reaction, so only the label depends on whether the
      // user's own is counted.
      actions.append({reaction.mine ? words.removeYourReaction(reaction.emoji) : words.reactWith(reaction.emoji),
                      [onReact = in.onReact, emoji = reaction.emoji] { onReact(emoji); }});
    }
    if (!counts.isEmpty() && in.onReactors) actions.append({words.seeWhoReacted(), in.onReactors});
  }
  return actions;
}

// Returns a row without a parent, which the caller takes over. The label and the actions are set
// before there are any children; the parts are then stacked from top to bottom, and those that
// keep a node of their own are also registered with addAccessiblePart.
QWidget* buildMessageRow(const MessageRowInputs& in, const AppLocalizations& texts) {
  auto* row = new MessageRowNode(in, messageSemanticLabel(in, texts));
  row->setActions(messageRowActions(in, texts, row));
  auto* column = new QVBoxLayout(row);
  // The distance to the message above belongs to the row itself, so it counts toward the row's
  // height. MessageRowNode uses the same value to place the menu.
  column->setContentsMargins(0, in.gap, 0, 0);
  column->setSpacing(0);
  if (in.dayLabel) {
    auto* pill = new TlDayPill(*in.dayLabel);
    column->addWidget(pill, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    row->addAccessiblePart(pill);
  }
  if (in.unreadDividerAbove) {
    auto* divider = new TlThreadLine(texts.conversation().unreadDivider());
    divider->setObjectName(QStringLiteral("chat.unreadDivider"));
    column->addWidget(divider);
    column->addSpacing(8);
    row->addAccessiblePart(divider);
  }
  // Events are centred lines; everything a person sent is a bubble.
  in.message.content.visit(Overloaded{
      [&](const CallLogContent& call) {
        auto* entry = callEntryOf(in, call, texts);
        column->addWidget(entry);
        row->setTintFrom(entry);
        // The call-back chip, where the entry has one, keeps a node of its own; otherwise the loop
        // finds nothing.
        for (auto* action : entry->findChildren<TlCallActionChip*>()) row->addAccessiblePart(action);
      },
      [&](const SystemContent& system) {
        auto* line = new TlThreadLine(systemEventText(system.event, texts));
        column->addWidget(line);
        row->setTintFrom(line);
      },
      [&](const OneOf<TextContent, ImageContent, VideoContent, AlbumContent, FileContent, VoiceContent,
                      StickerContent, LocationContent> auto&) {
        QWidget* bubble = bubbleOf(in, texts);
        column->addWidget(bubble);
        row->setTintFrom(bubble);
        for (auto* part : bubble->findChildren<QWidget*>()) {
          if (part->property(kMessageRowPart).toBool()) row->addAccessiblePart(part);
        }
        // A media or voice message is one stop: what its picture, tiles and
        // buttons do are the row's actions, and they are its parts in the tree
        // rather than stops of their own. Links (Cancel, Try again) stay stops.
        const bool media = in.message.content.visit(Overloaded{
            [](const OneOf<ImageContent, VideoContent, AlbumContent, FileContent, VoiceContent, LocationContent> auto&) {
              return true;
            },
            [](const OneOf<TextContent, StickerContent, CallLogContent, SystemContent> auto&) { return false; },
        });
        if (media) {
          for (auto* control : bubble->findChildren<QWidget*>()) {
            // The mask tests the Tab bit alone: Qt::StrongFocus and Qt::WheelFocus contain it,
            // while Qt::ClickFocus doesn't, and such controls are left as they are.
            if (!(control->focusPolicy() & Qt::TabFocus) || qobject_cast<BubbleLink*>(control)) continue;
            control->setFocusPolicy(Qt::NoFocus);
            auto* kit = qobject_cast<KitWidget*>(control);
            // A control that isn't a KitWidget is registered too; only a KitWidget that excludes
            // itself stays out of the tree.
            if (!(kit && kit->excludedFromAccessibility())) row->addAccessiblePart(control);
          }
        }
        if (!in.message.reactions.isEmpty()) {
          auto* chips = new ReactionChips(in.message, isOutgoing(in.message, in.currentUserId), in.twoPane,
                                          in.onReact, in.onReactors);
          if (!chips->isEmpty()) {
            chips->setContentsMargins(0, 4, 0, 0);
            column->addWidget(chips);
            row->addAccessiblePart(chips);
          } else {
            // The chips have no parent and aren't in the layout yet, so they have to be deleted
            // here.
            delete chips;
          }
        }
        if (in.message.status == MessageStatus::failed) {
          // The album's own line needs a container and an outgoing message with failed items.
          // Every other failure, in a preview too, gets the general line with its buttons to retry
          // and discard.
          QWidget* notSent = in.container && isOutgoing(in.message, in.currentUserId) && hasFailedAlbumItems(in.message)
                                 ? albumNotSentRow(*in.container, in.message, texts, in.onRetry)
                                 : notSentLine(in, texts);
          column->addWidget(notSent);
          row->addAccessiblePart(notSent);
        }
      },
  });
  return row;
}

}  // namespace talvio
