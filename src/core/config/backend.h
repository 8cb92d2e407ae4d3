#pragma once

#include <QString>

#include <optional>

namespace talvio {

// Which backend implementation the providers build.
class Backend {
 public:
  enum Value { fake, api };

  constexpr Backend(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  // The value whose name equals the trimmed, lower-cased text.
  static std::optional<Backend> tryParse(const QString& text);

  QString name() const;
  // "Backend.api"
  QString toString() const;

 private:
  Value value_;
};

}  // namespace talvio
