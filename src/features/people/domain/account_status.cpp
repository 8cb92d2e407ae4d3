#include "features/people/domain/account_status.h"

#include "core/utils/enum_names.h"

namespace talvio {

namespace {
constexpr std::array<const char*, 4> kNames{"active", "suspended", "deactivated", "deleted"};
}

QString nameOf(AccountStatus status) { return enumName(kNames, status); }
QString toString(AccountStatus status) { return QStringLiteral("AccountStatus.") + nameOf(status); }
std::optional<AccountStatus> accountStatusFromName(const QString& name) {
  return enumFromName<AccountStatus>(kNames, name);
}

}  // namespace talvio
