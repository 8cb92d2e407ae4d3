#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace talvio {

// Tolerant readers over a JSON object whose shape the backend varies: optional
// envelopes, alternative key names, numbers and booleans sent as strings. Each
// reader tries the keys in order, skips values it cannot use and never throws.
class LooseJson {
 public:
  using Keys = std::vector<std::string>;

  // The object, unwrapped from one envelope: when it has at most two entries
  // and one of `wrappers` (tried in order) holds an object, that inner object.
  // Nothing when `raw` is not an object.
  static std::optional<LooseJson> of(const nlohmann::json& raw, const Keys& wrappers = {"data"});

  // The first non-empty string.
  std::optional<QString> string(const Keys& keys) const;
  // The first whole number: an integer, a float without fraction, or a string
  // holding a whole number with white space around it.
  std::optional<qint64> integer(const Keys& keys) const;
  // A boolean, "true"/"false" or the number 1/0.
  std::optional<bool> boolean(const Keys& keys) const;
  // The first ISO 8601 date-time, in UTC; without a zone it is local time.
  std::optional<QDateTime> time(const Keys& keys) const;
  // The first object, read without unwrapping.
  std::optional<LooseJson> object(const Keys& keys) const;
  // The keys present, for log lines that say what an unreadable payload held.
  QStringList keys() const;

  const nlohmann::json& json() const { return *object_; }

  bool operator==(const LooseJson& other) const;

 private:
  explicit LooseJson(std::shared_ptr<const nlohmann::json> object) : object_(std::move(object)) {}

  std::shared_ptr<const nlohmann::json> object_;
};

}  // namespace talvio
