/*
 * Converts account states to their words and back through one shared table.
 */
#include "features/people/domain/account_status.h"

#include "core/utils/enum_names.h"

namespace talvio {

namespace {
// Kept in the order of the enumerators: deleted has the value 3 and is entry 3 here.
constexpr std::array<const char*, 4> kAccountStatusNames{"active", "suspended", "deactivated", "deleted"};
}

QString nameOf(AccountStatus status) { return enumName(kAccountStatusNames, status); }
QString toString(AccountStatus status) { return QStringLiteral("AccountStatus.") + nameOf(status); }
std::optional<AccountStatus> accountStatusFromName(const QString& name) {
  return enumFromName<AccountStatus>(kAccountStatusNames, name);
}

}  // namespace talvio
