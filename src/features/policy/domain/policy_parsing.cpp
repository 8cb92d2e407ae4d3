/*
 * Turns loosely shaped server JSON into a security policy or a single flag, accepting several
 * names for most fields. What the payload leaves out comes from the fallback policy, and a payload
 * without any known field throws PolicyFormatError.
 */
#include "features/policy/domain/policy_parsing.h"

#include "core/network/loose_json.h"

#include <nlohmann/json.hpp>

namespace talvio::PolicyParsing {

// Keeps those of 0, 60 and 300 seconds that fit: a limit of two minutes gives 0 and 60. A negative
// limit fits none, so zero is added and the list is never empty.
QList<SecurityPolicy::Duration> autoLockOptionsUpTo(SecurityPolicy::Duration longest) {
  QList<SecurityPolicy::Duration> options;
  for (const auto standard : {SecurityPolicy::Duration::zero(), SecurityPolicy::Duration(std::chrono::seconds(60)),
                              SecurityPolicy::Duration(std::chrono::seconds(300))}) {
    if (standard <= longest) options.append(standard);
  }
  if (options.isEmpty()) options.append(SecurityPolicy::Duration::zero());
  return options;
}

SecurityPolicy policy(const nlohmann::json& json, const SecurityPolicy& fallback) {
  const auto object = LooseJson::of(json, {"data", "policy"});
  if (!object) throw PolicyFormatError("policy: not an object");
  const auto lockRequired = object->boolean({"requireAppLock", "appLockRequired"});
  const auto maxMinutes = object->integer({"maxAutoLockMinutes", "autoLockMaxMinutes"});
  const auto biometrics = object->boolean({"allowBiometricUnlock", "biometricsAllowed"});
  const auto hidePreviews = object->boolean({"hideMessagePreviews"});
  const auto devices = object->integer({"devicesPerPerson", "maxDevicesPerPerson"});
  const auto accessRequests = object->boolean({"allowAccessRequests", "accessRequestsEnabled"});
  // One known field is enough. With none, the payload is refused; otherwise an unrelated object
  // would pass as a policy that merely repeats the fallback.
  if (!lockRequired && !maxMinutes && !biometrics && !hidePreviews && !devices && !accessRequests) {
    throw PolicyFormatError(QStringLiteral("policy: no known fields (keys: (%1))")
                                .arg(object->keys().join(QStringLiteral(", ")))
                                .toStdString());
  }
  SecurityPolicy result = fallback;
  if (maxMinutes) result.autoLockOptions = autoLockOptionsUpTo(std::chrono::minutes(*maxMinutes));
  const auto oneMinute = SecurityPolicy::Duration(std::chrono::seconds(60));
  // Worked out anew even when no limit was sent. One minute is preferred; otherwise the last
  // option is taken, so a limit of 0 minutes leaves only zero and makes that the default.
  result.defaultAutoLock = result.autoLockOptions.contains(oneMinute) || result.autoLockOptions.isEmpty()
                               ? oneMinute
                               : result.autoLockOptions.last();
  result.appLockRequired = lockRequired.value_or(fallback.appLockRequired);
  result.biometricsAllowed = biometrics.value_or(fallback.biometricsAllowed);
  result.hideMessagePreviews = hidePreviews.value_or(fallback.hideMessagePreviews);
  result.accessRequestsEnabled = accessRequests.value_or(fallback.accessRequestsEnabled);
  // A count below 1 is ignored and the fallback's stays.
  if (devices && *devices >= 1) result.maxDevicesPerPerson = static_cast<int>(*devices);
  // Set last and unconditionally, so a true value in the fallback does not carry over.
  result.newDeviceApprovalRequired = false;
  return result;
}

bool accessRequestsEnabled(const nlohmann::json& json) {
  // The answer may be a bare true or false instead of an object.
  if (json.is_boolean()) return json.get<bool>();
  const auto object = LooseJson::of(json, {"data"});
  const auto enabled =
      object ? object->boolean({"enabled", "accessRequestsEnabled", "allowAccessRequests"}) : std::nullopt;
  // A missing flag throws instead of reading as false, so callers can tell "closed" from "not
  // answered".
  if (!enabled) throw PolicyFormatError("access-requests/enabled: no \"enabled\"");
  return *enabled;
}

}  // namespace talvio::PolicyParsing
