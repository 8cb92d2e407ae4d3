/*
 * Turns the organisation's policy into its cached JSON and back, into text and into a hash, and
 * works out the automatic-lock delay it allows. Reading is strict: fromJson passes each value
 * through small helpers that throw with the key's name, so a damaged cache gives an exception and
 * not a half-filled policy. Writing, reading, text and hash each list the fields by hand, so a new
 * field has to be added to all four. The lock functions at the end keep no state and only look at
 * a policy's options and default.
 */
#include "features/policy/domain/security_policy.h"

#include "core/domain/result.h"
#include "features/policy/domain/duration_seconds_converter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace talvio {

namespace {

// The result refers into `json`, which must outlive it. A key holding null counts as present here
// and is refused by the type check that follows.
const nlohmann::json& required(const nlohmann::json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end()) throw std::invalid_argument(std::string("policy cache: missing ") + key);
  return *it;
}

bool boolOf(const nlohmann::json& value, const char* key) {
  if (!value.is_boolean()) throw std::invalid_argument(std::string("policy cache: not a boolean: ") + key);
  return value.get<bool>();
}

// A fraction is cut toward zero, so 59.9 gives 59. NaN and infinity are refused before the cast,
// because converting them to an integer is undefined.
qint64 numberOf(const nlohmann::json& value, const char* key) {
  if (!value.is_number()) throw std::invalid_argument(std::string("policy cache: not a number: ") + key);
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d)) throw std::invalid_argument(std::string("policy cache: not finite: ") + key);
    return static_cast<qint64>(std::trunc(d));
  }
  return value.get<qint64>();
}

}  // namespace

SecurityPolicy SecurityPolicy::withAccessRequestsEnabled(bool value) const {
  SecurityPolicy copy = *this;
  copy.accessRequestsEnabled = value;
  return copy;
}

nlohmann::json SecurityPolicy::toJson() const {
  nlohmann::json options = nlohmann::json::array();
  for (const Duration option : autoLockOptions) options.push_back(DurationSecondsConverter::toJson(option));
  return {{"appLockRequired", appLockRequired},
          {"autoLockOptions", options},
          {"defaultAutoLock", DurationSecondsConverter::toJson(defaultAutoLock)},
          {"biometricsAllowed", biometricsAllowed},
          {"maxDevicesPerPerson", maxDevicesPerPerson},
          {"newDeviceApprovalRequired", newDeviceApprovalRequired},
          {"accessRequestsEnabled", accessRequestsEnabled},
          {"hideMessagePreviews", hideMessagePreviews}};
}

SecurityPolicy SecurityPolicy::fromJson(const nlohmann::json& json) {
  if (!json.is_object()) throw std::invalid_argument("policy cache: not an object");
  SecurityPolicy policy;
  policy.appLockRequired = boolOf(required(json, "appLockRequired"), "appLockRequired");
  const auto& options = required(json, "autoLockOptions");
  if (!options.is_array()) throw std::invalid_argument("policy cache: autoLockOptions is not a list");
  // A new policy already holds 0, 60 and 300 s. Without this, a cached list of 0 and 60 would come
  // out as 0, 60, 300, 0, 60.
  policy.autoLockOptions.clear();
  for (const auto& option : options) {
    policy.autoLockOptions.append(std::chrono::seconds(numberOf(option, "autoLockOptions")));
  }
  policy.defaultAutoLock = std::chrono::seconds(numberOf(required(json, "defaultAutoLock"), "defaultAutoLock"));
  policy.biometricsAllowed = boolOf(required(json, "biometricsAllowed"), "biometricsAllowed");
  policy.maxDevicesPerPerson = static_cast<int>(numberOf(required(json, "maxDevicesPerPerson"), "maxDevicesPerPerson"));
  policy.newDeviceApprovalRequired = boolOf(required(json, "newDeviceApprovalRequired"), "newDeviceApprovalRequired");
  policy.accessRequestsEnabled = boolOf(required(json, "accessRequestsEnabled"), "accessRequestsEnabled");
  // Missing or null reads as false, while any other non-boolean still throws. The end test must
  // stay first, since the iterator is dereferenced after it.
  const auto previews = json.find("hideMessagePreviews");
  policy.hideMessagePreviews =
      previews != json.end() && !previews->is_null() && boolOf(*previews, "hideMessagePreviews");
  return policy;
}

QString SecurityPolicy::toString() const {
  QStringList options;
  for (const Duration option : autoLockOptions) options.append(durationText(option));
  // The order of the arg calls matters: the first fills %1 to %4, the number takes the lowest
  // marker left, %5, and the last fills %6 to %8.
  return QStringLiteral(
             "SecurityPolicy(appLockRequired: %1, autoLockOptions: [%2], defaultAutoLock: %3, biometricsAllowed: %4, "
             "maxDevicesPerPerson: %5, newDeviceApprovalRequired: %6, accessRequestsEnabled: %7, "
             "hideMessagePreviews: %8)")
      .arg(toText(appLockRequired), options.join(QStringLiteral(", ")), durationText(defaultAutoLock),
           toText(biometricsAllowed))
      .arg(maxDevicesPerPerson)
      .arg(toText(newDeviceApprovalRequired), toText(accessRequestsEnabled), toText(hideMessagePreviews));
}

// Covers the same fields as the defaulted operator==, so equal policies hash alike.
std::size_t SecurityPolicy::hash() const {
  std::size_t seed = std::hash<bool>{}(appLockRequired);
  for (const Duration option : autoLockOptions) seed = detail::hashCombine(seed, std::hash<qint64>{}(option.count()));
  seed = detail::hashCombine(seed, std::hash<qint64>{}(defaultAutoLock.count()));
  seed = detail::hashCombine(seed, std::hash<bool>{}(biometricsAllowed));
  seed = detail::hashCombine(seed, std::hash<int>{}(maxDevicesPerPerson));
  seed = detail::hashCombine(seed, std::hash<bool>{}(newDeviceApprovalRequired));
  seed = detail::hashCombine(seed, std::hash<bool>{}(accessRequestsEnabled));
  return detail::hashCombine(seed, std::hash<bool>{}(hideMessagePreviews));
}

namespace SecurityPolicyAppLock {

// Searches the whole list and does not take the last entry, because fromJson keeps the cached
// order without sorting.
SecurityPolicy::Duration maxAutoLock(const SecurityPolicy& policy) {
  if (policy.autoLockOptions.isEmpty()) return SecurityPolicy::Duration::zero();
  return *std::max_element(policy.autoLockOptions.begin(), policy.autoLockOptions.end());
}

SecurityPolicy::Duration effectiveAutoLock(const SecurityPolicy& policy,
                                           const std::optional<SecurityPolicy::Duration>& chosen) {
  const auto& options = policy.autoLockOptions;
  // With options 0 and 60 s and a default of 300 s, the default is not on offer and the result is
  // 60 s.
  if (!chosen) return options.contains(policy.defaultAutoLock) ? policy.defaultAutoLock : maxAutoLock(policy);
  if (options.contains(*chosen)) return *chosen;
  // With options 0, 60 and 300 s, a choice of 120 s gives 60 s. With only 60 and 300 s, a choice
  // of 30 s leaves zero, although zero is not an option.
  auto best = SecurityPolicy::Duration::zero();
  for (const auto option : options) {
    if (option <= *chosen && option > best) best = option;
  }
  return best;
}

}  // namespace SecurityPolicyAppLock

}  // namespace talvio
