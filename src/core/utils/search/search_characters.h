#pragma once

// Character classes shared by the search folding and the query clean-up.

namespace talvio::search_detail {

inline constexpr char32_t kZeroWidthSpace = 0x200B;

constexpr bool isSearchWhiteSpace(char32_t c) {
  if (c < 0x80) return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
  return c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x3000;
}

// Invisible marks that never take part in a comparison. U+200B is not in this
// set: it is dropped by the plain fold but kept as a boundary by the offset fold.
constexpr bool isSearchDropped(char32_t c) {
  if (c < 0xAD) return false;
  return c == 0xAD || (c >= 0x300 && c <= 0x36F) || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF;
}

}  // namespace talvio::search_detail
