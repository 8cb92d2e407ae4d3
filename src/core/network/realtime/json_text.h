#pragma once

#include "core/utils/json/json.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace talvio {

// Deeper JSON is refused: copying and comparing values recurses once per level.
inline constexpr int kMaxJsonNesting = 128;

// Decodes JSON text from the server; none for a syntax error or nesting deeper
// than kMaxJsonNesting. Never throws. Objects keep the server's key order: the
// records' readers take this type, so nothing is copied into it again.
std::optional<Json> decodeJsonText(std::string_view text);
std::optional<Json> decodeJsonText(const QString& text);

}  // namespace talvio
