#pragma once

#include <concepts>
#include <type_traits>

namespace talvio {

// One visitor out of several lambdas, for std::visit over a variant.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// A handler for several alternatives at once that still names each of them:
// `[](const OneOf<ImageContent, VideoContent> auto& c) { ... }`.
template <class T, class... Alternatives>
concept OneOf = (std::same_as<std::remove_cvref_t<T>, Alternatives> || ...);

}  // namespace talvio
