#pragma once

#include "core/domain/result.h"
#include "core/network/poller.h"
#include "core/network/shared_load.h"
#include "core/utils/reactive/stream_controller.h"
#include "core/utils/reactive/subscription.h"
#include "features/policy/domain/policy_repository.h"

#include <QCoroTask>
#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace talvio {

class ApiClient;
class BearerTokenSource;
class ConnectionMonitor;
class ForegroundSignal;
class SecureStore;
class SocketSignal;

// Keeps the security policy current: polls it (signed in: the policy; signed
// out: only whether access requests are open, laid over the last known policy),
// applies pushed policies, and caches the last one under "talvio.policy.v1" so
// the next start has it at once. UI thread only.
class ApiPolicyRepository final : public PolicyRepository, public std::enable_shared_from_this<ApiPolicyRepository> {
 public:
  struct Inputs {
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<ConnectionMonitor> monitor;
    std::shared_ptr<ForegroundSignal> foreground;
    bool keepPollingInBackground = true;
    // Payloads of the realtime "policy.updated" event, when there is a feed.
    std::optional<Stream<nlohmann::json>> pushedPolicies;
    std::shared_ptr<SocketSignal> socket;
    std::shared_ptr<SecureStore> store;
    std::shared_ptr<BearerTokenSource> tokens;
    Clock* clock = nullptr;
  };

  static constexpr std::chrono::seconds pollInterval{300};
  static constexpr std::chrono::seconds refreshOnResumeAfter{15};

  static std::shared_ptr<ApiPolicyRepository> create(Inputs inputs);
  ~ApiPolicyRepository() override;

  Stream<SecurityPolicy> watchPolicy() override;
  // Fetches now (joining a fetch under way); fetches again when that one ran
  // signed out and a session exists by now.
  QCoro::Task<Result<SecurityPolicy>> refresh();
  void dispose();

  explicit ApiPolicyRepository(Inputs inputs);

 private:
  using CachedRead = SharedLoad<std::optional<SecurityPolicy>>;

  QCoro::Task<Result<SecurityPolicy>> fetch();
  QCoro::Task<std::optional<SecurityPolicy>> basePolicy();
  QCoro::Task<std::optional<SecurityPolicy>> cachedPolicy();
  QCoro::Task<> writeCache(SecurityPolicy policy);
  QCoro::Task<> applyPush(nlohmann::json payload);

  Inputs inputs_;
  std::unique_ptr<Poller<SecurityPolicy>> poller_;
  std::optional<SecurityPolicy> lastKnown_;
  std::shared_ptr<CachedRead> cachedRead_;
  bool lastFetchSignedIn_ = false;
  bool disposed_ = false;
  StreamController<SecurityPolicy> pushedChanges_;
  Subscription pushSubscription_;
};

}  // namespace talvio
