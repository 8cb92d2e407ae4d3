#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <optional>

namespace talvio {

// The organisation's security rules as the backend sets them.
struct SecurityPolicy {
  using Duration = std::chrono::microseconds;

  bool appLockRequired = true;
  // Shortest first.
  QList<Duration> autoLockOptions{Duration::zero(), std::chrono::seconds(60), std::chrono::seconds(300)};
  Duration defaultAutoLock = std::chrono::seconds(60);
  bool biometricsAllowed = true;
  int maxDevicesPerPerson = 3;
  bool newDeviceApprovalRequired = false;
  bool accessRequestsEnabled = true;
  bool hideMessagePreviews = false;

  // The built-in policy, used wherever none is known yet.
  static SecurityPolicy defaults() { return {}; }

  SecurityPolicy withAccessRequestsEnabled(bool value) const;

  // The cached form: every key, durations in whole seconds.
  nlohmann::json toJson() const;
  // Strict: throws std::invalid_argument for a missing key or a wrong type; only
  // "hideMessagePreviews" may be missing or null.
  static SecurityPolicy fromJson(const nlohmann::json& json);

  QString toString() const;
  std::size_t hash() const;
  bool operator==(const SecurityPolicy&) const = default;
};

// The automatic-lock delay that applies under a policy.
namespace SecurityPolicyAppLock {
// The longest option; zero without options.
SecurityPolicy::Duration maxAutoLock(const SecurityPolicy& policy);
// The chosen delay when it is an option, else the longest option not above it
// (zero when none is); without a choice the default, or else the longest option.
SecurityPolicy::Duration effectiveAutoLock(const SecurityPolicy& policy,
                                           const std::optional<SecurityPolicy::Duration>& chosen);
}  // namespace SecurityPolicyAppLock

}  // namespace talvio
