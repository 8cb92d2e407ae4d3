/*
 * Decides whether a push is shown and builds the text of its notification, then packs and reads
 * back the payload that a click on it returns. decidePush() gives either a reason to skip or a set
 * of display flags, and the two builders turn those flags into a ChatNotification. Message
 * notifications also go through a ChatNotificationStack, which the caller owns and clears;
 * reactions leave it alone. payloadFor() and responseOf() are two ends of one format and have to
 * change together.
 */
#include "features/notifications/domain/notification_rules.h"

#include "core/router/location_text.h"
#include "features/notifications/domain/notification_services.h"
#include "l10n/app_localizations.h"
#include "shared/l10n/message_labels.h"
#include "l10n/notification_texts.h"

#include <nlohmann/json.hpp>

namespace talvio {

using namespace Qt::StringLiterals;

namespace {

// Blank text counts as unknown, so " " falls back just as a missing name does.
std::optional<QString> known(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

QString ruleFlag(bool value) { return value ? u"true"_s : u"false"_s; }

// A direct chat's title appears only when the sender may be shown; a group's title appears
// whenever it is known. With the sender off, a direct chat titled "Ann" becomes "Talvio", while a
// group "Team" stays "Team".
QString titleFor(const std::optional<QString>& title, bool sender, bool isGroup) {
  if (!title || (!sender && !isGroup)) return u"Talvio"_s;
  return *title;
}

}  // namespace

QString toString(const PushDecision& decision) {
  if (const auto* shown = std::get_if<PushShown>(&decision)) {
    return u"PushShown(sender: "_s + ruleFlag(shown->sender) + u", preview: "_s + ruleFlag(shown->preview) + u", sound: "_s +
           ruleFlag(shown->sound) + u", mention: "_s + ruleFlag(shown->mention) + u")"_s;
  }
  // Indexed by the reason's value, so the order has to match PushSkipReason.
  static const char* names[] = {"noSession", "notificationsOff", "paused", "chatOnScreen", "muted"};
  return u"PushSkipped(PushSkipReason."_s +
         QString::fromLatin1(names[static_cast<int>(std::get<PushSkipped>(decision).reason)]) + u")"_s;
}

// The first check that fails gives the reason, so a push that is both paused and muted reports
// paused. A mention gets past a mute but past none of the other checks. The mute that counts is
// the moment's, not the one carried in the push.
PushDecision decidePush(const PushMoment& moment, const PushNewMessage& push, const NotificationSettings& settings) {
  if (!moment.hasSession) return PushSkipped{PushSkipReason::noSession};
  if (!settings.enabled) return PushSkipped{PushSkipReason::notificationsOff};
  if (moment.paused) return PushSkipped{PushSkipReason::paused};
  if (moment.chatOnScreen) return PushSkipped{PushSkipReason::chatOnScreen};
  if (moment.muted && !push.mentionsMe) return PushSkipped{PushSkipReason::muted};
  return PushShown{settings.showSender,
                   settings.showPreview && !settings.orgHidesPreviews && !moment.previewsHiddenByPolicy, settings.sound,
                   push.mentionsMe};
}

// Borrows the rules for messages, with the reactor as the sender and the emoji as the text.
// mentionsMe is not filled in from the reaction.
PushDecision decideReaction(const PushMoment& moment, const PushReaction& push, const NotificationSettings& settings) {
  PushNewMessage asMessage;
  asMessage.chatId = push.chatId;
  asMessage.messageId = push.messageId;
  asMessage.senderId = push.reactorId;
  asMessage.sentAt = push.reactedAt;
  asMessage.isGroup = push.isGroup;
  asMessage.muted = push.muted;
  asMessage.preview = TextContent{push.emoji};
  return decidePush(moment, asMessage, settings);
}

bool isChatPath(const QString& path, const QString& chatId) {
  // The chat's segment is decoded and compared as an id: encoders differ in what
  // they leave as it is (quotes, brackets) and in the case of their hex digits.
  const QString prefix = u"/chats/"_s;
  // Without the check for an empty id, the bare path "/chats/" would match it.
  if (chatId.isEmpty() || !path.startsWith(prefix)) return false;
  const qsizetype end = path.indexOf(u'/', prefix.size());
  // For "/chats/a%20b/info" this cuts out "a%20b", which decodes to "a b"; without a further slash
  // the rest of the path is taken.
  const QString segment = path.mid(prefix.size(), end < 0 ? -1 : end - prefix.size());
  return decodePathSegment(segment) == chatId;
}

QString ChatNotification::toString() const {
  return u"ChatNotification("_s + chatId + u", count: "_s + QString::number(count) + u", mention: "_s + ruleFlag(mention) +
         u", previewShown: "_s + ruleFlag(previewShown) + u")"_s;
}

// Only the lines are capped, the count is not: after seven calls for one chat it returns 7 with
// lines three to seven.
std::pair<int, QStringList> ChatNotificationStack::add(const QString& chatId, const QString& line) {
  QStringList lines = lines_.value(chatId);
  lines.append(line);
  while (lines.size() > maxLines) lines.removeFirst();
  lines_.insert(chatId, lines);
  const int count = counts_.value(chatId) + 1;
  counts_.insert(chatId, count);
  return {count, lines};
}

// Lines and count go together; otherwise the next notification would show a total that does not
// fit its lines.
void ChatNotificationStack::clear(const QString& chatId) {
  lines_.remove(chatId);
  counts_.remove(chatId);
}

void ChatNotificationStack::clearAll() {
  lines_.clear();
  counts_.clear();
}

// Adds to the stack on each call, so it must be called once per push that is shown; a second call
// for the same push would count it twice.
ChatNotification chatNotificationFor(const std::optional<QString>& chatTitle, const PushShown& decision,
                                     const AppLocalizations& texts, const PushNewMessage& push,
                                     const std::optional<QString>& senderName, ChatNotificationStack& stack) {
  const auto title = known(chatTitle);
  const auto name = known(senderName);
  const bool withContent = decision.preview;
  // Names are put in front only in groups.
  const bool withName = push.isGroup && decision.sender && name.has_value();
  QString line;
  if (!withContent) {
    line = withName ? texts.notificationNewMessageFrom(*name) : texts.notificationNewMessages(1);
  } else {
    const QString preview = contentPreview(push.preview, texts);
    line = withName ? texts.chatListPreviewFrom(*name, preview) : preview;
  }
  // The line is stacked even when the preview is hidden, so that the count stays right. If
  // previews are allowed later, the neutral line stands among the others.
  const auto [count, lines] = stack.add(push.chatId, line);
  std::optional<QString> summary;
  if (count >= 2) summary = texts.notificationNewMessages(count);

  ChatNotification n;
  n.chatId = push.chatId;
  n.title = titleFor(title, decision.sender, push.isGroup);
  n.count = count;
  if (!withContent) {
    // With the preview hidden, a first message shows its neutral line and a third shows the text
    // for 3 new messages instead of a list.
    n.body = summary.value_or(line);
    n.previewShown = false;
  } else {
    n.body = line;
    // A single line is already the body, so the list is filled from the second on.
    if (lines.size() >= 2) n.lines = lines;
    n.summary = summary;
    n.previewShown = true;
  }
  n.mention = decision.mention;
  n.sound = decision.sound;
  n.when = push.sentAt;
  return n;
}

// Stays outside the stack: the count is 1 each time, and a reaction does not raise the chat's
// message count.
ChatNotification reactionNotificationFor(const std::optional<QString>& chatTitle, const PushShown& decision,
                                         const AppLocalizations& texts, const PushReaction& push,
                                         const std::optional<QString>& reactorName) {
  const auto title = known(chatTitle);
  const auto name = known(reactorName);
  const bool withName = push.isGroup && decision.sender && name.has_value();
  ChatNotification n;
  n.chatId = push.chatId;
  if (decision.preview) {
    n.body = withName ? texts.notificationReactionFrom(*name, push.emoji) : texts.notificationReaction(push.emoji);
  } else {
    n.body = texts.notifications().newReaction();
  }
  n.title = titleFor(title, decision.sender, push.isGroup);
  n.count = 1;
  n.mention = false;
  n.sound = decision.sound;
  n.previewShown = decision.preview;
  n.when = push.reactedAt;
  return n;
}

QString NotificationResponse::toString() const {
  // Indexed by the action's value, in the order of NotificationAction.
  static const char* names[] = {"open", "reply", "markRead"};
  return u"NotificationResponse("_s + chatId + u", NotificationAction."_s +
         QString::fromLatin1(names[static_cast<int>(action)]) + u")"_s;
}

// No seed goes in, so a chat keeps its number from one run to the next, though two chats can share
// one. An empty id gives 0x011C9DC5, the start value without its top bit.
quint32 notificationIdFor(const QString& chatId) {
  quint32 hash = 0x811C9DC5u;
  for (const char byte : chatId.toUtf8()) {
    // The cast keeps bytes above 0x7F from being sign-extended, which would change the upper bits
    // of the hash.
    hash ^= static_cast<quint8>(byte);
    hash *= 0x01000193u;
  }
  return hash & 0x7FFFFFFFu;
}

QString payloadFor(const QString& chatId, std::optional<NotificationAction> action) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["chatId"] = chatId.toStdString();
  if (action) {
    // These words are read back by responseOf(), which compares them as text.
    static const char* wire[] = {"open", "reply", "mark_read"};
    json["action"] = wire[static_cast<int>(*action)];
  }
  return QString::fromStdString(json.dump());
}

namespace {

std::optional<nlohmann::json> objectOf(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  // The limit counts UTF-8 bytes and is checked before parsing, so an oversized text is never
  // parsed.
  if (bytes.isEmpty() || bytes.size() > maxPayloadBytes) return std::nullopt;
  auto json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  return json;
}

}  // namespace

std::optional<NotificationResponse> responseOf(const QString& payload, const QString& actionId) {
  auto object = objectOf(payload);
  // The action id may itself hold the JSON object; it is tried only when the payload is not a
  // usable one.
  if (!object) object = objectOf(actionId);
  if (!object) return std::nullopt;
  const auto chat = object->find("chatId");
  if (chat == object->end() || !chat->is_string()) return std::nullopt;
  const QString chatId = QString::fromStdString(chat->get<std::string>());
  if (chatId.isEmpty() || chatId.size() > maxChatIdLength) return std::nullopt;
  // The plain action id is the fallback: payload {"chatId":"c1"} with the id "reply" gives a reply
  // to c1. An "action" key in the object wins over it.
  QString action = actionId;
  const auto given = object->find("action");
  if (given != object->end()) {
    if (!given->is_string()) return std::nullopt;
    action = QString::fromStdString(given->get<std::string>());
  }
  // Words that match neither action below end as open, and so does an action id that was the JSON
  // itself and had no "action" key.
  NotificationResponse response{chatId, NotificationAction::open};
  if (action == u"reply"_s) response.action = NotificationAction::reply;
  if (action == u"mark_read"_s) response.action = NotificationAction::markRead;
  return response;
}

NotificationTexts notificationTextsOf(const AppLocalizations& texts) {
  return NotificationTexts{texts.notifications().reply(), texts.notifications().markAsRead(),
                           texts.notifications().openApp()};
}

}  // namespace talvio
