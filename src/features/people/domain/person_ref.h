#pragma once

#include "core/utils/json/json.h"

#include <QString>

#include <cstddef>
#include <functional>

namespace talvio {

// The id and name of a person as they travel inside previews, message senders
// and system events; the name may be empty.
struct PersonRef {
  QString id;
  QString name;

  bool operator==(const PersonRef&) const = default;
  // "PersonRef(id: u1)": the name stays out of logs.
  QString toString() const;

  // {"id", "name"}, both always written.
  Json toJson() const;
  // Both keys must be strings; raises JsonFieldError otherwise.
  static PersonRef fromJson(const Json& json);
};

}  // namespace talvio

template <>
struct std::hash<talvio::PersonRef> {
  std::size_t operator()(const talvio::PersonRef& ref) const noexcept;
};
