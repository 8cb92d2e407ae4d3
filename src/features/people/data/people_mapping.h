#pragma once

// From the backend's user records to the app's Person and Presence.

#include "features/people/data/api/dto/public_user_dto.h"
#include "features/people/domain/account_status.h"
#include "features/people/domain/people_search_page.h"
#include "features/people/domain/person.h"
#include "features/people/domain/presence.h"

#include <QString>

#include <optional>

namespace talvio {

// The trimmed first and last names joined by a blank, or else the trimmed
// username, or else the empty text.
QString fullName(const QString& firstName, const std::optional<QString>& lastName,
                 const std::optional<QString>& username);

// The account status a status word and a banned flag stand for; the word is
// trimmed and lower-cased first.
AccountStatus accountStatusOf(const std::optional<bool>& banned, const std::optional<QString>& status);

// The avatar when it is not blank, else the thumbnail when it is not blank.
std::optional<QString> pictureOf(const std::optional<QString>& avatarUrl, const std::optional<QString>& avatarThumbUrl);

Person personFromPublicUser(const PublicUserDto& dto);
// The signed-in user; always active.
Person personFromMe(const MeResponseDto& dto);
Presence presenceFromPublicUser(const PublicUserDto& dto);

// A paged search answer: an object whose users lie under "data" and whose
// non-empty "nextCursor" string is the next page's cursor.
PeopleSearchPage readPeopleSearchPage(const Json& answer);

}  // namespace talvio
