#pragma once

// Name tables of plain enumerations whose values run from 0 in declaration order.

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace talvio {

template <class E, std::size_t N>
QString enumName(const std::array<const char*, N>& names, E value) {
  return QString::fromLatin1(names[static_cast<std::size_t>(value)]);
}

// The value whose name equals the text exactly.
template <class E, std::size_t N>
std::optional<E> enumFromName(const std::array<const char*, N>& names, QStringView text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (text == QLatin1String(names[i])) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace talvio
