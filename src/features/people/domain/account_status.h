#pragma once

#include <QString>

#include <optional>

namespace talvio {

enum class AccountStatus { active, suspended, deactivated, deleted };

// "active", "suspended", "deactivated", "deleted": also the JSON words.
QString nameOf(AccountStatus status);
// "AccountStatus.deleted"
QString toString(AccountStatus status);
// The status whose name equals the text exactly.
std::optional<AccountStatus> accountStatusFromName(const QString& name);

}  // namespace talvio
