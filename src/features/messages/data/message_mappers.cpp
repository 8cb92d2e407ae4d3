/*
 * Turns server message records into the application's domain messages and builds the send and edit
 * requests that go back. An incoming record goes through messageFromDto, which gets its body from
 * contentFromDto and then adds sender, times, quote, mentions and reactions; a system record
 * branches there into a call log or a system event. When no body can be built the result is
 * nullopt, so callers must expect some records to yield no message. Names and quotes come from
 * lookup functions the caller passes in, and no mutable state is kept between calls. On the way
 * out, mention ranges are computed against the very text that is sent.
 */
#include "features/messages/data/message_mappers.h"

#include "features/messages/application/mentions.h"

#include "core/utils/json/strict_json.h"
#include "features/messages/data/attachment_mappers.h"
#include "features/messages/domain/sticker_image_uri.h"

#include <QRegularExpression>

#include <cmath>
#include <nlohmann/json.hpp>

namespace talvio {

namespace {

using std::chrono::microseconds;

// Absent, empty and whitespace-only text all count as blank.
bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// Text that has any words is returned as it came, with its outer spaces: " hi " stays " hi ",
// while "  " becomes nullopt.
std::optional<QString> unlessBlank(const std::optional<QString>& text) {
  if (isBlank(text)) return std::nullopt;
  return text;
}

// A missing key, or a value that is not an object, reads as JSON null, so callers need no presence
// check. The null is static because a reference is returned; a found entry is a reference into the
// object, which must outlive its use.
const Json& entry(const Json& object, const char* key) {
  static const Json kNull;
  const auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

// An id or title sent as "" takes the same path as one that was not sent.
std::optional<QString> nonEmptyString(const Json& value) {
  auto text = stringValue(value);
  if (!text || text->isEmpty()) return std::nullopt;
  return text;
}

// Upper case, letters A to Z only: call_ended, call.ended and CallEnded are all CALLENDED.
QString eventKindOf(const Json& event) {
  const auto kind = stringValue(entry(event, "kind"));
  // The empty kind matches none of the kind lists, so an event without a kind ends as a plain text
  // line.
  if (!kind) return {};
  QString letters;
  for (const QChar ch : kind->toUpper()) {
    if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) letters.append(ch);
  }
  return letters;
}

// The comparison is exact, so the listed kinds must be spelled the way eventKindOf returns them:
// capital letters without separators.
bool isOneOf(const QString& kind, std::initializer_list<const char*> kinds) {
  return std::any_of(kinds.begin(), kinds.end(), [&](const char* k) { return kind == QLatin1String(k); });
}

// The first medium of the preferred kind, else the first of any kind.
std::optional<Attachment> preferredAttachment(const QList<MediaResponseDto>& media, MediaKindDto preferred,
                                              const MediaResponseDto** chosen = nullptr) {
  if (media.isEmpty()) return std::nullopt;
  const auto it = std::find_if(media.begin(), media.end(), [&](const auto& m) { return m.kind == preferred; });
  const MediaResponseDto& item = it == media.end() ? media.front() : *it;
  // The pointer refers to an element of the media list, so it is valid only as long as that list;
  // with empty media it is left untouched.
  if (chosen) *chosen = &item;
  return attachmentFromMedia(item);
}

Attachment placeholderAttachment(const QString& fileName, const QString& mimeType) {
  Attachment attachment;
  attachment.fileName = fileName;
  attachment.mimeType = mimeType;
  return attachment;
}

// The result alone can't tell an event that is no role change from a role change whose role is
// missing or unreadable, since both give nullopt. isRoleChange separates them, so the caller can
// show the server's words for the second.
std::optional<GroupRole> roleOfKind(const QString& kind, const Json& event, bool* isRoleChange) {
  *isRoleChange = true;
  if (isOneOf(kind, {"ADMINPROMOTED", "MEMBERPROMOTED", "PROMOTED", "ADMINADDED", "MADEADMIN"}))
    return GroupRole::admin;
  if (isOneOf(kind, {"ADMINDEMOTED", "MEMBERDEMOTED", "DEMOTED", "ADMINREMOVED"})) return GroupRole::member;
  if (isOneOf(kind, {"OWNERCHANGED", "OWNERTRANSFERRED", "OWNERSHIPTRANSFERRED", "NEWOWNER"})) return GroupRole::owner;
  if (isOneOf(kind, {"ROLECHANGED", "MEMBERROLECHANGED"})) {
    const auto role = stringValue(entry(event, "role"));
    if (!role) return std::nullopt;
    return GroupRole::tryParse(role->toLower());
  }
  *isRoleChange = false;
  return std::nullopt;
}

}  // namespace

// The time given to a message whose record has no creation time, so that sentAt is valid even
// then.
QDateTime messageEpoch() {
  static const QDateTime kEpoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  return kEpoch;
}

// Gives nullopt for a deleted record, for one with no chat id from either source, and for one
// whose body can't be built.
std::optional<Message> messageFromDto(const MessageResponseDto& dto, const std::optional<QString>& chatId,
                                      const std::optional<QString>& clientId, const NameOf& nameOf,
                                      const QuoteOf& quoteOf) {
  if (dto.deleted || dto.deletedAt) return std::nullopt;
  // The record's own chat id wins; the caller's is used when the record has none or an empty one.
  const auto chat = dto.chatId && !dto.chatId->isEmpty() ? dto.chatId : chatId;
  if (!chat) return std::nullopt;

  // The caller's name for an id comes first, then the name in the record if the id is its
  // sender's. Otherwise the name stays empty, which withServerWordsForUnknown later takes as a
  // sign to use the server's words. It captures by reference, so it must not outlive this call.
  const PersonLookup lookup = [&dto, &nameOf](const std::optional<QString>& id) {
    PersonRef ref{id.value_or(QString()), QString()};
    if (id && nameOf) {
      if (const auto name = nameOf(*id); name && !name->isEmpty()) {
        ref.name = *name;
        return ref;
      }
    }
    if (id && dto.sender && dto.sender->id == *id) ref.name = dto.sender->name;
    return ref;
  };
  auto content = contentFromDto(dto, lookup);
  if (!content) return std::nullopt;

  // A system record may come without a sender; the person is then read from the event itself, the
  // caller for an ended call and the actor for other events.
  std::optional<QString> fallbackSender;
  if (dto.systemEvent) {
    if (callLogFromSystemEvent(dto.systemEvent)) {
      fallbackSender = nonEmptyString(entry(dto.systemEvent->json(), "callerId"));
    } else {
      fallbackSender = stringValue(entry(dto.systemEvent->json(), "actorId"));
    }
  }

  Message message;
  // Without a client id from the caller one is derived from the server id, by the same function
  // sharedMediaMessageFromDto uses, so both give one message the same client id.
  message.clientId = clientId.value_or(clientIdForServerMessage(dto.id));
  message.chatId = *chat;
  message.senderId = dto.sender ? dto.sender->id : fallbackSender.value_or(QString());
  message.sentAt = dto.createdAt.value_or(messageEpoch());
  // Any status other than read, whatever it is, becomes sent.
  message.status = dto.status == MessageStatusDto::read ? MessageStatus::read : MessageStatus::sent;
  message.content = std::move(*content);
  message.id = dto.id;
  message.seq = dto.seq;
  message.editedAt = dto.editedAt;
  // An edited record without an update time takes the edit time; with neither, the field stays
  // empty.
  message.updatedAt = dto.updatedAt ? dto.updatedAt : dto.editedAt;
  message.replyTo = quoteFromDto(dto.replyTo, quoteOf);
  if (dto.forwardedFrom) message.forwardedFrom = PersonRef{dto.forwardedFrom->id, dto.forwardedFrom->name};
  message.mentions = mentionsFromDto(dto.mentions);
  message.reactions = reactionsFromDto(dto.reactions);
  return message;
}

// Builds the body by the declared type, and returns nullopt when what that type needs is missing,
// which makes messageFromDto drop the message.
std::optional<MessageContent> contentFromDto(const MessageResponseDto& dto, const PersonLookup& lookup) {
  const auto words = unlessBlank(dto.text);
  // Images and videos are gathered in record order whatever the declared type, so that an album
  // may mix them.
  QList<Attachment> visual;
  for (const auto& media : dto.media) {
    if (media.kind == MediaKindDto::image || media.kind == MediaKindDto::video)
      visual.append(attachmentFromMedia(media));
  }
  switch (dto.type) {
    case MessageTypeDto::text:
    case MessageTypeDto::unknown:
      // A type this client does not know is still shown if it carries words.
      if (!words) return std::nullopt;
      return TextContent{*words};
    case MessageTypeDto::image:
    case MessageTypeDto::video: {
      // Two or more pictures or videos make an album, whichever of the two types was declared.
      // With one or none the single-medium path below decides.
      if (visual.size() >= 2) return AlbumContent{visual, words};
      const bool image = dto.type == MessageTypeDto::image;
      // The declared type picks the content class, while the medium may be of another kind: an
      // image message whose only medium is a video gives ImageContent around that video.
      const auto attachment = preferredAttachment(dto.media, image ? MediaKindDto::image : MediaKindDto::video);
      if (!attachment) return std::nullopt;
      if (image) return ImageContent{*attachment, words};
      return VideoContent{*attachment, words};
    }
    case MessageTypeDto::file: {
      const auto attachment = preferredAttachment(dto.media, MediaKindDto::file);
      if (!attachment) return std::nullopt;
      return FileContent{*attachment, words};
    }
    case MessageTypeDto::voice: {
      // The waveform is read from the record's medium rather than from the attachment, so the
      // chosen medium is needed too. It is set whenever an attachment was found.
      const MediaResponseDto* medium = nullptr;
      const auto attachment = preferredAttachment(dto.media, MediaKindDto::audio, &medium);
      if (!attachment) return std::nullopt;
      return VoiceContent{*attachment, attachment->duration.value_or(microseconds(0)),
                          waveformFromLevels(medium->waveform)};
    }
    case MessageTypeDto::sticker:
      if (!dto.sticker) return std::nullopt;
      return StickerContent{dto.sticker->setId, dto.sticker->id,
                            StickerImageUri::of(dto.sticker->setId, dto.sticker->id), dto.sticker->emoji};
    case MessageTypeDto::location: {
      // A place that is on no map is no location; an accuracy that is no
      // distance is none.
      if (!dto.location || !isPlaceOnEarth(dto.location->latitude, dto.location->longitude)) return std::nullopt;
      const std::optional<double> accuracy = dto.location->accuracyMeters;
      // NaN, infinity, -1 and 5.0e7 are all refused here, but the place itself is kept without an
      // accuracy.
      const bool usable = accuracy && std::isfinite(*accuracy) && *accuracy >= 0 && *accuracy <= 4.0e7;
      return LocationContent{dto.location->latitude, dto.location->longitude,
                             usable ? accuracy : std::nullopt};
    }
    case MessageTypeDto::system: {
      // Ended calls must be tried first: systemEventFromDto has no case for their kind and would
      // turn them into a plain text line.
      if (auto log = callLogFromSystemEvent(dto.systemEvent)) return *log;
      if (!dto.systemEvent) return SystemContent{OtherSystemEvent{words}};
      const auto event = withServerWordsForUnknown(systemEventFromDto(*dto.systemEvent, lookup, words), words);
      // Unpin events end here, and the whole message is dropped rather than shown as an empty
      // line.
      if (!event) return std::nullopt;
      return SystemContent{*event};
    }
  }
  return std::nullopt;
}

// Returns nullopt for every event other than an ended call, so callers also use it as the test for
// one.
std::optional<CallLogContent> callLogFromSystemEvent(const std::optional<JsonValue>& event) {
  if (!event || eventKindOf(event->json()) != QLatin1String("CALLENDED")) return std::nullopt;
  const Json& json = event->json();
  const auto outcome = stringValue(entry(json, "outcome"));
  CallLogContent log;
  // A missing or unfamiliar outcome counts as missed.
  log.result = outcome == QLatin1String("COMPLETED")  ? CallResult::answered
               : outcome == QLatin1String("DECLINED") ? CallResult::declined
                                                      : CallResult::missed;
  const auto callKind = stringValue(entry(json, "callKind"));
  // The kind is compared without regard to case, and anything but video, including no kind, is a
  // voice call.
  log.media = callKind && callKind->toUpper() == QLatin1String("VIDEO") ? CallMedia::video : CallMedia::voice;
  const Json& seconds = entry(json, "durationSec");
  // A duration is kept for answered calls alone. It is rounded to whole seconds and never
  // negative: 61.5 becomes 62 and -3 becomes 0.
  if (log.result == CallResult::answered && seconds.is_number()) {
    const double value = seconds.get<double>();
    log.duration = std::chrono::seconds(value < 0 ? 0 : std::llround(value));
  }
  return log;
}

// Two results must be kept apart: nullopt means that no line is shown, while OtherSystemEvent
// means a line made of the server's words, used when the kind is unknown or lacks a detail its own
// event needs.
std::optional<SystemEvent> systemEventFromDto(const JsonValue& event, const PersonLookup& lookup,
                                              const std::optional<QString>& words) {
  const Json& json = event.json();
  const QString kind = eventKindOf(json);
  if (isOneOf(kind, {"MESSAGEUNPINNED", "UNPINNED", "PINSCLEARED"})) return std::nullopt;

  // An empty actor id counts as no actor, which matters for the automatic ownership change below.
  const auto actorId = nonEmptyString(entry(json, "actorId"));
  const PersonRef by = lookup(actorId);
  const Json& byAdmin = entry(json, "byAdmin");
  const bool byAdministrator = byAdmin.is_boolean() && byAdmin.get<bool>();
  QList<PersonRef> targets;
  for (const auto& id : entry(json, "targetIds").is_array() ? entry(json, "targetIds") : Json::array()) {
    if (id.is_string()) targets.append(lookup(stringValue(id)));
  }
  // The single target goes after the listed ones, so the events that use targets.front() prefer
  // the first of targetIds when both are sent.
  if (const auto id = stringValue(entry(json, "targetId"))) targets.append(lookup(id));
  const auto title = nonEmptyString(entry(json, "title"));
  const SystemEvent fallback = OtherSystemEvent{words};

  if (isOneOf(kind, {"MESSAGEPINNED", "PINNED"})) {
    return MessagePinnedEvent{by, nonEmptyString(entry(json, "messageId"))};
  }
  if (isOneOf(kind, {"GROUPCREATED", "CHATCREATED", "CREATED"})) {
    if (!title) return fallback;
    return GroupCreatedEvent{by, *title, byAdministrator};
  }
  if (isOneOf(kind, {"MEMBERSADDED", "MEMBERADDED", "ADDED", "MEMBERSJOINED", "MEMBERJOINED", "JOINED"})) {
    if (targets.isEmpty()) return fallback;
    return MembersAddedEvent{by, targets, byAdministrator};
  }
  if (isOneOf(kind, {"MEMBERSREMOVED", "MEMBERREMOVED", "REMOVED", "MEMBERKICKED", "KICKED"})) {
    if (targets.isEmpty()) return fallback;
    // One person is named here, so further targets of the same event are not carried over.
    return MemberRemovedEvent{by, targets.front(), byAdministrator};
  }
  if (isOneOf(kind, {"MEMBERLEFT", "LEFT", "LEFTGROUP"})) {
    // Whoever left is the target if there is one, else the actor, since a person who leaves may be
    // recorded as either.
    return MemberLeftEvent{targets.isEmpty() ? by : targets.front()};
  }
  if (isOneOf(kind, {"GROUPRENAMED", "RENAMED", "TITLECHANGED", "GROUPTITLECHANGED", "TITLEUPDATED"})) {
    if (!title) return fallback;
    return GroupRenamedEvent{by, *title, byAdministrator};
  }
  // Removing the photo and replacing it give the same event.
  if (isOneOf(kind, {"GROUPPHOTOCHANGED", "PHOTOCHANGED", "PHOTOUPDATED", "GROUPPHOTOUPDATED", "PHOTOREMOVED",
                     "GROUPPHOTOREMOVED"})) {
    return GroupPhotoChangedEvent{by};
  }
  bool isRoleChange = false;
  const auto role = roleOfKind(kind, json, &isRoleChange);
  if (isRoleChange) {
    if (!role || targets.isEmpty()) return fallback;
    // A new owner with neither an actor nor an administrator behind the change is taken as
    // automatic. The same event with an actorId names that actor instead.
    const bool automatic = *role == GroupRole::owner && !actorId && !byAdministrator;
    return RoleChangedEvent{by, targets.front(), *role, byAdministrator, automatic};
  }
  return fallback;
}

// Swaps an event for the server's own sentence when a person that line has to name has no known
// name. Without such words the event stays as it is, as there is nothing to replace it with.
std::optional<SystemEvent> withServerWordsForUnknown(const std::optional<SystemEvent>& event,
                                                     const std::optional<QString>& words) {
  if (!event || isBlank(words)) return event;
  const auto named = peopleNamedIn(*event);
  const bool nameless = std::any_of(named.begin(), named.end(), [](const auto& p) { return isBlank(p.name); });
  if (nameless) return SystemEvent(OtherSystemEvent{words->trimmed()});
  return event;
}

// Lists the people whose missing name makes withServerWordsForUnknown fall back. For most events
// that is the actor; when an administrator acted, it is the affected member or members, or nobody
// for a group's creation or renaming. An OtherSystemEvent gives an empty list and so is never
// replaced.
QList<PersonRef> peopleNamedIn(const SystemEvent& event) {
  if (const auto* e = event.as<MessagePinnedEvent>()) return {e->by};
  if (const auto* e = event.as<RoleChangedEvent>()) return {e->byAdministrator || e->automatic ? e->member : e->by};
  if (const auto* e = event.as<GroupPhotoChangedEvent>()) return {e->by};
  if (const auto* e = event.as<MemberLeftEvent>()) return {e->member};
  if (const auto* e = event.as<GroupRenamedEvent>()) return e->byAdministrator ? QList<PersonRef>{} : QList{e->by};
  if (const auto* e = event.as<GroupCreatedEvent>()) return e->byAdministrator ? QList<PersonRef>{} : QList{e->by};
  if (const auto* e = event.as<MemberRemovedEvent>()) return {e->byAdministrator ? e->member : e->by};
  if (const auto* e = event.as<MembersAddedEvent>()) return e->byAdministrator ? e->members : QList{e->by};
  return {};
}

// Builds content from a type and a short snippet alone, for a quote whose full message is not at
// hand. Attachments carry just a general MIME type, and a file also its name, so they can be
// labelled but have no media id.
MessageContent previewContentOf(MessageTypeDto type, const std::optional<QString>& snippet) {
  const QStringList mediaWords{QStringLiteral("photo"), QStringLiteral("video")};
  switch (type) {
    case MessageTypeDto::image:
      // A snippet that is merely the word "Photo" is no caption and gives nullopt; "Photo of the
      // lake" is kept.
      return ImageContent{placeholderAttachment({}, QStringLiteral("image/*")), ownWords(snippet, mediaWords)};
    case MessageTypeDto::video:
      return VideoContent{placeholderAttachment({}, QStringLiteral("video/*")), ownWords(snippet, mediaWords)};
    case MessageTypeDto::file:
      return FileContent{placeholderAttachment(fileNameOf(snippet), QStringLiteral("application/octet-stream")),
                         std::nullopt};
    case MessageTypeDto::voice:
      return VoiceContent{placeholderAttachment({}, QStringLiteral("audio/*")), microseconds(0), {}};
    case MessageTypeDto::sticker:
      return StickerContent{};
    case MessageTypeDto::location:
      return LocationContent{0.0, 0.0, std::nullopt};
    case MessageTypeDto::system:
      return SystemContent{OtherSystemEvent{ownWords(snippet, {})}};
    case MessageTypeDto::text:
    case MessageTypeDto::unknown:
      break;
  }
  return TextContent{snippet.value_or(QString())};
}

QString fileNameOf(const std::optional<QString>& snippet) {
  const QString name = snippet.value_or(QString()).trimmed();
  // "File: report.pdf" gives "report.pdf": the five characters of the prefix are cut and the space
  // after it trimmed.
  if (name.toLower().startsWith(QLatin1String("file:"))) return name.mid(5).trimmed();
  return name;
}

// The placeholders must be given in lower case, because the snippet is lowered before the
// comparison. The words returned keep their own case.
std::optional<QString> ownWords(const std::optional<QString>& snippet, const QStringList& placeholders) {
  const QString words = snippet.value_or(QString()).trimmed();
  if (words.isEmpty() || placeholders.contains(words.toLower())) return std::nullopt;
  return words;
}

std::optional<QuotedMessage> quoteFromDto(const std::optional<MessageReplyDto>& reply, const QuoteOf& quoteOf) {
  if (!reply || reply->deleted) return std::nullopt;
  if (quoteOf) {
    // The caller's quote is preferred, as it may hold more than the snippet; if it has none, the
    // preview below is built without a sender id.
    if (auto quote = quoteOf(reply->id)) return quote;
  }
  return QuotedMessage{reply->id, PersonRef{QString(), reply->senderName.value_or(QString())},
                       previewContentOf(reply->type, reply->textSnippet)};
}

// Builds the quote from a full message fetched for a reply. An answer with another id, or one
// deleted meanwhile, gives nullopt.
std::optional<QuotedMessage> quoteFromAnswer(const MessageResponseDto& message, const MessageReplyDto& reply) {
  if (message.id != reply.id || message.deleted || message.deletedAt) return std::nullopt;
  // No names are known here, so a quoted system line that must name someone falls back to the
  // server's words when there are any.
  const PersonLookup anonymous = [](const std::optional<QString>& id) {
    return PersonRef{id.value_or(QString()), QString()};
  };
  auto content = contentFromDto(message, anonymous);
  if (!content) return std::nullopt;
  QString name = message.sender ? message.sender->name.trimmed() : QString();
  // The name carried by the reply fills in when the fetched message has no sender or a blank name.
  if (name.isEmpty()) name = reply.senderName.value_or(QString());
  return QuotedMessage{message.id, PersonRef{message.sender ? message.sender->id : QString(), name},
                       std::move(*content)};
}

QList<MessageReaction> reactionsFromDto(const QList<ReactionSummaryDto>& reactions) {
  QList<MessageReaction> result;
  for (const auto& summary : reactions) {
    // A summary with a count of zero or no emoji is left out, so each reaction in the result has
    // at least one person behind it.
    if (summary.count >= 1 && !summary.emoji.isEmpty()) {
      result.append(MessageReaction{summary.emoji, summary.count, summary.reactedByMe});
    }
  }
  return result;
}

// Keeps just who is mentioned, each once; the positions in the text are dropped and are computed
// again by mentionDtosFor when sending.
std::set<QString> mentionsFromDto(const QList<MentionDto>& mentions) {
  std::set<QString> ids;
  for (const auto& mention : mentions) {
    if (!mention.userId.isEmpty()) ids.insert(mention.userId);
  }
  return ids;
}

QList<MessageReactor> reactorsFromDto(const ReactionListResponseDto& dto) {
  QList<MessageReactor> reactors;
  for (const auto& item : dto.data) reactors.append(MessageReactor{{item.user.id, item.user.name}, item.emoji});
  return reactors;
}

// Makes a message of one shared item, without caption, quote or reactions. Media other than images
// and videos give nullopt. Items with the same messageId get the same id and clientId, so neither
// tells them apart.
std::optional<Message> sharedMediaMessageFromDto(const SharedMediaItemDto& item, const QString& chatId) {
  const Attachment attachment = attachmentFromMedia(item.media);
  std::optional<MessageContent> content;
  if (item.media.kind == MediaKindDto::image) content = ImageContent{attachment, std::nullopt};
  if (item.media.kind == MediaKindDto::video) content = VideoContent{attachment, std::nullopt};
  if (!content) return std::nullopt;
  Message message;
  message.clientId = clientIdForServerMessage(item.messageId);
  message.chatId = chatId;
  message.senderId = item.senderId.value_or(QString());
  message.sentAt = item.createdAt.value_or(messageEpoch());
  message.status = MessageStatus::sent;
  message.content = std::move(*content);
  message.id = item.messageId;
  message.seq = item.seq;
  return message;
}

namespace {

// Mentions found beyond this number are left out of the request, while their words stay in the
// text.
constexpr qsizetype kMaxMentions = 25;
// A larger album is refused as a whole instead of being cut.
constexpr qsizetype kMaxAlbumItems = 10;

}  // namespace

// Here unknown means that the album can't be sent, which sendMessageDtoFor turns into nullopt.
// Mixed albums are already refused at this point, so a single video means that the whole album is
// video.
MessageTypeDto albumTypeOf(const AlbumContent& album) {
  if (album.items.isEmpty() || album.items.size() > kMaxAlbumItems || album.isMixed()) return MessageTypeDto::unknown;
  return album.videoCount() >= 1 ? MessageTypeDto::video : MessageTypeDto::image;
}

QList<MentionDto> mentionDtosFor(const QString& text, const std::set<QString>& mentionIds,
                                 const MentionDisplayNames& names) {
  QList<MentionDto> mentions;
  if (mentionIds.empty()) return mentions;
  MentionNames candidates;
  for (const QString& id : mentionIds) {
    const auto it = names.constFind(id);
    // A person without a known display name can't be found in the text and is skipped.
    if (it != names.constEnd()) candidates.append({id, *it});
  }
  for (const MentionRange& range : findMentions(text, candidates)) {
    if (mentions.size() >= kMaxMentions) break;
    // The range's end is exclusive while the request wants a length: start 3 and end 8 give a
    // length of 5.
    mentions.append(MentionDto{range.userId, range.start, range.end - range.start});
  }
  return mentions;
}

EditMessageDto editMessageDtoFor(const QString& text, const std::optional<std::set<QString>>& mentionIds,
                                 const MentionDisplayNames& names) {
  EditMessageDto dto;
  dto.text = text;
  // With no mention set the field is left alone, whereas an empty set still assigns an empty list,
  // so the two cases stay distinct in the request.
  if (mentionIds) dto.mentions = mentionDtosFor(text, *mentionIds, names);
  return dto;
}

// Returns nullopt for what can't be sent: call logs, system lines and albums that albumTypeOf
// refuses. Attachments are sent by their ids, so these must already be filled in.
std::optional<SendMessageDto> sendMessageDtoFor(const OutgoingMessage& message, const MentionDisplayNames& names) {
  SendMessageDto dto;
  dto.clientMessageId = message.clientId;
  std::optional<QString> text;
  // Shared by the kinds that carry exactly one attachment, so type, media id and caption are set
  // together.
  const auto single = [&](MessageTypeDto type, const Attachment& attachment, const std::optional<QString>& caption) {
    dto.type = type;
    dto.mediaIds = QStringList{attachment.id};
    text = caption;
  };
  // Call logs and system lines are never sent.
  const bool sent = message.content.visit(Overloaded{
      [&](const TextContent& c) {
        dto.type = MessageTypeDto::text;
        text = c.text;
        return true;
      },
      [&](const ImageContent& c) {
        single(MessageTypeDto::image, c.attachment, c.caption);
        return true;
      },
      [&](const VideoContent& c) {
        single(MessageTypeDto::video, c.attachment, c.caption);
        return true;
      },
      [&](const FileContent& c) {
        single(MessageTypeDto::file, c.attachment, c.caption);
        return true;
      },
      [&](const VoiceContent& c) {
        // Voice messages have no caption, so their request has no text and therefore no mentions
        // either.
        single(MessageTypeDto::voice, c.attachment, std::nullopt);
        return true;
      },
      [&](const StickerContent& c) {
        dto.type = MessageTypeDto::sticker;
        dto.stickerId = c.stickerId;
        return true;
      },
      [&](const LocationContent& c) {
        dto.type = MessageTypeDto::location;
        dto.location = LocationDto{c.latitude, c.longitude, c.accuracyMeters};
        return true;
      },
      [&](const AlbumContent& c) {
        dto.type = albumTypeOf(c);
        QStringList ids;
        for (const Attachment& item : c.items) ids.append(item.id);
        dto.mediaIds = ids;
        text = c.caption;
        return true;
      },
      [](const OneOf<CallLogContent, SystemContent> auto&) { return false; },
  });
  if (!sent) return std::nullopt;
  if (dto.type == MessageTypeDto::unknown) return std::nullopt;
  // A blank caption is dropped and the media goes without text. This must come before the
  // mentions, which are looked for in the final text.
  dto.text = unlessBlank(text);
  if (dto.text && !message.mentions.empty()) {
    // The ranges count positions in dto.text, so that text must not be changed after this step.
    QList<MentionDto> mentions = mentionDtosFor(*dto.text, message.mentions, names);
    if (!mentions.isEmpty()) dto.mentions = mentions;
  }
  dto.replyToId = message.replyToId;
  return dto;
}

}  // namespace talvio
