#pragma once

#include "core/utils/json/json.h"
#include "features/people/domain/account_status.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

namespace talvio {

// A user as the app keeps and shows them. Its JSON is also the payload of a
// cached people row, so the format must stay readable across versions.
struct Person {
  QString id;
  // May be empty: screens show a fallback.
  QString name;
  // As the backend gives it, empty when it gives none.
  QString phone;
  // Empty when the backend gives none.
  QString jobTitle;
  std::optional<QString> avatarUrl;
  AccountStatus accountStatus = AccountStatus::active;

  bool operator==(const Person&) const = default;

  Person withName(QString value) const;
  Person withPhone(QString value) const;
  Person withJobTitle(QString value) const;
  Person withAvatarUrl(std::optional<QString> value) const;
  Person withAccountStatus(AccountStatus value) const;

  // "Person(id: u1)": no personal data.
  QString toString() const;

  // "id", "name", "phone", "jobTitle", "avatarUrl" (only when set),
  // "accountStatus" (always).
  Json toJson() const;
  // The four texts must be strings; a missing or null "accountStatus" reads as
  // active, an unknown word fails. Raises JsonFieldError.
  static Person fromJson(const Json& json);
};

}  // namespace talvio

template <>
struct std::hash<talvio::Person> {
  std::size_t operator()(const talvio::Person& person) const noexcept;
};
