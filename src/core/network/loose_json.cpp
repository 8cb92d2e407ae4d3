/*
 * Reads fields from JSON objects whose key names and value types vary. of() checks that the input
 * is an object, opens at most one envelope and keeps a shared read-only copy, which the readers
 * then search. A reader walks its keys in order and passes what it finds to a type check or
 * converter; a missing or unusable value moves it on to the next key, and running out of keys
 * gives nothing.
 */
#include "core/network/loose_json.h"

#include "core/utils/json/iso_time.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace talvio {

namespace {

std::optional<qint64> wholeNumberOf(const nlohmann::json& value) {
  // The library counts unsigned numbers as integers too, so they are kept out here and get the
  // range check below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // Above 9223372036854775807 the cast would turn the number negative.
    if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
    return static_cast<qint64>(number);
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // Inside ±2^63, so the conversion cannot overflow.
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) >= 9.2e18) {
      return std::nullopt;
    }
    return static_cast<qint64>(number);
  }
  if (value.is_string()) {
    // An optional sign and digits: "42" and "+7" pass, but the string "12.0" does not, although
    // the number 12.0 is accepted above.
    static const QRegularExpression kWhole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    if (!kWhole.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // Too many digits for 64 bits leave ok false, which ends as no number.
    if (ok) return number;
  }
  return std::nullopt;
}

std::optional<bool> booleanOf(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
  }
  if (value.is_number()) {
    const double number = value.get<double>();
    if (number == 1) return true;
    if (number == 0) return false;
  }
  return std::nullopt;
}

}  // namespace

std::optional<LooseJson> LooseJson::of(const nlohmann::json& raw, const Keys& wrappers) {
  if (!raw.is_object()) return std::nullopt;
  // JSON keys are always strings here, so the copy is the object as it is.
  for (const auto& wrapper : wrappers) {
    // An object of three or more entries is taken as the payload itself, even if one of its keys
    // is a wrapper.
    if (raw.size() > 2) break;
    const auto it = raw.find(wrapper);
    // The empty wrapper list stops at one level: {"data":{"data":{"id":1}}} gives
    // {"data":{"id":1}}.
    if (it != raw.end() && it->is_object()) return of(*it, {});
  }
  return LooseJson(std::make_shared<const nlohmann::json>(raw));
}

std::optional<QString> LooseJson::string(const Keys& keys) const {
  for (const auto& key : keys) {
    const auto it = object_->find(key);
    if (it != object_->end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
      return QString::fromStdString(it->get<std::string>());
    }
  }
  return std::nullopt;
}

std::optional<qint64> LooseJson::integer(const Keys& keys) const {
  for (const auto& key : keys) {
    const auto it = object_->find(key);
    if (it == object_->end()) continue;
    // With keys id and user_id, an id of "abc" is skipped and a user_id of "42" gives 42.
    if (const auto number = wholeNumberOf(*it)) return number;
  }
  return std::nullopt;
}

std::optional<bool> LooseJson::boolean(const Keys& keys) const {
  for (const auto& key : keys) {
    const auto it = object_->find(key);
    if (it == object_->end()) continue;
    if (const auto value = booleanOf(*it)) return value;
  }
  return std::nullopt;
}

std::optional<QDateTime> LooseJson::time(const Keys& keys) const {
  for (const auto& key : keys) {
    const auto it = object_->find(key);
    if (it == object_->end() || !it->is_string()) continue;
    const auto parsed = parseIsoInstant(QString::fromStdString(it->get<std::string>()).trimmed());
    if (parsed) return parsed->toUTC();
  }
  return std::nullopt;
}

std::optional<LooseJson> LooseJson::object(const Keys& keys) const {
  for (const auto& key : keys) {
    const auto it = object_->find(key);
    if (it == object_->end()) continue;
    if (auto inner = of(*it, {})) return inner;
  }
  return std::nullopt;
}

QStringList LooseJson::keys() const {
  QStringList names;
  for (const auto& item : object_->items()) names.append(QString::fromStdString(item.key()));
  return names;
}

// Compares contents, so two separately made copies can be equal.
bool LooseJson::operator==(const LooseJson& other) const { return *object_ == *other.object_; }

}  // namespace talvio
