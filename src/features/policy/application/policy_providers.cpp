/*
 * Wires the policy repository to the container's services and offers its stream as an asynchronous
 * value. The notifier's build listens to the stream and waits until a policy, an error or the end
 * arrives; from then on the same listener puts later policies straight into the state. Listener,
 * waiting coroutine and dispose hook share one Follow object, whose built flag decides which way
 * an event goes.
 */
#include "features/policy/application/policy_providers.h"

#include "core/config/app_config.h"
#include "core/config/config_providers.h"
#include "core/config/desktop_build.h"
#include "core/di/api_providers.h"
#include "core/network/session_tokens.h"
#include "shared/realtime/realtime_providers.h"
#include "core/diagnostics/developer_log.h"
#include "shared/realtime/realtime_feed.h"
#include "core/security/secure_store_provider.h"
#include "core/utils/reactive/stream_await.h"
#include "core/utils/reactive/value_stream.h"
#include "features/policy/data/api/api_policy_repository.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace talvio {

namespace {

// The payloads of "policy.updated" events.
Stream<nlohmann::json> pushedPoliciesOf(const std::shared_ptr<RealtimeFeed>& feed) {
  return feed->events()
      .where([](const RealtimeEvent& event) { return event.get<PolicyUpdatedEvent>() != nullptr; })
      .map([](const RealtimeEvent& event) {
        // The filter above lets only this event through, so the pointer is not null. A missing
        // payload travels on as JSON null.
        const auto* pushed = event.get<PolicyUpdatedEvent>();
        return pushed->payload ? *pushed->payload : nlohmann::json();
      });
}

}  // namespace

const Provider<std::shared_ptr<ApiPolicyRepository>> apiPolicyRepositoryProvider{
    QStringLiteral("apiPolicyRepositoryProvider"), [](Ref& ref) {
      ApiPolicyRepository::Inputs inputs;
      inputs.api = ref.watch(apiClientProvider);
      inputs.tokens = watchSessionTokens(ref);
      inputs.store = ref.watch(secureStoreProvider);
      inputs.foreground = ref.watch(liveSignalProvider);
      inputs.keepPollingInBackground = isDesktopBuild;
      inputs.monitor = ref.watch(connectionMonitorProvider);
      inputs.socket = ref.watch(socketSignalProvider);
      // Without a feed the field stays empty and the repository subscribes to no pushes.
      if (auto feed = ref.watch(realtimeFeedProvider)) inputs.pushedPolicies = pushedPoliciesOf(feed);
      auto repository = ApiPolicyRepository::create(std::move(inputs));
      // The hook holds the repository until it runs and stops it explicitly, since other holders
      // may keep the object alive longer.
      ref.onDispose([repository] { repository->dispose(); });
      return repository;
    }};

QCoro::Task<> refreshSecurityPolicy(Ref ref) {
  auto refresh = ref.read(apiPolicyRepositoryProvider)->refresh();
  co_await std::move(refresh);
}

const Provider<std::shared_ptr<PolicyRepository>> policyRepositoryProvider{
    QStringLiteral("policyRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<PolicyRepository> {
      if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
      return ref.watch(apiPolicyRepositoryProvider);
    }};

// One build's listening to the repository's stream.
struct SecurityPolicyNotifier::Follow {
  // False while build still waits; once true, the listener updates the state instead of filling
  // the fields below.
  bool built = false;
  std::optional<SecurityPolicy> first;
  std::exception_ptr error;
  // Set once the first policy, an error or the end arrived.
  ValueStream<bool> settled{false};
  Subscription subscription;

  void settle(std::exception_ptr failure) {
    // The first outcome stands: the end of the stream after a policy, or a second error, changes
    // nothing.
    if (first || error) return;
    error = std::move(failure);
    settled.set(true);
  }
};

QCoro::Task<SecurityPolicy> SecurityPolicyNotifier::build(Ref& ref) {
  const std::shared_ptr<PolicyRepository> repository = ref.watch(policyRepositoryProvider);
  auto follow = std::make_shared<Follow>();
  // Captures the shared object, not the subscription, which is assigned only in the next
  // statement.
  ref.onDispose([follow] { follow->subscription.cancel(); });
  follow->subscription = repository->watchPolicy().listen(
      [this, follow](const SecurityPolicy& policy) {
        if (follow->built) {
          setData(policy);
          return;
        }
        // A further policy that arrives before build resumes replaces this one, so build returns
        // the newest.
        follow->first = policy;
        follow->settled.set(true);
      },
      [this, follow](std::exception_ptr error) {
        if (!follow->built) {
          follow->settle(std::move(error));
        } else if (state().hasValue()) {
          developerLog(QStringLiteral("talvio.policy"), LogLevel::warning, QStringLiteral("policy stream failed: "),
                       error);
        } else {
          setError(std::move(error));
        }
      },
      [follow] {
        if (!follow->built) {
          follow->settle(std::make_exception_ptr(std::logic_error("the policy stream ended without a policy")));
        }
      });

  auto settled = firstWhere(follow->settled.watch(), [](bool done) { return done; });
  co_await std::move(settled);
  follow->built = true;
  // Only a missing policy rethrows: one that arrived after an error but before this point still
  // wins.
  if (!follow->first) std::rethrow_exception(follow->error);
  const SecurityPolicy first = *follow->first;
  co_return first;
}

const NotifierProvider<SecurityPolicyNotifier> securityPolicyProvider{QStringLiteral("securityPolicyProvider")};

}  // namespace talvio
