#include "features/messages/presentation/message_row.h"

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
#include "features/messages/application/message_labels.h"
#include "features/messages/domain/attachment.h"
#include "core/theme/talvio_typography.h"
#include "l10n/app_localizations.h"
#include "l10n/conversation_texts.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace talvio {

namespace {

constexpr int kTwoPaneBubbleCap = 520;

bool uses24HourClock() {
  const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  return !format.contains(QLatin1String("AP"), Qt::CaseInsensitive);
}

QString timeLabel(const Message& message, const AppLocalizations& texts) {
  return formatClockTime(message.sentAt, texts.localeName(), uses24HourClock());
}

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
QWidget* textBody(const MessageRowInputs& in, const QString& text, bool outgoing) {
  std::vector<TlTextMention> marks;
  QList<std::pair<qsizetype, qsizetype>> taken;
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
    const bool overlaps = std::any_of(taken.begin(), taken.end(), [start = start, end = end](const auto& t) {
      return start < t.second && t.first < end;
    });
    if (overlaps) continue;
    TlTextMention link;
    link.start = int(start);
    link.end = int(end);
    const QString raw = text.mid(start, end - start);
    link.onTap = [raw, onLink = in.onLink, onRefused = in.onRefusedLink] {
      if (const auto target = safeLinkTarget(raw)) {
        if (onLink) onLink(*target);
      } else if (onRefused) {
        onRefused();
      }
    };
    marks.push_back(link);
  }
  std::sort(marks.begin(), marks.end(),
            [](const TlTextMention& a, const TlTextMention& b) { return a.start < b.start; });
  // Server text is drawn as plain text: the bubble text never reads markup.
  return new TlBubbleText(text, std::move(marks), outgoing);
}

QWidget* attachmentBody(const QString& icon, const QString& title, std::optional<QString> detail) {
  return new TlBubbleAttachment(icon, title, std::move(detail));
}

// The body of a bubble by content kind. Media show their basic parts; their
// players come with the media feature.
QWidget* bodyOf(const MessageRowInputs& in, const AppLocalizations& texts, bool outgoing) {
  const MessageContent& content = in.message.content;
  if (const auto* c = content.as<TextContent>()) return textBody(in, c->text, outgoing);
  const auto withCaption = [&](QWidget* media, const std::optional<QString>& caption) -> QWidget* {
    if (!caption || caption->trimmed().isEmpty()) return media;
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(media);
    layout->addWidget(textBody(in, *caption, outgoing));
    return column;
  };
  if (const auto* c = content.as<ImageContent>()) {
    return withCaption(
        attachmentBody(QStringLiteral("image"), messagePreviewText(ImageContent{c->attachment, {}}, texts),
                       formatFileSize(c->attachment.sizeBytes)),
        c->caption);
  }
  if (const auto* c = content.as<VideoContent>()) {
    return withCaption(
        attachmentBody(QStringLiteral("video"), messagePreviewText(VideoContent{c->attachment, {}}, texts),
                       formatFileSize(c->attachment.sizeBytes)),
        c->caption);
  }
  if (const auto* c = content.as<AlbumContent>()) {
    return withCaption(attachmentBody(QStringLiteral("images"), albumKindText(*c, texts), std::nullopt), c->caption);
  }
  if (const auto* c = content.as<FileContent>()) {
    return withCaption(attachmentBody(QStringLiteral("file"), c->attachment.fileName, fileDetails(c->attachment)),
                       c->caption);
  }
  if (content.is<VoiceContent>()) return attachmentBody(QStringLiteral("mic"), messagePreviewText(content, texts), {});
  if (content.is<LocationContent>()) {
    return attachmentBody(QStringLiteral("map-pin"), messagePreviewText(content, texts), {});
  }
  return attachmentBody(QStringLiteral("sticker"), messagePreviewText(content, texts), {});
}

// Opens the message menu on a secondary click.
class BubbleHost final : public QWidget {
 public:
  BubbleHost(QWidget* child, std::function<void(const QPoint&)> onMenu) : onMenu_(std::move(onMenu)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
  }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (!onMenu_) return;
    onMenu_(event->globalPos());
    event->accept();
  }

 private:
  std::function<void(const QPoint&)> onMenu_;
};

QWidget* bubbleOf(const MessageRowInputs& in, const AppLocalizations& texts) {
  const ConversationTexts& words = ConversationTexts::of(texts);
  const Message& message = in.message;
  const bool outgoing = isOutgoing(message, in.currentUserId);
  TlMessageBubbleConfig config;
  config.outgoing = outgoing;
  config.child = bodyOf(in, texts, outgoing);
  config.time = timeLabel(message, texts);
  config.tick = tickOf(message, outgoing);
  if (!outgoing && in.isGroup && in.showSender && in.senderName) config.senderName = in.senderName;
  if (message.forwardedFrom) {
    config.forwardedFrom = texts.messageForwardedFrom(displayPersonName(message.forwardedFrom->name, texts));
  }
  if (message.replyTo) {
    const QString author = in.currentUserId && message.replyTo->sender.id == *in.currentUserId
                               ? words.you()
                               : displayPersonName(message.replyTo->sender.name, texts);
    config.quote = new TlBubbleQuote(author, messagePreviewText(message.replyTo->content, texts),
                                     outgoing && !message.content.is<StickerContent>());
  }
  if (message.editedAt) config.editedLabel = words.edited();
  if (message.status == MessageStatus::failed) config.mediaStyle = TlBubbleMediaStyle{false, true, true};
  config.bare = message.content.is<StickerContent>();
  config.highlighted = in.highlighted;
  auto* bubble = new TlMessageBubble(config);
  const std::optional<int> cap = in.twoPane ? std::optional<int>(kTwoPaneBubbleCap) : std::nullopt;
  return new BubbleHost(new TlMessageBubbleRow(bubble, cap), in.onMenu);
}

QWidget* notSentLine(const MessageRowInputs& in, const AppLocalizations& texts) {
  const ConversationTexts& words = ConversationTexts::of(texts);
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 4, 8, 0);
  row->setSpacing(4);
  row->addStretch(1);
  auto* note = new TlText(words.notSent(), TalvioTypography::small(), ColorRole::danger);
  row->addWidget(note);
  const QString prefix = QStringLiteral("chat.message.") + in.message.clientId;
  auto* retry = new TlText(words.tryAgain(), TalvioTypography::small().withWeight(600), ColorRole::danger);
  retry->setObjectName(prefix + QStringLiteral(".retry"));
  auto* discard = new TlText(words.delete_(), TalvioTypography::small().withWeight(600), ColorRole::inkMuted);
  discard->setObjectName(prefix + QStringLiteral(".discard"));
  row->addWidget(retry);
  row->addWidget(discard);
  struct Tap final : QObject {
    std::function<void()> fire;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonRelease && fire) {
        fire();
        return true;
      }
      return false;
    }
  };
  for (auto [widget, action] :
       {std::pair{static_cast<QWidget*>(retry), in.onRetry}, std::pair{static_cast<QWidget*>(discard), in.onDiscard}}) {
    auto* tap = new Tap;
    tap->setParent(widget);
    tap->fire = action;
    widget->installEventFilter(tap);
    widget->setCursor(Qt::PointingHandCursor);
  }
  return line;
}

QWidget* lineOf(const MessageRowInputs& in, const AppLocalizations& texts) {
  const Message& message = in.message;
  if (const auto* call = message.content.as<CallLogContent>()) {
    const bool outgoing = isOutgoing(message, in.currentUserId);
    TlCallEntry::Config config;
    config.label = texts.chatListPreviewAlbumCaption(callLogText(*call, texts, outgoing), timeLabel(message, texts));
    config.icon = call->media == CallMedia::video ? TlCallIcon::video : TlCallIcon::phone;
    config.alert = call->result == CallResult::missed && !outgoing;
    // A call back goes to the direct chat's peer, never to whatever sender id
    // the entry carries.
    if (!outgoing && !in.isGroup && call->result == CallResult::missed && in.peerId && in.onCallBack) {
      config.actionLabel = ConversationTexts::of(texts).callBack();
      config.onAction = [onCallBack = in.onCallBack, peer = *in.peerId, video = call->media == CallMedia::video] {
        onCallBack(peer, video);
      };
      config.actionKey = QStringLiteral("chat.message.") + message.clientId + QStringLiteral(".callBack");
    }
    return new TlCallEntry(config);
  }
  return new TlThreadLine(messagePreviewText(message.content, texts));
}

}  // namespace

bool isOutgoing(const Message& message, const std::optional<QString>& currentUserId) {
  return currentUserId && !currentUserId->isEmpty() && *currentUserId == message.senderId;
}

bool isEventRow(const Message& message) {
  return message.content.is<SystemContent>() || message.content.is<CallLogContent>();
}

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
  if (in.unreadDividerAbove) {
    auto* divider = new TlThreadLine(ConversationTexts::of(texts).unreadDivider());
    divider->setObjectName(QStringLiteral("chat.unreadDivider"));
    column->addWidget(divider);
    column->addSpacing(8);
  }
  if (isEventRow(in.message)) {
    column->addWidget(lineOf(in, texts));
  } else {
    column->addWidget(bubbleOf(in, texts));
    if (in.message.status == MessageStatus::failed) column->addWidget(notSentLine(in, texts));
  }
  return row;
}

}  // namespace talvio
