/*
 * Result types for the searches and the functions that read them. Hits in the combined and
 * sectioned searches carry the chat they belong to, while hits inside one chat do not. Combined
 * sections report only whether more exists through hasMore; the paged answers share one template
 * and carry a cursor instead.
 */
#pragma once

// The answers of the message searches: the overview of all sections, one
// section page by page, and one chat. Read only.

#include "core/utils/json/json.h"
#include "features/messages/data/api/dto/media_response_dto.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace talvio {

// privateChat rather than private, which is a C++ keyword. The wire words are "PRIVATE" and
// "GROUP"; anything else reads as unknown.
enum class SearchChatTypeDto { privateChat, group, unknown };

struct SearchMessageChatDto {
  static constexpr const char* kTypeName = "SearchMessageChatDto";
  QString id;
  SearchChatTypeDto type = SearchChatTypeDto::unknown;
  // Unset when the answer gives no title.
  std::optional<QString> title;
  bool operator==(const SearchMessageChatDto&) const = default;
  static SearchMessageChatDto fromJson(const Json& json);
};

struct SearchMessageSenderDto {
  static constexpr const char* kTypeName = "SearchMessageSenderDto";
  QString id;
  QString name;
  bool operator==(const SearchMessageSenderDto&) const = default;
  static SearchMessageSenderDto fromJson(const Json& json);
};

struct SearchMessageDto {
  static constexpr const char* kTypeName = "SearchMessageDto";
  QString messageId;
  // Required, unlike sender: a hit without a readable chat is not produced.
  SearchMessageChatDto chat;
  std::optional<qint64> seq;
  std::optional<QDateTime> createdAt;
  std::optional<SearchMessageSenderDto> sender;
  // Empty when the answer has no snippet, so emptiness does not mean a failed read.
  QString snippet;
  bool operator==(const SearchMessageDto&) const = default;
  static SearchMessageDto fromJson(const Json& json);
};

struct SearchMediaDto {
  static constexpr const char* kTypeName = "SearchMediaDto";
  QString messageId;
  SearchMessageChatDto chat;
  // Required for the hit, and read by the same MediaResponseDto::fromJson that belongs to that
  // record.
  MediaResponseDto media;
  std::optional<qint64> seq;
  std::optional<QDateTime> createdAt;
  bool operator==(const SearchMediaDto&) const = default;
  static SearchMediaDto fromJson(const Json& json);
};

// Has no chat record, since the search is already bound to one chat, and gives the sender as a
// bare id without a name.
struct SearchInChatItemDto {
  static constexpr const char* kTypeName = "SearchInChatItemDto";
  QString messageId;
  std::optional<qint64> seq;
  std::optional<QDateTime> createdAt;
  std::optional<QString> senderId;
  QString snippet;
  bool operator==(const SearchInChatItemDto&) const = default;
  static SearchInChatItemDto fromJson(const Json& json);
};

struct SearchAllMessagesDto {
  static constexpr const char* kTypeName = "SearchAllMessagesDto";
  QList<SearchMessageDto> items;
  // False when the key is missing, so an absent flag reads as the end of the results.
  bool hasMore = false;
  bool operator==(const SearchAllMessagesDto&) const = default;
  static SearchAllMessagesDto fromJson(const Json& json);
};

struct SearchAllMediaDto {
  static constexpr const char* kTypeName = "SearchAllMediaDto";
  QList<SearchMediaDto> items;
  bool hasMore = false;
  bool operator==(const SearchAllMediaDto&) const = default;
  static SearchAllMediaDto fromJson(const Json& json);
};

// An unset section was missing or unreadable; a set section with empty items was read but gave no
// hits. Keep the two apart when showing results.
struct SearchAllResponseDto {
  static constexpr const char* kTypeName = "SearchAllResponseDto";
  std::optional<SearchAllMessagesDto> messages;
  std::optional<SearchAllMediaDto> media;
  // Shares its type with media; only the key in the answer tells them apart.
  std::optional<SearchAllMediaDto> files;
  bool operator==(const SearchAllResponseDto&) const = default;
  static SearchAllResponseDto fromJson(const Json& json);
};

// A section or chat page: the readable items and the next cursor.
template <class Item>
struct SearchPageDto {
  QList<Item> data;
  // Unset when the answer holds no cursor.
  std::optional<QString> nextCursor;
};
using SearchMessagesPageDto = SearchPageDto<SearchMessageDto>;
using SearchMediaPageDto = SearchPageDto<SearchMediaDto>;
using SearchInChatPageDto = SearchPageDto<SearchInChatItemDto>;

// Raise JsonFormatError "expected a JSON object", or the errors of requireReadableList on "data".
SearchMessagesPageDto readSearchMessagesPage(const Json& answer);
SearchMediaPageDto readSearchMediaPage(const Json& answer);
SearchInChatPageDto readSearchInChatPage(const Json& answer);
// Requires only that the answer is an object. Unlike the page readers it makes no check on the
// lists, so an unreadable section comes back unset.
SearchAllResponseDto readSearchAll(const Json& answer);

}  // namespace talvio
