#pragma once

#include "features/policy/domain/security_policy.h"

#include <nlohmann/json_fwd.hpp>

#include <stdexcept>

namespace talvio {

// A backend reply that the lenient policy readers cannot use.
class PolicyFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Lenient readers of the backend's policy and access-request replies.
namespace PolicyParsing {

// The reply (or a pushed payload) laid over `fallback`; PolicyFormatError when
// it is no object or holds no known field.
SecurityPolicy policy(const nlohmann::json& json, const SecurityPolicy& fallback);
// The signed-out access-requests reply; PolicyFormatError when unusable.
bool accessRequestsEnabled(const nlohmann::json& json);
// The standard delays (0 s, 60 s, 300 s) not above `longest`; [0 s] when none is.
QList<SecurityPolicy::Duration> autoLockOptionsUpTo(SecurityPolicy::Duration longest);

}  // namespace PolicyParsing

}  // namespace talvio
