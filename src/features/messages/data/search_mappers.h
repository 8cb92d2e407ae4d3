#pragma once

// Search answers to search pages: each hit holds the server's excerpt, with the
// places where the query matched it.

#include "features/messages/data/api/dto/search_dto.h"
#include "features/messages/domain/message_search.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace talvio {

MessageSearchHit snippetHit(const QString& chatId, const MessageContent& content, const QString& messageId,
                            const QString& query, const QString& senderId, const std::optional<QDateTime>& createdAt,
                            const std::optional<qint64>& seq);
MessageSearchHit searchHitFromMessage(const SearchMessageDto& item, const QString& query);
// None for voice messages and unknown media.
std::optional<MessageSearchHit> searchHitFromMedia(const SearchMediaDto& item, const QString& query);
// Text hits first (one per message), then one per medium of messages not found
// by text; newest first.
QList<MessageSearchHit> searchHitsFromAll(const SearchAllResponseDto& answer, const QString& query);

MessageSearchPage searchPageFromAll(const SearchAllResponseDto& answer, const QString& query);
MessageSearchPage searchPageFromSection(MessageSearchSection section, const Json& answer, const QString& query);
MessageSearchPage searchPageFromChat(const QString& chatId, const SearchInChatPageDto& page, const QString& query);

}  // namespace talvio
