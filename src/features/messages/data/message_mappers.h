#pragma once

// From the message records of the REST API and the realtime feed to the
// message model. Pure: whatever the backend sends, each gives a value or none,
// and a message that gives none is left out of the thread.

#include "features/messages/data/api/dto/message_request_dtos.h"
#include "features/messages/data/api/dto/message_response_dto.h"
#include "features/messages/data/api/dto/reaction_list_dto.h"
#include "features/messages/data/api/dto/shared_media_dto.h"
#include "features/messages/domain/message.h"
#include "features/messages/domain/outgoing_message.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace talvio {

// A person id (possibly none) to the PersonRef a system event names.
using PersonLookup = std::function<PersonRef(const std::optional<QString>& id)>;
using NameOf = std::function<std::optional<QString>(const QString& userId)>;
using QuoteOf = std::function<std::optional<QuotedMessage>(const QString& messageId)>;

// 1970-01-01T00:00:00Z: the sent time of a message without a creation time.
QDateTime messageEpoch();

// The message of a record, or none for a deleted message, a message without a
// chat id or a content that cannot be built.
std::optional<Message> messageFromDto(const MessageResponseDto& dto, const std::optional<QString>& chatId = {},
                                      const std::optional<QString>& clientId = {}, const NameOf& nameOf = {},
                                      const QuoteOf& quoteOf = {});

std::optional<MessageContent> contentFromDto(const MessageResponseDto& dto, const PersonLookup& lookup);

// A call-ended system event as a call-log line; none for anything else.
std::optional<CallLogContent> callLogFromSystemEvent(const std::optional<JsonValue>& event);

// The group event of a system message; none when the message is dropped (an
// unpin notice). Unknown kinds give an OtherSystemEvent with the server's words.
std::optional<SystemEvent> systemEventFromDto(const JsonValue& event, const PersonLookup& lookup,
                                              const std::optional<QString>& words);

// The server's own sentence instead of an event that would name a person
// without a name.
std::optional<SystemEvent> withServerWordsForUnknown(const std::optional<SystemEvent>& event,
                                                     const std::optional<QString>& words);

// The people whose names the thread's wording of the event shows.
QList<PersonRef> peopleNamedIn(const SystemEvent& event);

// A placeholder content for a quoted message or a chat list preview.
MessageContent previewContentOf(MessageTypeDto type, const std::optional<QString>& snippet);
// The trimmed snippet after "file:", for a placeholder's file name.
QString fileNameOf(const std::optional<QString>& snippet);
// The trimmed snippet, or none when it is empty or one of the placeholder words
// (compared in lower case).
std::optional<QString> ownWords(const std::optional<QString>& snippet, const QStringList& placeholders);

std::optional<QuotedMessage> quoteFromDto(const std::optional<MessageReplyDto>& reply, const QuoteOf& quoteOf = {});
// The quote of a replied-to message that arrived in the same batch.
std::optional<QuotedMessage> quoteFromAnswer(const MessageResponseDto& message, const MessageReplyDto& reply);

QList<MessageReaction> reactionsFromDto(const QList<ReactionSummaryDto>& reactions);
// The non-empty user ids, each once. The set keeps them in its own order.
std::set<QString> mentionsFromDto(const QList<MentionDto>& mentions);
QList<MessageReactor> reactorsFromDto(const ReactionListResponseDto& dto);
// An image or video of a chat's shared media as a message; none for other kinds.
std::optional<Message> sharedMediaMessageFromDto(const SharedMediaItemDto& item, const QString& chatId);

// Display names of the people a text may mention, by user id.
using MentionDisplayNames = QHash<QString, QString>;

// The body of a send, or none when the content cannot go as one message
// (system lines, call logs, albums that are empty, too large or mixed).
std::optional<SendMessageDto> sendMessageDtoFor(const OutgoingMessage& message, const MentionDisplayNames& names);
// Mentions go as a list (possibly empty) whenever ids are given.
EditMessageDto editMessageDtoFor(const QString& text, const std::optional<std::set<QString>>& mentionIds,
                                 const MentionDisplayNames& names);
// The first 25 mentions of the ids that have a name, by position in the text.
QList<MentionDto> mentionDtosFor(const QString& text, const std::set<QString>& mentionIds,
                                 const MentionDisplayNames& names);
// IMAGE or VIDEO for an album of 1 to 10 unmixed items; unknown otherwise.
MessageTypeDto albumTypeOf(const AlbumContent& album);

}  // namespace talvio
