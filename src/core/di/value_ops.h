#pragma once

#include <concepts>

namespace talvio::di {

// Compares two values of one type, given as pointers to them; null when the
// type has no operator==, in which case every new value counts as a change.
using EqualsFn = bool (*)(const void*, const void*);

template <typename T>
EqualsFn equalsFor() {
  if constexpr (std::equality_comparable<T>) {
    return [](const void* a, const void* b) { return *static_cast<const T*>(a) == *static_cast<const T*>(b); };
  } else {
    return nullptr;
  }
}

}  // namespace talvio::di
