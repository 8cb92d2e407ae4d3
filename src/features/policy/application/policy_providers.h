#pragma once

#include "core/di/notifier.h"
#include "core/di/provider.h"
#include "features/policy/domain/policy_repository.h"
#include "features/policy/domain/security_policy.h"

#include <memory>

namespace talvio {

class ApiPolicyRepository;

// The one API policy repository of the container, disposed with it.
extern const Provider<std::shared_ptr<ApiPolicyRepository>> apiPolicyRepositoryProvider;
// The policy repository of the build's backend (only "api" is compiled).
extern const Provider<std::shared_ptr<PolicyRepository>> policyRepositoryProvider;
// Fetches the policy from the API now (after a sign-in); what it learns reaches
// the repository's watchers, and a failure is the repository's to report.
QCoro::Task<> refreshSecurityPolicy(Ref ref);

// The policy as an asynchronous value: loading until one is known (memory,
// cache or a fetch), then always a policy. Fetch failures never reach it.
class SecurityPolicyNotifier final : public AsyncNotifier<SecurityPolicy> {
 public:
  QCoro::Task<SecurityPolicy> build(Ref& ref) override;

 private:
  struct Follow;
};

// Kept for the life of the container.
extern const NotifierProvider<SecurityPolicyNotifier> securityPolicyProvider;

}  // namespace talvio
