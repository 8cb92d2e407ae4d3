// A REST answer as a server may send it: decoded as the transport decodes it,
// then read as each kind of page the app asks for, strictly and leniently.
// Reading may refuse the input; it must never crash.
#include "core/network/answer_body.h"
#include "core/utils/json/json.h"
#include "core/utils/json/lenient_json.h"
#include "features/chats/data/api/dto/chat_detail_dto.h"
#include "features/chats/data/api/dto/chat_list_dto.h"
#include "features/messages/data/api/dto/media_response_dto.h"
#include "features/messages/data/api/dto/message_response_dto.h"
#include "features/people/data/api/dto/public_user_dto.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

using namespace talvio;

namespace {

// A page read leniently, then each item written back and read strictly.
template <class T>
void readPage(const Json& page, const char* typeName = T::kTypeName) {
  QList<T> items;
  try {
    items = parseDtoPage<T>(page, &T::fromJson, typeName);
  } catch (const std::exception&) {
    return;
  }
  for (const T& item : items) {
    try {
      (void)T::fromJson(item.toJson());
    } catch (const std::exception&) {
    }
  }
}

// One record read strictly, as an answer that is a single object.
template <class T>
void readRecord(const Json& body) {
  try {
    (void)T::fromJson(body).toJson();
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // Text is never parsed; JSON that does not parse arrives as text.
  const auto text = decodeAnswerBody(bytes, false);
  if (!text->is_string() && !text->is_null()) std::abort();
  const auto decoded = decodeAnswerBody(bytes, true);
  const Json body(*decoded);

  readPage<ChatListItemDto>(body);
  readPage<ChatDetailDto>(body);
  readPage<MessageResponseDto>(body);
  readPage<PublicUserDto>(body, "PublicUserDto");
  readPage<MediaResponseDto>(body);
  readRecord<ChatListResponseDto>(body);
  readRecord<ChatMemberListResponseDto>(body);
  readRecord<MeResponseDto>(body);
  readRecord<UserProfileDto>(body);
  return 0;
}
