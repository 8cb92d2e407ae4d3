#pragma once

#include <QString>

#include <optional>

class QUrl;

namespace talvio {

// The deployment environment; each has its own API endpoint.
class AppEnvironment {
 public:
  enum Value { production, staging };

  constexpr AppEnvironment(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  // The value whose name equals the trimmed, lower-cased text.
  static std::optional<AppEnvironment> tryParse(const QString& text);
  // The first environment (production, then staging) whose endpoint has the
  // URL's host, letter case ignored.
  static std::optional<AppEnvironment> ofApiUrl(const QUrl& url);

  // The base URL of this environment's API.
  QString apiBaseUrl() const;
  QString name() const;
  // "AppEnvironment.production"
  QString toString() const;

 private:
  Value value_;
};

}  // namespace talvio
