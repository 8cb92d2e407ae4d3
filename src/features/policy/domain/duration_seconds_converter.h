#pragma once

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <optional>

namespace talvio {

// Durations on the wire and in stored JSON are whole seconds.
class DurationSecondsConverter {
 public:
  // Truncated toward zero: 1.9 s is written as 1.
  static nlohmann::json toJson(std::chrono::microseconds duration);
  // Throws std::invalid_argument unless `json` is an integer number.
  static std::chrono::microseconds fromJson(const nlohmann::json& json);

  // Null stays null.
  static nlohmann::json toJsonOrNull(const std::optional<std::chrono::microseconds>& duration);
  static std::optional<std::chrono::microseconds> fromJsonOrNull(const nlohmann::json& json);
};

// "1:02:03.000000": hours, minutes and seconds with six decimals, for text forms.
QString durationText(std::chrono::microseconds duration);

}  // namespace talvio
