/*
 * Implements Person as a value: each with method copies the whole object and replaces one field,
 * leaving the original as it was. toJson() and fromJson() mirror each other and share the status
 * words of account_status.
 */
#include "features/people/domain/person.h"

#include "core/utils/json/strict_json.h"

#include <QHashFunctions>
#include <nlohmann/json.hpp>

namespace talvio {

Person Person::withName(QString value) const {
  Person copy = *this;
  copy.name = std::move(value);
  return copy;
}

Person Person::withPhone(QString value) const {
  Person copy = *this;
  copy.phone = std::move(value);
  return copy;
}

Person Person::withJobTitle(QString value) const {
  Person copy = *this;
  copy.jobTitle = std::move(value);
  return copy;
}

Person Person::withAvatarUrl(std::optional<QString> value) const {
  Person copy = *this;
  copy.avatarUrl = std::move(value);
  return copy;
}

Person Person::withAccountStatus(AccountStatus value) const {
  Person copy = *this;
  copy.accountStatus = value;
  return copy;
}

QString Person::toString() const {
  // The id alone: names, phone numbers and pictures stay out of logs.
  return QStringLiteral("Person(id: %1)").arg(id);
}

Json Person::toJson() const {
  Json json{{"id", id.toStdString()},
            {"name", name.toStdString()},
            {"phone", phone.toStdString()},
            {"jobTitle", jobTitle.toStdString()}};
  // The key is left out instead of written as null, so a missing picture stays distinct from an
  // empty address.
  if (avatarUrl) json["avatarUrl"] = avatarUrl->toStdString();
  json["accountStatus"] = nameOf(accountStatus).toStdString();
  return json;
}

Person Person::fromJson(const Json& json) {
  const StrictJson read(json, "Person");
  Person person;
  person.id = read.string("id");
  person.name = read.string("name");
  person.phone = read.string("phone");
  person.jobTitle = read.string("jobTitle");
  person.avatarUrl = read.optionalString("avatarUrl");
  if (const auto word = read.optionalString("accountStatus")) {
    const auto status = accountStatusFromName(*word);
    // The dereference below relies on fail() raising, because status is empty for an unknown word.
    if (!status) read.fail("accountStatus", QStringLiteral("unknown account status"));
    person.accountStatus = *status;
  }
  return person;
}

}  // namespace talvio

// Hashes every field that equality compares. has_value() goes in separately because value_or()
// makes a missing address and an empty one look alike, though such persons are unequal.
std::size_t std::hash<talvio::Person>::operator()(const talvio::Person& p) const noexcept {
  return qHashMulti(0, p.id, p.name, p.phone, p.jobTitle, p.avatarUrl.value_or(QString()), p.avatarUrl.has_value(),
                    static_cast<int>(p.accountStatus));
}
