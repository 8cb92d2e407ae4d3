/*
 * Decodes JSON text in two steps: a scan refuses deep nesting before the parser builds any value,
 * then the parser runs without exceptions. QString input goes through UTF-8 into the same path.
 */
#include "core/network/realtime/json_text.h"

namespace talvio {

namespace {

bool nestsTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    // Brackets inside strings do not count, and an escaped quote does not end a string.
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // Level 128 passes, level 129 is refused.
      if (++depth > kMaxJsonNesting) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::optional<Json> decodeJsonText(std::string_view text) {
  if (nestsTooDeep(text)) return std::nullopt;
  auto value = Json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<Json> decodeJsonText(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return decodeJsonText(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

}  // namespace talvio
