#pragma once

#include "core/utils/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace talvio {

// A user as lookups and people searches return them. Read strictly per key:
// a value of the wrong type fails the whole record (JsonFieldError).
struct PublicUserDto {
  QString id;
  QString firstName;
  std::optional<QString> lastName;
  std::optional<QString> username;
  std::optional<QString> jobTitle;
  std::optional<QString> avatarUrl;
  std::optional<QString> avatarThumbUrl;
  std::optional<QString> phoneNumber;
  bool isOnline = false;
  // UTC.
  std::optional<QDateTime> lastSeenAt;
  std::optional<bool> banned;
  std::optional<QString> status;
  std::optional<bool> blockedByMe;

  bool operator==(const PublicUserDto&) const = default;
  // "PublicUserDto(<id>)": no personal data.
  QString toString() const;

  static PublicUserDto fromJson(const Json& json);
  Json toJson() const;
};

// The signed-in user's own profile, inside MeResponseDto.
struct UserProfileDto {
  QString firstName;
  std::optional<QString> lastName;
  std::optional<QString> username;
  std::optional<QString> jobTitle;
  std::optional<QString> avatarUrl;
  std::optional<QString> avatarThumbUrl;
  bool isOnline = false;
  std::optional<QDateTime> lastSeenAt;

  bool operator==(const UserProfileDto&) const = default;
  QString toString() const { return QStringLiteral("UserProfileDto(<redacted>)"); }

  static UserProfileDto fromJson(const Json& json);
  Json toJson() const;
};

// The signed-in user.
struct MeResponseDto {
  QString id;
  std::optional<QString> phoneNumber;
  std::optional<UserProfileDto> profile;

  bool operator==(const MeResponseDto&) const = default;
  // "MeResponseDto(<id>)"
  QString toString() const;

  static MeResponseDto fromJson(const Json& json);
  Json toJson() const;
};

// The users of a list answer: a bare array or an object whose "data" is one.
// Raises JsonFormatError "expected a JSON list" or, for an element that is not
// an object, "expected a JSON object"; a bad user raises JsonFieldError.
QList<PublicUserDto> readUserList(const Json& answer);
// A single-user answer must be an object ("expected a JSON object").
const Json& requireJsonObject(const Json& answer);

}  // namespace talvio
