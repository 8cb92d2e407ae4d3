/*
 * Builds Person, Presence and PeopleSearchPage values from the decoded backend records, using free
 * functions with no shared state. fullName, accountStatusOf and pictureOf settle the fields that
 * have several sources, and the personFrom functions combine them. readPeopleSearchPage checks the
 * answer, maps its users and adds the cursor.
 */
#include "features/people/data/people_mapping.h"

#include <QStringList>
#include <nlohmann/json.hpp>

namespace talvio {

namespace {
bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }
}  // namespace

QString fullName(const QString& firstName, const std::optional<QString>& lastName,
                 const std::optional<QString>& username) {
  QStringList parts;
  // Trimming comes before the join, so a blank part leaves no stray space: " Ana " with no last
  // name gives "Ana".
  for (const QString& part : {firstName.trimmed(), lastName.value_or(QString()).trimmed()}) {
    if (!part.isEmpty()) parts << part;
  }
  const QString joined = parts.join(QLatin1Char(' '));
  if (!joined.isEmpty()) return joined;
  return username ? username->trimmed() : QString();
}

AccountStatus accountStatusOf(const std::optional<bool>& banned, const std::optional<QString>& status) {
  // A known word decides before the flag: "Deleted " with banned set gives deleted. Other words,
  // such as "active", leave it to the flag, so banned then still gives suspended.
  const QString word = status.value_or(QString()).trimmed().toLower();
  if (word == QLatin1String("deleted")) return AccountStatus::deleted;
  if (word == QLatin1String("deactivated") || word == QLatin1String("inactive")) return AccountStatus::deactivated;
  if (word == QLatin1String("suspended") || word == QLatin1String("banned")) return AccountStatus::suspended;
  return banned.value_or(false) ? AccountStatus::suspended : AccountStatus::active;
}

std::optional<QString> pictureOf(const std::optional<QString>& avatarUrl,
                                 const std::optional<QString>& avatarThumbUrl) {
  if (!isBlank(avatarUrl)) return avatarUrl;
  if (!isBlank(avatarThumbUrl)) return avatarThumbUrl;
  return std::nullopt;
}

Person personFromPublicUser(const PublicUserDto& dto) {
  return Person{dto.id,
                fullName(dto.firstName, dto.lastName, dto.username),
                dto.phoneNumber.value_or(QString()),
                dto.jobTitle.value_or(QString()),
                pictureOf(dto.avatarUrl, dto.avatarThumbUrl),
                accountStatusOf(dto.banned, dto.status)};
}

Person personFromMe(const MeResponseDto& dto) {
  const UserProfileDto profile = dto.profile.value_or(UserProfileDto{});
  return Person{dto.id,
                dto.profile ? fullName(profile.firstName, profile.lastName, profile.username) : QString(),
                dto.phoneNumber.value_or(QString()),
                profile.jobTitle.value_or(QString()),
                pictureOf(profile.avatarUrl, profile.avatarThumbUrl),
                AccountStatus::active};
}

Presence presenceFromPublicUser(const PublicUserDto& dto) {
  // lastSeenAt is dropped while the user is online, even when the backend sends one.
  return Presence{dto.id, dto.isOnline, dto.isOnline ? std::nullopt : dto.lastSeenAt};
}

PeopleSearchPage readPeopleSearchPage(const Json& answer) {
  // Checked first because readUserList alone would accept a bare array, which has no place for a
  // cursor.
  const Json& object = requireJsonObject(answer);
  PeopleSearchPage page;
  for (const auto& user : readUserList(object)) page.people.append(personFromPublicUser(user));
  const auto cursor = object.find("nextCursor");
  // A missing, non-string or empty cursor leaves nextCursor untouched; testing the type first
  // keeps get_ref from throwing.
  if (cursor != object.end() && cursor->is_string() && !cursor->get_ref<const std::string&>().empty()) {
    page.nextCursor = QString::fromStdString(cursor->get<std::string>());
  }
  return page;
}

}  // namespace talvio
