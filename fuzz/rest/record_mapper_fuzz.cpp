// One backend record, read as each DTO that the app maps into its own types,
// then mapped: chats, people, messages and media. Mapping may give nothing; it
// must never crash.
#include "core/utils/json/json.h"
#include "core/utils/json/lenient_json.h"
#include "features/chats/data/api/dto/chat_detail_dto.h"
#include "features/chats/data/api/dto/chat_list_dto.h"
#include "features/messages/data/api/dto/media_response_dto.h"
#include "features/messages/data/api/dto/message_response_dto.h"
#include "features/messages/data/attachment_mappers.h"
#include "features/messages/data/message_mappers.h"
#include "features/people/data/api/dto/public_user_dto.h"
#include "features/people/data/people_mapping.h"

#include <cstddef>
#include <cstdint>
#include <exception>

using namespace talvio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // With exceptions turned off, malformed input comes back as a discarded value instead of a
  // throw.
  const Json record = Json::parse(data, data + size, nullptr, false);
  if (record.is_discarded()) return 0;

  // What was read is written out and read again strictly. No try surrounds this, so a DTO whose
  // own JSON is refused with an exception ends the run as a failure.
  if (const auto chat = tryParseDto<ChatDetailDto>(record)) (void)ChatDetailDto::fromJson(chat->toJson());
  if (const auto item = tryParseDto<ChatListItemDto>(record)) (void)ChatListItemDto::fromJson(item->toJson());

  if (const auto user = tryParseDto<PublicUserDto>(record, &PublicUserDto::fromJson, "PublicUserDto")) {
    (void)personFromPublicUser(*user);
    (void)presenceFromPublicUser(*user);
  }
  if (const auto me = tryParseDto<MeResponseDto>(record, &MeResponseDto::fromJson, "MeResponseDto"))
    (void)personFromMe(*me);
  // This reader may refuse a record by throwing, which is an accepted outcome; anything not
  // derived from std::exception still escapes.
  try {
    (void)readPeopleSearchPage(record);
  } catch (const std::exception&) {
  }

  if (const auto message = tryParseDto<MessageResponseDto>(record)) {
    // Answers both ways, with no name for an empty id and a fixed one otherwise, so the mapping
    // meets both results. The second call below passes no lookup but gives a chat and a client id.
    const NameOf nameOf = [](const QString& id) -> std::optional<QString> {
      if (id.isEmpty()) return std::nullopt;
      return QStringLiteral("Someone");
    };
    (void)messageFromDto(*message, std::nullopt, std::nullopt, nameOf);
    (void)messageFromDto(*message, QStringLiteral("chat-1"), QStringLiteral("client-1"));
    (void)contentFromDto(*message, [](const std::optional<QString>& id) {
      // A missing id becomes an empty string, so the mapper gets a person either way.
      return PersonRef{id.value_or(QString()), {}};
    });
  }

  if (const auto media = tryParseDto<MediaResponseDto>(record)) (void)attachmentFromMedia(*media);
  return 0;
}
