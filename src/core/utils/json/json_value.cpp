/*
 * Shares one immutable JSON value among copies through a pointer, while equality and hash go by
 * its content.
 */
#include "core/utils/json/json_value.h"

#include <nlohmann/json.hpp>

namespace talvio {

JsonValue::JsonValue(Json value) : value_(std::make_shared<const Json>(std::move(value))) {}

bool JsonValue::operator==(const JsonValue& other) const { return *value_ == *other.value_; }

std::size_t JsonValue::hash() const { return std::hash<Json>{}(*value_); }

}  // namespace talvio
