/*
 * Turns search answers into typed results. The three paged searches share the readPage template,
 * which checks the shape, parses the items and then checks that the list was readable; the
 * combined search reads its sections separately, and each may be absent. Inside an item, the ids
 * and nested records read with nested are required, while times and the sender may fail without
 * losing the item.
 */
#include "features/messages/data/api/dto/search_dto.h"

#include "core/utils/json/json_errors.h"
#include "core/utils/json/lenient_json.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {

// The comparison is exact, so "group" in lower case is unknown. A missing or non-string value
// leaves word empty, which equals neither literal and also ends as unknown.
SearchChatTypeDto chatTypeOf(const Json* value) {
  const auto word = value ? stringValue(*value) : std::nullopt;
  if (word == QStringLiteral("PRIVATE")) return SearchChatTypeDto::privateChat;
  if (word == QStringLiteral("GROUP")) return SearchChatTypeDto::group;
  return SearchChatTypeDto::unknown;
}

// A missing key gives an empty list, so a caller cannot tell it from a list without items.
template <class T>
QList<T> listAt(const StrictJson& read, const char* key) {
  const Json* value = read.find(key);
  return value ? parseDtoList<T>(*value) : QList<T>{};
}

// A missing key and a value that cannot be parsed both give an empty optional; nothing is raised
// for either.
template <class T>
std::optional<T> objectAt(const StrictJson& read, const char* key) {
  const Json* value = read.find(key);
  return value ? tryParseDto<T>(*value) : std::nullopt;
}

void requireSearchObject(const Json& answer) {
  if (!answer.is_object()) throw JsonFormatError(QStringLiteral("expected a JSON object"));
}

// The type name is a parameter because SearchPageDto has no kTypeName of its own; it names the
// page in field errors.
template <class Item>
SearchPageDto<Item> readPage(const Json& answer, const char* typeName) {
  requireSearchObject(answer);
  const StrictJson read(answer, typeName);
  SearchPageDto<Item> page;
  page.data = listAt<Item>(read, "data");
  page.nextCursor = read.optionalString("nextCursor");
  // Compares the raw list with the number of items that were parsed, so it has to come after
  // listAt.
  requireReadableList(answer, "data", page.data.size());
  return page;
}

}  // namespace

SearchMessageChatDto SearchMessageChatDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  // The values are positional and must follow the declaration order id, type, title.
  return SearchMessageChatDto{read.string("id"), chatTypeOf(read.find("type")), read.optionalString("title")};
}

SearchMessageSenderDto SearchMessageSenderDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  return SearchMessageSenderDto{read.string("id"), read.stringOr("name", QString())};
}

SearchMessageDto SearchMessageDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  SearchMessageDto dto;
  dto.messageId = read.string("messageId");
  // The chat is required: a hit whose chat cannot be read fails as a whole. The sender below is
  // only dropped.
  dto.chat = read.nested("chat", SearchMessageChatDto::fromJson);
  dto.seq = read.optionalInteger("seq");
  dto.createdAt = lenientTime(read, "createdAt");
  dto.sender = objectAt<SearchMessageSenderDto>(read, "sender");
  dto.snippet = read.stringOr("snippet", QString());
  return dto;
}

SearchMediaDto SearchMediaDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  SearchMediaDto dto;
  dto.messageId = read.string("messageId");
  dto.chat = read.nested("chat", SearchMessageChatDto::fromJson);
  // Strict as well, since a media hit has nothing to show without its media record.
  dto.media = read.nested("media", MediaResponseDto::fromJson);
  dto.seq = read.optionalInteger("seq");
  dto.createdAt = lenientTime(read, "createdAt");
  return dto;
}

SearchInChatItemDto SearchInChatItemDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  SearchInChatItemDto dto;
  dto.messageId = read.string("messageId");
  dto.seq = read.optionalInteger("seq");
  dto.createdAt = lenientTime(read, "createdAt");
  dto.senderId = read.optionalString("senderId");
  dto.snippet = read.stringOr("snippet", QString());
  return dto;
}

SearchAllMessagesDto SearchAllMessagesDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  return SearchAllMessagesDto{listAt<SearchMessageDto>(read, "items"), read.booleanOr("hasMore", false)};
}

SearchAllMediaDto SearchAllMediaDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  return SearchAllMediaDto{listAt<SearchMediaDto>(read, "items"), read.booleanOr("hasMore", false)};
}

SearchAllResponseDto SearchAllResponseDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  // Each section stands alone, so an unreadable "media" leaves "messages" and "files" intact.
  // Files use the same record as media.
  return SearchAllResponseDto{objectAt<SearchAllMessagesDto>(read, "messages"),
                              objectAt<SearchAllMediaDto>(read, "media"), objectAt<SearchAllMediaDto>(read, "files")};
}

SearchMessagesPageDto readSearchMessagesPage(const Json& answer) {
  return readPage<SearchMessageDto>(answer, "SearchMessagesPageDto");
}

SearchMediaPageDto readSearchMediaPage(const Json& answer) {
  return readPage<SearchMediaDto>(answer, "SearchMediaPageDto");
}

SearchInChatPageDto readSearchInChatPage(const Json& answer) {
  return readPage<SearchInChatItemDto>(answer, "SearchInChatPageDto");
}

SearchAllResponseDto readSearchAll(const Json& answer) {
  // Only the outer shape is checked here. An empty object passes and gives three unset sections.
  requireSearchObject(answer);
  return SearchAllResponseDto::fromJson(answer);
}

}  // namespace talvio
