/*
 * Writes push payloads as JSON or diagnostic text, takes a snapshot of a chat's counters, and
 * remembers which messages and reactions were already announced. Both writers go through the
 * variant's alternatives one by one and share the helpers for times, flags and optional text. The
 * Recent methods each build a text key from what identifies an event and pass it to add, which
 * answers true only if the key is not among those still remembered. All kinds of key share one set
 * and one queue, and so one capacity.
 */
#include "features/notifications/domain/push_payload.h"

#include <QStringList>

namespace talvio {

using namespace Qt::StringLiterals;

namespace {

// Converted to UTC first, so one instant gives one text whatever zone the value carries:
// 14:00:00.250 at UTC+2 is written as 12:00:00.250Z.
QString iso(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

QString text(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }
QString payloadFlag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// The source has millisecond precision, so the last three digits are always zero: 1234 ms gives
// 1234000.
qint64 microsOf(const QDateTime& time) { return time.toMSecsSinceEpoch() * 1000; }

Json pushPayloadToJson(const PushPayload& payload) {
  Json json = Json::object();
  if (const auto* m = std::get_if<PushNewMessage>(&payload)) {
    json["chatId"] = m->chatId.toStdString();
    json["messageId"] = m->messageId.toStdString();
    json["senderId"] = m->senderId.toStdString();
    json["sentAt"] = iso(m->sentAt).toStdString();
    json["isGroup"] = m->isGroup;
    json["mentionsMe"] = m->mentionsMe;
    json["muted"] = m->muted;
    // Checks for presence only, so a badge of 0 is still written.
    if (m->badge) json["badge"] = *m->badge;
    if (m->chatTitle) json["chatTitle"] = m->chatTitle->toStdString();
    if (m->senderName) json["senderName"] = m->senderName->toStdString();
    json["preview"] = m->preview.toJson();
    json["type"] = "message";
  } else if (const auto* r = std::get_if<PushReaction>(&payload)) {
    json["chatId"] = r->chatId.toStdString();
    json["messageId"] = r->messageId.toStdString();
    json["reactorId"] = r->reactorId.toStdString();
    json["emoji"] = r->emoji.toStdString();
    json["reactedAt"] = iso(r->reactedAt).toStdString();
    json["isGroup"] = r->isGroup;
    json["muted"] = r->muted;
    if (r->chatTitle) json["chatTitle"] = r->chatTitle->toStdString();
    if (r->reactorName) json["reactorName"] = r->reactorName->toStdString();
    json["type"] = "reaction";
  } else {
    // Takes for granted that only RemotePush is left. A new alternative in PushPayload needs its
    // own branch above, or std::get throws std::bad_variant_access here.
    const auto& remote = std::get<RemotePush>(payload);
    // Indexed by RemotePushKind, so the order must match the enum's.
    static const char* kinds[] = {"message", "reaction", "callMissed", "accessRequest"};
    json["kind"] = kinds[static_cast<int>(remote.kind)];
    if (remote.chatId) json["chatId"] = remote.chatId->toStdString();
    json["type"] = "remote";
  }
  return json;
}

QString pushPayloadToString(const PushPayload& payload) {
  QStringList parts;
  if (const auto* m = std::get_if<PushNewMessage>(&payload)) {
    parts << u"chatId: "_s + m->chatId << u"messageId: "_s + m->messageId << u"senderId: "_s + m->senderId
          << u"sentAt: "_s + iso(m->sentAt) << u"isGroup: "_s + payloadFlag(m->isGroup)
          << u"mentionsMe: "_s + payloadFlag(m->mentionsMe) << u"muted: "_s + payloadFlag(m->muted)
          << u"badge: "_s + (m->badge ? QString::number(*m->badge) : QStringLiteral("null"))
          << u"chatTitle: "_s + text(m->chatTitle) << u"senderName: "_s + text(m->senderName)
          << u"preview: "_s + m->preview.toString();
    return u"PushPayload.message("_s + parts.join(u", "_s) + u")"_s;
  }
  if (const auto* r = std::get_if<PushReaction>(&payload)) {
    parts << u"chatId: "_s + r->chatId << u"messageId: "_s + r->messageId << u"reactorId: "_s + r->reactorId
          << u"emoji: "_s + r->emoji << u"reactedAt: "_s + iso(r->reactedAt) << u"isGroup: "_s + payloadFlag(r->isGroup)
          << u"muted: "_s + payloadFlag(r->muted) << u"chatTitle: "_s + text(r->chatTitle)
          << u"reactorName: "_s + text(r->reactorName);
    return u"PushPayload.reaction("_s + parts.join(u", "_s) + u")"_s;
  }
  const auto& remote = std::get<RemotePush>(payload);
  return u"PushPayload.remote(kind: "_s + QString::number(static_cast<int>(remote.kind)) + u", chatId: "_s +
         text(remote.chatId) + u")"_s;
}

Seen Seen::of(const Chat& chat) {
  Seen seen;
  seen.unreadCount = chat.unreadCount;
  seen.mentionCount = chat.mentionCount;
  // A chat without a last message leaves both the time and the sender empty; the two are set
  // together or not at all.
  if (chat.lastMessage) {
    seen.lastSentAt = chat.lastMessage->sentAt;
    seen.lastSenderId = chat.lastMessage->sender.id;
  }
  return seen;
}

// The leading "f" keeps these keys apart from those for ids and reactions. The 0x1f separator
// keeps the parts apart: chat "a" with sender "bc" and chat "ab" with sender "c" would otherwise
// both begin with "fabc".
bool Recent::addFingerprint(const QString& chatId, const QString& senderId, const QDateTime& sentAt) {
  return add(QStringLiteral("f\x1f") + chatId + QChar(0x1f) + senderId + QChar(0x1f) +
             QString::number(microsOf(sentAt)));
}

// The time is part of the key, so the same emoji from the same person at a later time counts as
// new. Without a time the key ends in "-", which differs from the key of the same reaction with a
// time.
bool Recent::addReaction(const QString& messageId, const QString& reactorId, const QString& emoji,
                         const std::optional<QDateTime>& at) {
  return add(QStringLiteral("r\x1f") + messageId + QChar(0x1f) + reactorId + QChar(0x1f) + emoji + QChar(0x1f) +
             (at ? QString::number(microsOf(*at)) : QStringLiteral("-")));
}

// keys_ answers whether a key is known and order_ remembers its age; both must hold the same keys.
// A repeated key returns false and does not become younger. The 501st distinct key pushes out the
// first, which would then count as new again.
bool Recent::add(const QString& key) {
  if (!keys_.insert(key).second) return false;
  order_.push_back(key);
  while (order_.size() > capacity) {
    // The erase reads the key through order_.front(), so it has to come before the pop.
    keys_.erase(order_.front());
    order_.pop_front();
  }
  return true;
}

}  // namespace talvio
