#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <variant>

namespace talvio {

struct AppFailureNetwork {
  bool operator==(const AppFailureNetwork&) const = default;
};
struct AppFailureSessionRevoked {
  bool operator==(const AppFailureSessionRevoked&) const = default;
};
struct AppFailureForbidden {
  bool operator==(const AppFailureForbidden&) const = default;
};
struct AppFailureNotFound {
  bool operator==(const AppFailureNotFound&) const = default;
};
struct AppFailureValidation {
  // The input in the API's terms ("phone", "title").
  QString field;
  // A lower-case reason word ("invalid", "too_long").
  QString message;
  bool operator==(const AppFailureValidation&) const = default;
};
struct AppFailureConflict {
  bool operator==(const AppFailureConflict&) const = default;
};
struct AppFailureFileTooLarge {
  qint64 maxBytes = 0;
  bool operator==(const AppFailureFileTooLarge&) const = default;
};
struct AppFailureRateLimited {
  std::optional<std::chrono::microseconds> retryAfter;
  bool operator==(const AppFailureRateLimited&) const = default;
};
struct AppFailureUnknown {
  // For logs only; never shown.
  std::optional<QString> debugMessage;
  bool operator==(const AppFailureUnknown&) const = default;
};

// Why an operation failed: a closed set of kinds that screens map to fixed
// sentences. A plain value; providers may also throw it as one, so it is not a
// std::exception (nothing catches it as one, and a what() text would invite
// logging its fields).
class AppFailure {
 public:
  using Variant = std::variant<AppFailureNetwork, AppFailureSessionRevoked, AppFailureForbidden, AppFailureNotFound,
                               AppFailureValidation, AppFailureConflict, AppFailureFileTooLarge, AppFailureRateLimited,
                               AppFailureUnknown>;

  static AppFailure network() { return AppFailure(AppFailureNetwork{}); }
  static AppFailure sessionRevoked() { return AppFailure(AppFailureSessionRevoked{}); }
  static AppFailure forbidden() { return AppFailure(AppFailureForbidden{}); }
  static AppFailure notFound() { return AppFailure(AppFailureNotFound{}); }
  static AppFailure validation(QString field, QString message) {
    return AppFailure(AppFailureValidation{std::move(field), std::move(message)});
  }
  static AppFailure conflict() { return AppFailure(AppFailureConflict{}); }
  static AppFailure fileTooLarge(qint64 maxBytes) { return AppFailure(AppFailureFileTooLarge{maxBytes}); }
  static AppFailure rateLimited(std::optional<std::chrono::microseconds> retryAfter = std::nullopt) {
    return AppFailure(AppFailureRateLimited{retryAfter});
  }
  static AppFailure unknown(std::optional<QString> debugMessage = std::nullopt) {
    return AppFailure(AppFailureUnknown{std::move(debugMessage)});
  }

  AppFailure(Variant variant) : variant_(std::move(variant)) {}

  const Variant& variant() const { return variant_; }
  template <class V>
  const V* as() const {
    return std::get_if<V>(&variant_);
  }
  template <class V>
  bool is() const {
    return std::holds_alternative<V>(variant_);
  }

  // The wire code ("network", "session_revoked", ...).
  QString code() const;
  // "AppFailure.validation(field: phone, message: invalid)". A retry-after prints
  // as hours, two-digit minutes, two-digit seconds and six digits of
  // microseconds: 2.9 s is "0:00:02.900000".
  QString toString() const;
  // The fields in a fixed key order, then "code". Failures are never read back.
  nlohmann::ordered_json toJson() const;

  std::size_t hash() const;

  bool operator==(const AppFailure&) const = default;

 private:
  Variant variant_;
};

inline std::size_t qHash(const AppFailure& failure, std::size_t seed = 0) { return failure.hash() ^ seed; }

}  // namespace talvio

template <>
struct std::hash<talvio::AppFailure> {
  std::size_t operator()(const talvio::AppFailure& failure) const noexcept { return failure.hash(); }
};
