#pragma once

#include "core/utils/json/json.h"

#include <cstddef>
#include <memory>

namespace talvio {

// A JSON value kept as it came, shared read-only, compared by content (nested
// lists and objects in order). Lets records hold raw JSON without including
// the whole JSON library in their headers.
class JsonValue {
 public:
  explicit JsonValue(Json value);

  const Json& json() const { return *value_; }
  bool operator==(const JsonValue& other) const;
  std::size_t hash() const;

 private:
  std::shared_ptr<const Json> value_;
};

}  // namespace talvio
