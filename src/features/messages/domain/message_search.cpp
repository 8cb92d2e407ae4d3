/*
 * Writes search hits with their match ranges as JSON and decides which search section a message
 * content belongs to. The section depends on the content's kind alone.
 */
#include "features/messages/domain/message_search.h"

#include "core/utils/enum_names.h"
#include "core/utils/overloaded.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {
constexpr std::array<const char*, 3> kSectionNames{"messages", "media", "files"};
}

Json TextMatch::toJson() const { return Json{{"start", start}, {"end", end}}; }

Json MessageSearchHit::toJson() const {
  // Starts as an array so that a hit without matches is written as [] and not as null.
  Json list = Json::array();
  for (const auto& match : matches) list.push_back(match.toJson());
  return Json{{"message", message.toJson()}, {"matches", std::move(list)}, {"isSnippet", isSnippet}};
}

QString nameOf(MessageSearchSection section) { return enumName(kSectionNames, section); }
QString toString(MessageSearchSection section) { return QStringLiteral("MessageSearchSection.") + nameOf(section); }

// Captions play no part: a captioned image is still media and a captioned file still belongs to
// files. The kinds that give no section are named one by one, because visit refuses a catch-all.
std::optional<MessageSearchSection> searchSectionOf(const MessageContent& content) {
  using Section = std::optional<MessageSearchSection>;
  return content.visit(Overloaded{
      [](const TextContent&) { return Section(MessageSearchSection::messages); },
      [](const OneOf<ImageContent, VideoContent, AlbumContent> auto&) { return Section(MessageSearchSection::media); },
      [](const FileContent&) { return Section(MessageSearchSection::files); },
      [](const OneOf<VoiceContent, StickerContent, LocationContent, CallLogContent, SystemContent> auto&) {
        return Section();
      },
  });
}

}  // namespace talvio
