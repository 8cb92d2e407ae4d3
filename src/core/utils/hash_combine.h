#pragma once

#include <cstddef>
#include <functional>

namespace talvio {

// Folds `value` into `seed` (the usual golden-ratio mix): order matters and
// small values still spread over the whole word.
constexpr std::size_t hashCombine(std::size_t seed, std::size_t value) noexcept {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// The combined std::hash of several values, in order.
template <class... Ts>
std::size_t hashValues(const Ts&... values) {
  std::size_t seed = 0;
  ((seed = hashCombine(seed, std::hash<Ts>{}(values))), ...);
  return seed;
}

}  // namespace talvio
