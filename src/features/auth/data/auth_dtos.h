#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace talvio {

// Request bodies of the sign-in, password and access-request endpoints. Always
// written whole; their text forms never show what they hold.

struct SignInRequestDto {
  QString phoneNumber;
  QString password;
  bool rememberMe = true;
  nlohmann::ordered_json toJson() const;
  QString toString() const { return QStringLiteral("SignInRequestDto(<redacted>)"); }
  bool operator==(const SignInRequestDto&) const = default;
};

struct ChangePasswordRequestDto {
  QString currentPassword;
  QString newPassword;
  nlohmann::ordered_json toJson() const;
  QString toString() const { return QStringLiteral("ChangePasswordRequestDto(<redacted>)"); }
  bool operator==(const ChangePasswordRequestDto&) const = default;
};

struct DeleteAccountRequestDto {
  QString password;
  nlohmann::ordered_json toJson() const;
  QString toString() const { return QStringLiteral("DeleteAccountRequestDto(<redacted>)"); }
  bool operator==(const DeleteAccountRequestDto&) const = default;
};

struct CreateAccessRequestDto {
  QString firstName;
  QString lastName;
  QString phoneNumber;
  QString password;
  nlohmann::ordered_json toJson() const;
  QString toString() const { return QStringLiteral("CreateAccessRequestDto(<redacted>)"); }
  bool operator==(const CreateAccessRequestDto&) const = default;
};

// Body of the status and the cancel query.
struct AccessRequestStatusQueryDto {
  QString phoneNumber;
  QString password;
  nlohmann::ordered_json toJson() const;
  QString toString() const { return QStringLiteral("AccessRequestStatusQueryDto(<redacted>)"); }
  bool operator==(const AccessRequestStatusQueryDto&) const = default;
};

// Answer records, read strictly: a wrong type or a missing required key throws
// AuthFormatError naming the record and the key; JSON null counts as missing.

struct ApiSessionDto {
  QString id;
  QString token;
  QDateTime expiresAt;
  QString userId;
  std::optional<QString> deviceId;

  static ApiSessionDto fromJson(const nlohmann::json& json);
  nlohmann::ordered_json toJson() const;
  ApiSessionDto withToken(QString value) const {
    ApiSessionDto copy = *this;
    copy.token = std::move(value);
    return copy;
  }
  QString toString() const;
  bool operator==(const ApiSessionDto& other) const;
};

struct ApiUserDto {
  QString id;
  QString name;
  std::optional<QString> phoneNumber;
  bool banned = false;
  std::optional<QDateTime> banExpires;
  // Unsaid when the answer leaves it out.
  std::optional<bool> mustChangePassword;

  static ApiUserDto fromJson(const nlohmann::json& json);
  nlohmann::ordered_json toJson() const;
  QString toString() const;
  bool operator==(const ApiUserDto&) const = default;
};

struct AuthSessionResponseDto {
  std::optional<ApiUserDto> user;
  std::optional<ApiSessionDto> session;
  std::optional<QString> token;

  static AuthSessionResponseDto fromJson(const nlohmann::json& json);
  nlohmann::ordered_json toJson() const;
  QString toString() const;
  bool operator==(const AuthSessionResponseDto&) const = default;
};

struct UserMeDto {
  QString id;
  bool mustChangePassword = false;

  static UserMeDto fromJson(const nlohmann::json& json);
  nlohmann::ordered_json toJson() const;
  QString toString() const;
  bool operator==(const UserMeDto&) const = default;
};

}  // namespace talvio
