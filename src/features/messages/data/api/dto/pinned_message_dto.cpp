/*
 * Reads pins from answers of several shapes. readPinPage finds the list, parsePinList walks it and
 * skips what it cannot read, and tryParse settles where one item keeps its message and who pinned
 * it.
 */
#include "features/messages/data/api/dto/pinned_message_dto.h"

#include "core/utils/json/json_errors.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {

// Treats a missing key and an explicit null alike. The pointer refers into the given object and is
// valid only as long as that object lives.
const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<QString> stringAt(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

}  // namespace

std::optional<PinnedMessageDto> PinnedMessageDto::tryParse(const Json& item) {
  if (!item.is_object()) return std::nullopt;
  const Json* nested = member(item, "message");
  // Without a nested object the item itself is read as the message, so a "message" that holds a
  // string also falls back to the flat form.
  const Json& messageJson = nested && nested->is_object() ? *nested : item;
  auto message = tryParseDto<MessageResponseDto>(messageJson);
  if (!message) return std::nullopt;

  const Json* pinner = member(item, "pinnedBy");
  // Consulted only when pinnedBy is missing or null; a pinnedBy of an unexpected kind still wins.
  if (!pinner) pinner = member(item, "pinnedByUser");
  PinnedMessageDto pin{std::move(*message), std::nullopt, std::nullopt, std::nullopt};
  if (const Json* pinnedAt = member(item, "pinnedAt")) pin.pinnedAt = LenientTimeConverter::fromJson(*pinnedAt);
  if (pinner && pinner->is_string()) {
    pin.pinnedById = stringAt(pinner);
  } else if (pinner && pinner->is_object()) {
    pin.pinnedById = stringAt(member(*pinner, "id"));
    pin.pinnedByName = stringAt(member(*pinner, "name"));
  }
  // Fills a gap only: {"pinnedBy":{"name":"A"},"pinnedById":"u1"} gives name A and id u1.
  if (!pin.pinnedById) pin.pinnedById = stringAt(member(item, "pinnedById"));
  return pin;
}

QList<PinnedMessageDto> parsePinList(const Json& value) {
  QList<PinnedMessageDto> pins;
  if (!value.is_array()) return pins;
  for (const auto& item : value) {
    if (auto pin = PinnedMessageDto::tryParse(item)) pins.append(std::move(*pin));
  }
  return pins;
}

QList<PinnedMessageDto> readPinPage(const Json& answer) {
  const Json* items = nullptr;
  if (answer.is_array()) {
    items = &answer;
  } else if (answer.is_object()) {
    const Json* data = member(answer, "data");
    const Json* pins = member(answer, "pins");
    if (data && data->is_array()) {
      items = data;
    } else if (pins && pins->is_array()) {
      items = pins;
    }
  }
  if (!items) throw JsonFormatError(QStringLiteral("expected a list of pins"));
  auto pins = parsePinList(*items);
  // An empty list is a valid answer without pins, but three items that all fail raise; if one of
  // three fails, the other two are returned.
  if (!items->empty() && pins.isEmpty()) throw JsonFormatError(QStringLiteral("no pin could be read"));
  return pins;
}

QList<MessageResponseDto> readMessagePage(const Json& answer) { return parseDtoPage<MessageResponseDto>(answer); }

}  // namespace talvio
