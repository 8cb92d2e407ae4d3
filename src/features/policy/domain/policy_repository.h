#pragma once

#include "core/utils/reactive/stream.h"
#include "features/policy/domain/security_policy.h"

namespace talvio {

class PolicyRepository {
 public:
  virtual ~PolicyRepository() = default;
  // The current policy once one is known, then every change; no equal repeats.
  virtual Stream<SecurityPolicy> watchPolicy() = 0;
};

}  // namespace talvio
