/*
 * Converts microsecond durations to whole seconds in JSON and back, and to a readable text; the
 * variants for optional values handle null and leave the rest to the plain ones.
 */
#include "features/policy/domain/duration_seconds_converter.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace talvio {

nlohmann::json DurationSecondsConverter::toJson(std::chrono::microseconds duration) {
  return static_cast<qint64>(duration.count() / 1000000);
}

std::chrono::microseconds DurationSecondsConverter::fromJson(const nlohmann::json& json) {
  // Checks the JSON type, not the value: 60 passes, while 60.0 and "60" throw.
  if (!json.is_number_integer()) throw std::invalid_argument("duration: expected whole seconds");
  return std::chrono::seconds(json.get<qint64>());
}

nlohmann::json DurationSecondsConverter::toJsonOrNull(const std::optional<std::chrono::microseconds>& duration) {
  return duration ? toJson(*duration) : nlohmann::json(nullptr);
}

std::optional<std::chrono::microseconds> DurationSecondsConverter::fromJsonOrNull(const nlohmann::json& json) {
  if (json.is_null()) return std::nullopt;
  return fromJson(json);
}

QString durationText(std::chrono::microseconds duration) {
  const bool negative = duration.count() < 0;
  // The sign is taken off first so that the remainders are not negative: -90500000 becomes
  // "-0:01:30.500000". Hours are neither padded nor wrapped, so 25 hours read "25:00:00.000000".
  const qint64 micros = negative ? -duration.count() : duration.count();
  const qint64 hours = micros / 3600000000LL;
  const qint64 minutes = (micros / 60000000LL) % 60;
  const qint64 seconds = (micros / 1000000LL) % 60;
  const qint64 fraction = micros % 1000000LL;
  return QStringLiteral("%1%2:%3:%4.%5")
      .arg(negative ? QStringLiteral("-") : QString())
      .arg(hours)
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(seconds, 2, 10, QLatin1Char('0'))
      .arg(fraction, 6, 10, QLatin1Char('0'));
}

}  // namespace talvio
