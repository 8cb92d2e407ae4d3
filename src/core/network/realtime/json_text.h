#pragma once

#include <QString>

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace talvio {

// Deeper JSON is refused: copying and comparing values recurses once per level.
inline constexpr int kMaxJsonNesting = 128;

// Decodes JSON text from the server; none for a syntax error or nesting deeper
// than kMaxJsonNesting. Never throws.
std::optional<nlohmann::json> decodeJsonText(std::string_view text);
std::optional<nlohmann::json> decodeJsonText(const QString& text);

}  // namespace talvio
