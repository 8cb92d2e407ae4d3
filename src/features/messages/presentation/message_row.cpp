/*
 * Builds the widget for one entry of a conversation: an optional day pill and unread divider, then
 * a centred line for a call or system event, or a bubble with its reactions and, after a failure,
 * a not-sent line. buildMessageRow() chooses by content type; bubbleOf() gathers the bubble's
 * parts, takes the content from messageBody() and wraps the result in a BubbleHost, which opens
 * the menu and serves assistive technology. All of it is read from MessageRowInputs, which is only
 * borrowed during the build, so the tap handlers made here hold copies of their callbacks.
 */
#include "features/messages/presentation/message_row.h"
#include "features/voice/presentation/voice_message_body.h"

#include "core/utils/date_labels.h"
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
#include "features/stickers/presentation/sticker_message_image.h"
#include "core/widgets/kit_widget.h"
#include "core/theme/theme_scope.h"
#include "core/theme/talvio_typography.h"
#include "core/utils/overloaded.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_texts.h"
#include "l10n/conversation_texts.h"
#include "l10n/message_labels.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace talvio {

namespace {

// Used for both the bubble row and the media body, so that the two agree on the width; with a
// single pane neither gets a cap from here.
constexpr int kTwoPaneBubbleCap = 520;

// Qt's short time pattern has an AP part only for a 12-hour clock: "h:mm AP" gives false, "HH:mm"
// gives true.
bool uses24HourClock() {
  const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  return !format.contains(QLatin1String("AP"), Qt::CaseInsensitive);
}

QString timeLabel(const Message& message, const AppLocalizations& texts) {
  return formatClockTime(message.sentAt, texts.localeName(), uses24HourClock());
}

// Only one's own messages carry a tick. A failed one has none either, since the line under its
// bubble tells of the failure.
std::optional<TlMessageTick> tickOf(const Message& message, bool outgoing) {
  if (!outgoing) return std::nullopt;
  switch (message.status) {
    case MessageStatus::sending:
      return TlMessageTick::sending;
    case MessageStatus::sent:
      return TlMessageTick::sent;
    case MessageStatus::read:
      return TlMessageTick::read;
    default:
      return std::nullopt;
  }
}

// The text with its mentions and links; links never overlap a mention.
QWidget* textBody(const MessageRowInputs& in, const QString& text, bool outgoing, int searchOffset = 0) {
  std::vector<TlTextMention> marks;
  QList<std::pair<qsizetype, qsizetype>> taken;
  // Mentions are looked up only when the message lists some and names are known; otherwise a name
  // in the text stays unmarked.
  if (!in.message.mentions.empty() && !in.mentionNames.isEmpty()) {
    for (const MentionRange& range : findMentions(text, in.mentionNames)) {
      TlTextMention mark;
      mark.start = int(range.start);
      mark.end = int(range.end);
      mark.isMe = in.currentUserId && *in.currentUserId == range.userId;
      if (in.onMention) mark.onTap = [onMention = in.onMention, id = range.userId] { onMention(id); };
      marks.push_back(mark);
      taken.append({range.start, range.end});
    }
  }
  for (const auto& [start, end] : findLinks(text)) {
    // Ranges are half-open and overlap only if each starts before the other ends: with a mention
    // at [5, 10), a link at [10, 20) is kept and one at [8, 20) is skipped.
    const bool overlaps = std::any_of(taken.begin(), taken.end(), [start = start, end = end](const auto& t) {
      return start < t.second && t.first < end;
    });
    if (overlaps) continue;
    TlTextMention link;
    link.start = int(start);
    link.end = int(end);
    const QString raw = text.mid(start, end - start);
    // The target is judged at the tap, not while building: a link that safeLinkTarget() turns down
    // is still marked in the text, and tapping it calls onRefusedLink.
    link.onTap = [raw, onLink = in.onLink, onRefused = in.onRefusedLink] {
      if (const auto target = safeLinkTarget(raw)) {
        if (onLink) onLink(*target);
      } else if (onRefused) {
        onRefused();
      }
    };
    marks.push_back(link);
  }
  // Mentions were added first and links after them, so the two runs have to be brought into text
  // order.
  std::sort(marks.begin(), marks.end(),
            [](const TlTextMention& a, const TlTextMention& b) { return a.start < b.start; });
  // Search marks arrive as ranges of the searchable text; this text starts at searchOffset in it.
  std::vector<TlTextRange> found;
  for (const TlTextRange& range : in.searchRanges) {
    const int start = range.start - searchOffset;
    const int end = range.end - searchOffset;
    // Drops ranges that lie wholly outside this text and clips the rest. For the caption of a file
    // named "report.pdf" searchOffset is 11: the range [8, 15) becomes [-3, 4) and is clipped to
    // [0, 4), while [2, 6) ends at -5 and is dropped.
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
  // The types are listed by name instead of being caught by a general branch, so a new kind of
  // content has to be placed here on purpose.
  return content.visit(Overloaded{
      [](const StickerContent&) { return true; },
      [](const OneOf<TextContent, ImageContent, VideoContent, AlbumContent, FileContent, VoiceContent, LocationContent,
                     CallLogContent, SystemContent> auto&) { return false; },
  });
}

// Opens the message menu: a secondary click at the pointer, a long press or
// the keyboard's menu key as the full menu. Offers the message's actions to
// assistive technology.
class BubbleHost final : public KitWidget {
 public:
  static constexpr int longPressMs = 500;

  BubbleHost(QWidget* child, const MessageRowInputs& in, QString label)
      : onMenu_(in.onMenu), onMenuAnchored_(in.onMenuAnchored), actions_(in.actions), onAction_(in.onAction),
        label_(std::move(label)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // Tab reaches the row only if there is a full menu to open; keyPressEvent() needs the focus to
    // see the menu key.
    if (onMenuAnchored_) setFocusPolicy(Qt::TabFocus);
    hold_.setSingleShot(true);
    hold_.setInterval(longPressMs);
    QObject::connect(&hold_, &QTimer::timeout, this, [this] {
      if (onMenuAnchored_) onMenuAnchored_();
    });
  }

  QAccessible::Role accessibleRole() const override { return QAccessible::ListItem; }
  QString accessibleLabel() const override { return label_; }
  QStringList accessibleCustomActions() const override {
    QStringList names;
    for (MessageAction action : actions_) names.append(messageActionLabel(action));
    for (const MediaSemanticsAction& action : contentActions_) names.append(action.label);
    return names;
  }
  // Finds the action by its label, so the names must be built exactly as in
  // accessibleCustomActions(). If a message action and a content action share a label, the message
  // action is tried first. Returns false when no action of that name can be run.
  bool runAccessibleCustomAction(const QString& name) override {
    for (MessageAction action : actions_) {
      if (messageActionLabel(action) == name && onAction_) {
        onAction_(action);
        return true;
      }
    }
    for (const MediaSemanticsAction& action : contentActions_) {
      if (action.label == name && action.run) {
        action.run();
        return true;
      }
    }
    return false;
  }
  // What the content itself offers (view, play, save, open in maps, cancel).
  void setContentActions(QList<MediaSemanticsAction> actions) { contentActions_ = std::move(actions); }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (!onMenu_) return;
    // A hold that is still running must not open the full menu on top of the one at the pointer.
    hold_.stop();
    onMenu_(event->globalPos());
    event->accept();
  }
  void mousePressEvent(QMouseEvent* event) override {
    // A press let go within 500 ms stays a plain click, because mouseReleaseEvent() stops the
    // single-shot timer before it fires.
    if (event->button() == Qt::LeftButton && onMenuAnchored_) hold_.start();
    KitWidget::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    hold_.stop();
    KitWidget::mouseReleaseEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Shift+F10 is the common substitute on keyboards without a menu key; Shift has to be the only
    // modifier.
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey && onMenuAnchored_) {
      onMenuAnchored_();
      event->accept();
      return;
    }
    KitWidget::keyPressEvent(event);
  }

 private:
  std::function<void(const QPoint&)> onMenu_;
  std::function<void()> onMenuAnchored_;
  QList<MessageAction> actions_;
  std::function<void(MessageAction)> onAction_;
  QString label_;
  // Set after construction, because building these actions needs the finished host as a widget;
  // see bubbleOf().
  QList<MediaSemanticsAction> contentActions_;
  QTimer hold_;
};

// What assistive technology reads for a message: who, forwarded, the quote,
// the content, edited, reactions, time and, for one's own, its status.
QString rowSemanticLabel(const MessageRowInputs& in, const AppLocalizations& texts, bool outgoing) {
  const ConversationTexts& words = ConversationTexts::of(texts);
  const Message& message = in.message;
  QStringList parts;
  // The parts are read in the order they are added, joined with commas. Someone else's plain text
  // "Hi" from Ana at 14:05 reads "Ana, Hi, 14:05"; without a usable sender name it starts at the
  // content.
  if (outgoing) {
    parts.append(words.you());
  } else if (in.senderName && !in.senderName->trimmed().isEmpty()) {
    parts.append(*in.senderName);
  }
  if (message.forwardedFrom) {
    parts.append(texts.messageForwardedFrom(displayPersonName(message.forwardedFrom->name, texts)));
  }
  if (message.replyTo) {
    const QString author = in.currentUserId && message.replyTo->sender.id == *in.currentUserId
                               ? words.you()
                               : displayPersonName(message.replyTo->sender.name, texts);
    parts.append(texts.messageSemanticsReplyTo(author, messagePreviewText(message.replyTo->content, texts)));
  }
  parts.append(messagePreviewText(message.content, texts));
  if (message.editedAt) parts.append(words.edited());
  const QList<MessageReaction> reactions = reactionCounts(message);
  if (!reactions.isEmpty()) {
    QStringList entries;
    for (const MessageReaction& r : reactions) entries.append(r.emoji + QLatin1Char(' ') + QString::number(r.count));
    parts.append(texts.reactionSummary(entries.join(QStringLiteral(", "))));
  }
  parts.append(timeLabel(message, texts));
  if (outgoing) {
    // Unlike tickOf(), this has a word for a failed message too, so the label alone tells that it
    // did not go out.
    switch (message.status) {
      case MessageStatus::sending:
        parts.append(QStringLiteral("Sending"));
        break;
      case MessageStatus::sent:
        parts.append(QStringLiteral("Sent"));
        break;
      case MessageStatus::read:
        parts.append(QStringLiteral("Read"));
        break;
      case MessageStatus::failed:
        parts.append(QStringLiteral("Not sent"));
        break;
    }
  }
  return parts.join(QStringLiteral(", "));
}

// The row's own accessibility actions after the message actions: open each
// mentioned person, the content's actions, then the reactions.
QList<MediaSemanticsAction> rowContentActions(const MessageRowInputs& in, QWidget* host) {
  QList<MediaSemanticsAction> actions;
  // A person mentioned several times in the text still gets a single profile action.
  QSet<QString> named;
  if (in.onMention) {
    // Content without a text of its own is searched as an empty string and so adds no profile
    // actions.
    for (const MentionRange& range : findMentions(in.message.content.ownText().value_or(QString()), in.mentionNames)) {
      if (named.contains(range.userId)) continue;
      named.insert(range.userId);
      QString name;
      for (const auto& known : in.mentionNames) {
        if (known.first == range.userId) name = known.second;
      }
      actions.append({QStringLiteral("Open %1's profile").arg(name),
                      [onMention = in.onMention, id = range.userId] { onMention(id); }});
    }
  }
  // The media's own actions need both a container to work with and an interactive row.
  if (in.container && in.interactive) actions.append(mediaSemanticsActions(host, *in.container, in.message));
  // Reacting needs a message id; while that is unset, no reaction actions are offered.
  if (in.message.id && in.onReact) {
    const QList<MessageReaction> reactions = reactionCounts(in.message);
    for (const MessageReaction& r : reactions) {
      // Both labels lead to the same call: onReact gets the emoji whether the reaction is to be
      // added or taken back, and has to tell the two cases apart itself.
      actions.append({r.mine ? QStringLiteral("Remove your reaction ") + r.emoji : QStringLiteral("React with ") + r.emoji,
                      [onReact = in.onReact, emoji = r.emoji] { onReact(emoji); }});
    }
    if (!reactions.isEmpty() && in.onReactors) actions.append({QStringLiteral("See who reacted"), in.onReactors});
  }
  return actions;
}

// Fills the bubble's configuration and then wraps the bubble twice: TlMessageBubbleRow takes the
// width cap, BubbleHost the menu, the spoken label and the actions. The content actions come last
// because they are built with the host as an argument.
QWidget* bubbleOf(const MessageRowInputs& in, const AppLocalizations& texts) {
  const ConversationTexts& words = ConversationTexts::of(texts);
  const Message& message = in.message;
  const bool outgoing = isOutgoing(message, in.currentUserId);
  TlMessageBubbleConfig config;
  config.outgoing = outgoing;
  config.child = messageBody(in, texts, outgoing);
  config.time = timeLabel(message, texts);
  config.tick = tickOf(message, outgoing);
  // Only other people's messages in a group can show a name; showSender lets the caller leave it
  // out on some of them.
  if (!outgoing && in.isGroup && in.showSender && in.senderName) config.senderName = in.senderName;
  if (message.forwardedFrom) {
    config.forwardedFrom = texts.messageForwardedFrom(displayPersonName(message.forwardedFrom->name, texts));
  }
  if (message.replyTo) {
    // The same choice as in rowSemanticLabel(), so that the quote names its author alike on screen
    // and when read aloud.
    const QString author = in.currentUserId && message.replyTo->sender.id == *in.currentUserId
                               ? words.you()
                               : displayPersonName(message.replyTo->sender.name, texts);
    // A sticker has no bubble behind its quote, so the quote drops the outgoing look there even in
    // one's own message.
    config.quote = new TlBubbleQuote(author, messagePreviewText(message.replyTo->content, texts),
                                     outgoing && !drawsWithoutBubble(message.content));
  }
  if (message.editedAt) config.editedLabel = words.edited();
  // Without a container messageBody() draws a plain attachment line in place of the media, so no
  // media style is asked for.
  const std::optional<TlBubbleMediaStyle> media =
      in.container ? mediaBubbleStyle(message, outgoing) : std::optional<TlBubbleMediaStyle>();
  if (media) {
    config.mediaStyle = media;
  } else if (message.status == MessageStatus::failed) {
    config.mediaStyle = TlBubbleMediaStyle{false, true, true};
  }
  config.bare = drawsWithoutBubble(message.content);
  // A highlighted message and the focused search result share one look.
  config.highlighted = in.highlighted || in.searchFocused;
  auto* bubble = new TlMessageBubble(config);
  const std::optional<int> cap = in.twoPane ? std::optional<int>(kTwoPaneBubbleCap) : std::nullopt;
  auto* host = new BubbleHost(new TlMessageBubbleRow(bubble, cap), in, rowSemanticLabel(in, texts, outgoing));
  host->setContentActions(rowContentActions(in, host));
  return host;
}

QWidget* notSentLine(const MessageRowInputs& in, const AppLocalizations& texts) {
  const ConversationTexts& words = ConversationTexts::of(texts);
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 4, 8, 0);
  row->setSpacing(4);
  // The stretch takes the free width, which pushes the note and its two buttons to the end of the
  // line.
  row->addStretch(1);
  auto* note = new TlText(words.notSent(), TalvioTypography::small(), ColorRole::danger);
  // As a live region the note is announced when it appears, without the focus having to move to
  // it.
  note->setLiveRegion(true);
  row->addWidget(note);
  // Keys are built on clientId because message.id can be unset, as rowContentActions() allows for.
  const QString prefix = QStringLiteral("chat.message.") + in.message.clientId;
  // Real buttons: reached with Tab, pressed with Enter or Space, read as buttons.
  const TalvioColors colors = TalvioColorsContext::colors(line);
  row->addWidget(new BubbleLink(words.tryAgain(), colors.danger, in.onRetry, true, prefix + QStringLiteral(".retry")));
  row->addWidget(new BubbleLink(words.delete_(), colors.inkMuted, in.onDiscard, true,
                                prefix + QStringLiteral(".discard")));
  return line;
}

QWidget* callEntryOf(const MessageRowInputs& in, const CallLogContent& call, const AppLocalizations& texts) {
  const Message& message = in.message;
  const bool outgoing = isOutgoing(message, in.currentUserId);
  TlCallEntry::Config config;
  // Borrows the text pattern of an album with a caption to join the call's text and its time; a
  // change to that pattern shows in call entries too.
  config.label = texts.chatListPreviewAlbumCaption(callLogText(call, texts, outgoing), timeLabel(message, texts));
  config.icon = call.media == CallMedia::video ? TlCallIcon::video : TlCallIcon::phone;
  // A missed call stands out only for the person who was called; for the caller it is an ordinary
  // entry.
  config.alert = call.result == CallResult::missed && !outgoing;
  // A call back goes to the direct chat's peer, never to whatever sender id
  // the entry carries.
  if (!outgoing && !in.isGroup && call.result == CallResult::missed && in.peerId && in.onCallBack) {
    config.actionLabel = ConversationTexts::of(texts).callBack();
    // Peer and media kind are captured by value, since in and call are mere references and the
    // button is pressed long after this function has returned. A missed video call is returned as
    // a video call.
    config.onAction = [onCallBack = in.onCallBack, peer = *in.peerId, video = call.media == CallMedia::video] {
      onCallBack(peer, video);
    };
    config.actionKey = QStringLiteral("chat.message.") + message.clientId + QStringLiteral(".callBack");
  }
  return new TlCallEntry(config);
}

}  // namespace

// With an unknown or empty user id each message counts as incoming, so an empty senderId cannot
// match an empty user id by accident.
bool isOutgoing(const Message& message, const std::optional<QString>& currentUserId) {
  return currentUserId && !currentUserId->isEmpty() && *currentUserId == message.senderId;
}

// Returns the content that goes inside the bubble. With a container, mediaMessageBody() is asked
// first and a non-null widget from it is final; on null, and without a container, the branches by
// content type decide.
QWidget* messageBody(const MessageRowInputs& in, const AppLocalizations& texts, bool outgoing) {
  const ChatTexts& chat = ChatTexts::of(texts);
  // Puts the caption under the media, or returns the media alone when the caption is unset or
  // blank. offset is the caption's start within the searchable text, which textBody() needs to
  // place the search marks.
  const auto withCaption = [&](QWidget* media, const std::optional<QString>& caption, int offset = 0) -> QWidget* {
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
    media.maxWidth = in.twoPane ? std::optional<int>(kTwoPaneBubbleCap) : std::nullopt;
    media.interactive = in.interactive;
    // The ranges are handed on unshifted, still counted from the start of the message's searchable
    // text.
    media.highlights = in.searchRanges;
    media.onRetry = in.onRetry;
    media.twoPane = in.twoPane;
    if (QWidget* body = mediaMessageBody(*in.container, media)) return body;
  }
  // Without a container (a menu's preview) media show their kind, size and caption.
  return in.message.content.visit(Overloaded{
      [&](const TextContent& c) { return textBody(in, c.text, outgoing); },
      [&](const ImageContent& c) {
        return withCaption(
            attachmentBody(QStringLiteral("image"), chat.chatListPreviewPhoto(), formatFileSize(c.attachment.sizeBytes)),
            c.caption);
      },
      [&](const VideoContent& c) {
        return withCaption(
            attachmentBody(QStringLiteral("video"), chat.chatListPreviewVideo(), formatFileSize(c.attachment.sizeBytes)),
            c.caption);
      },
      [&](const AlbumContent& c) {
        return withCaption(attachmentBody(QStringLiteral("images"), albumKindText(c, texts), std::nullopt), c.caption);
      },
      [&](const FileContent& c) {
        // A file's searchable text is its name, a line feed, then the caption.
        return withCaption(attachmentBody(QStringLiteral("file"), c.attachment.fileName, fileDetails(c.attachment)),
                           c.caption, int(c.attachment.fileName.size()) + 1);
      },
      [&](const VoiceContent&) -> QWidget* {
        // Reached with a container only when mediaMessageBody() returned null, hence the second
        // check; the sticker branch works the same way.
        if (in.container) return new VoiceMessageBody(*in.container, in.message, outgoing);
        return attachmentBody(QStringLiteral("mic"), messagePreviewText(in.message.content, texts), {});
      },
      [&](const LocationContent&) {
        return attachmentBody(QStringLiteral("map-pin"), messagePreviewText(in.message.content, texts), {});
      },
      [&](const StickerContent& c) -> QWidget* {
        if (in.container) return stickerMessageImage(*in.container, in.message, c);
        return attachmentBody(QStringLiteral("sticker"), messagePreviewText(in.message.content, texts), {});
      },
      [&](const OneOf<CallLogContent, SystemContent> auto&) -> QWidget* {
        // buildMessageRow() shows these two kinds as centred lines without asking for a body, so
        // this branch answers only direct callers of messageBody().
        return new TlBubbleText(messagePreviewText(in.message.content, texts));
      },
  });
}

// Returns a row without a parent, which the caller has to put into a layout or otherwise own. The
// gap to the row above is this row's own top margin; the layout's spacing is 0, so each part adds
// the space it needs itself.
QWidget* buildMessageRow(const MessageRowInputs& in, const AppLocalizations& texts) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("chat.message.") + in.message.clientId);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(0, in.gap, 0, 0);
  column->setSpacing(0);
  if (in.dayLabel) {
    auto* pill = new TlDayPill(*in.dayLabel);
    column->addWidget(pill, 0, Qt::AlignHCenter);
    column->addSpacing(8);
  }
  // Comes after the day pill, so on a day's first unread message the divider stands between the
  // date and the message.
  if (in.unreadDividerAbove) {
    auto* divider = new TlThreadLine(ConversationTexts::of(texts).unreadDivider());
    divider->setObjectName(QStringLiteral("chat.unreadDivider"));
    column->addWidget(divider);
    column->addSpacing(8);
  }
  // Events are centred lines; everything a person sent is a bubble.
  in.message.content.visit(Overloaded{
      [&](const CallLogContent& call) { column->addWidget(callEntryOf(in, call, texts)); },
      [&](const SystemContent& system) { column->addWidget(new TlThreadLine(systemEventText(system.event, texts))); },
      [&](const OneOf<TextContent, ImageContent, VideoContent, AlbumContent, FileContent, VoiceContent,
                      StickerContent, LocationContent> auto&) {
        column->addWidget(bubbleOf(in, texts));
        if (!in.message.reactions.isEmpty()) {
          auto* chips = new ReactionChips(in.message, isOutgoing(in.message, in.currentUserId), in.twoPane,
                                          in.onReact, in.onReactors);
          // The chips can come out empty even though the message has reactions. They have no
          // parent yet, so they must be deleted by hand; adding them would leave a 4 px gap under
          // the bubble.
          if (!chips->isEmpty()) {
            chips->setContentsMargins(0, 4, 0, 0);
            column->addWidget(chips);
          } else {
            delete chips;
          }
        }
        if (in.message.status == MessageStatus::failed) {
          // One's own album with failed items gets a row of its own, which needs the container;
          // any other failure gets the general line with retry and discard.
          if (in.container && isOutgoing(in.message, in.currentUserId) && hasFailedAlbumItems(in.message)) {
            column->addWidget(albumNotSentRow(*in.container, in.message, in.onRetry));
          } else {
            column->addWidget(notSentLine(in, texts));
          }
        }
      },
  });
  return row;
}

}  // namespace talvio
