#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <utility>

namespace talvio {

enum class AccessRequestStatus { pending, approved, rejected };

// "pending", "approved", "rejected".
QString accessRequestStatusWord(AccessRequestStatus status);

// A request for an account, made without a session and followed by its status.
struct AccessRequest {
  QString id;
  QString name;
  // Normalised: "+855" and 8 or 9 national digits.
  QString phone;
  QDateTime requestedAt;
  AccessRequestStatus status = AccessRequestStatus::pending;
  std::optional<QString> jobTitle;
  std::optional<QString> note;
  std::optional<QDateTime> reviewedAt;
  std::optional<QString> rejectionReason;

  // The stored form; a missing or null "status" is pending, an unknown word throws
  // AuthFormatError, as does any missing required key.
  static AccessRequest fromJson(const nlohmann::json& json);
  nlohmann::ordered_json toJson() const;

  AccessRequest withStatus(AccessRequestStatus value) const {
    AccessRequest copy = *this;
    copy.status = value;
    return copy;
  }

  bool isPending() const { return status == AccessRequestStatus::pending; }

  // "AccessRequest(id: ..., name: ..., ...)" with all nine fields.
  QString toString() const;
  bool operator==(const AccessRequest& other) const;
};

// The first name and the rest of a typed full name, split at the first white space.
std::pair<QString, QString> splitFullName(const QString& fullName);

// The access request sent from this computer, with the password its status
// queries need.
struct PendingAccessRequest {
  AccessRequest request;
  QString password;

  // "PendingAccessRequest(<id>, <redacted>)"
  QString toString() const {
    return QStringLiteral("PendingAccessRequest(") + request.id + QStringLiteral(", <redacted>)");
  }
  bool operator==(const PendingAccessRequest&) const = default;
};

}  // namespace talvio
