/*
 * Converts the app lock's settings, PIN hash and wrong-PIN count to and from JSON, and gives texts
 * and a hash value for them. Reading is strict: a missing required key or a value of the wrong
 * type throws, and the repository turns that into an unreadable record. Optional keys that are
 * absent leave the field at its default.
 */
#include "features/app_lock/domain/app_lock_settings.h"

#include "core/utils/json/iso_time.h"
#include "core/domain/result.h"
#include "features/policy/domain/duration_seconds_converter.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace talvio {

namespace {

// Returns a reference into the given object, so that object must outlive its use. A key holding
// null counts as present and is left to the caller's type check.
const nlohmann::json& required(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) throw std::invalid_argument(std::string("missing key ") + key);
  return *it;
}

QString requiredString(const nlohmann::json& object, const char* key) {
  const auto& value = required(object, key);
  if (!value.is_string()) throw std::invalid_argument(std::string("not a string: ") + key);
  return QString::fromStdString(value.get<std::string>());
}

// Accepts whole and fractional JSON numbers and cuts towards zero: 3.9 becomes 3 and -3.9 becomes
// -3. NaN and infinities are refused before the cast, which has no defined result for them.
qint64 truncatedNumber(const nlohmann::json& value, const char* key) {
  if (!value.is_number()) throw std::invalid_argument(std::string("not a number: ") + key);
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d)) throw std::invalid_argument(std::string("not finite: ") + key);
    return static_cast<qint64>(std::trunc(d));
  }
  return value.get<qint64>();
}

void requireObject(const nlohmann::json& json) {
  if (!json.is_object()) throw std::invalid_argument("not an object");
}

// Milliseconds, plus microseconds when they are not zero, and a trailing "Z".
QString utcText(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

}  // namespace

nlohmann::json PinHash::toJson() const {
  return {{"algorithm", algorithm.toStdString()},
          {"iterations", iterations},
          {"salt", salt.toStdString()},
          {"hash", hash.toStdString()}};
}

PinHash PinHash::fromJson(const nlohmann::json& json) {
  requireObject(json);
  PinHash pin;
  pin.algorithm = requiredString(json, "algorithm");
  pin.iterations = truncatedNumber(required(json, "iterations"), "iterations");
  pin.salt = requiredString(json, "salt");
  pin.hash = requiredString(json, "hash");
  return pin;
}

// Leaves out the salt and the hash, so the text can go into a message without giving away what is
// needed to test guesses at a four-digit PIN.
QString PinHash::toString() const {
  return QStringLiteral("PinHash(%1, %2 iterations, <redacted>)").arg(algorithm).arg(iterations);
}

nlohmann::json AppLockSettings::toJson() const {
  nlohmann::json json = {{"pin", pin.toJson()}, {"biometricsEnabled", biometricsEnabled}};
  // An unset delay is left out instead of written as null; fromJson then leaves it unset.
  if (autoLock) json["autoLock"] = DurationSecondsConverter::toJson(*autoLock);
  return json;
}

AppLockSettings AppLockSettings::fromJson(const nlohmann::json& json) {
  requireObject(json);
  AppLockSettings settings;
  // The PIN is required: a record without it throws, so it cannot pass for settings that simply
  // have no PIN.
  settings.pin = PinHash::fromJson(required(json, "pin"));
  // Absent and null both keep the default, but another type, such as the text "true", makes the
  // whole record unreadable.
  if (const auto it = json.find("biometricsEnabled"); it != json.end() && !it->is_null()) {
    if (!it->is_boolean()) throw std::invalid_argument("not a boolean: biometricsEnabled");
    settings.biometricsEnabled = it->get<bool>();
  }
  if (const auto it = json.find("autoLock"); it != json.end()) {
    settings.autoLock = DurationSecondsConverter::fromJsonOrNull(*it);
  }
  return settings;
}

QString AppLockSettings::toString() const {
  return QStringLiteral("AppLockSettings(pin: %1, biometricsEnabled: %2, autoLock: %3)")
      .arg(pin.toString(), toText(biometricsEnabled), autoLock ? durationText(*autoLock) : QStringLiteral("null"));
}

std::size_t AppLockSettings::hash() const {
  std::size_t seed = qHash(pin.algorithm);
  seed = detail::hashCombine(seed, std::hash<qint64>{}(pin.iterations));
  seed = detail::hashCombine(seed, qHash(pin.salt));
  seed = detail::hashCombine(seed, qHash(pin.hash));
  seed = detail::hashCombine(seed, std::hash<bool>{}(biometricsEnabled));
  // An unset delay mixes in a fixed number, so the optional is never dereferenced while empty.
  return detail::hashCombine(seed, autoLock ? std::hash<qint64>{}(autoLock->count()) : 0x5a5a);
}

nlohmann::json PinAttempts::toJson() const {
  nlohmann::json json = {{"failed", failed}};
  // Stored in UTC so that a change of time zone does not move the end of the wait: 14:00:30.250 at
  // UTC+2 is written as 12:00:30.250 with a trailing "Z".
  if (waitUntil) json["waitUntil"] = utcText(*waitUntil).toStdString();
  return json;
}

// Throwing matters here: the repository answers an unreadable count with one just short of the
// sign-out, whereas quietly using defaults would erase the wrong tries.
PinAttempts PinAttempts::fromJson(const nlohmann::json& json) {
  requireObject(json);
  PinAttempts attempts;
  if (const auto it = json.find("failed"); it != json.end() && !it->is_null()) {
    attempts.failed = static_cast<int>(truncatedNumber(*it, "failed"));
  }
  if (const auto it = json.find("waitUntil"); it != json.end() && !it->is_null()) {
    if (!it->is_string()) throw std::invalid_argument("not a string: waitUntil");
    const auto time = parseIsoInstant(QString::fromStdString(it->get<std::string>()));
    // A wait that cannot be parsed is an error and not "no wait", which would let the next try
    // through early.
    if (!time) throw std::invalid_argument("not a date-time: waitUntil");
    attempts.waitUntil = time->toUTC();
  }
  return attempts;
}

QString PinAttempts::toString() const {
  return QStringLiteral("PinAttempts(failed: %1, waitUntil: %2)")
      .arg(failed)
      .arg(waitUntil ? utcText(*waitUntil) : QStringLiteral("null"));
}

}  // namespace talvio
