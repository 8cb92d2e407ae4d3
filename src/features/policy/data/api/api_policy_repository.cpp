/*
 * Joins three sources of the security policy, namely polled fetches, pushed payloads and the
 * stored copy, into one stream. fetch and applyPush both build on basePolicy, so fields that a
 * response leaves out keep their last known values. Poll results reach watchers through the
 * poller's stream, pushed ones through pushedChanges_, and watchPolicy listens to both. Objects
 * have to come from create, which sets up the poller and gives the shared ownership that the
 * coroutines rely on.
 */
#include "features/policy/data/api/api_policy_repository.h"

#include "core/diagnostics/developer_log.h"
#include "core/network/api_client.h"
#include "core/security/secure_store.h"
#include "core/security/secure_store_exception.h"
#include "core/security/secure_store_keys.h"
#include "core/network/bearer_token_source.h"
#include "features/policy/domain/policy_parsing.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {
const QString kApiPolicyRepositoryLog = QStringLiteral("talvio.policy");
const QString policyPath = QStringLiteral("/api/v1/mobile/policy");
const QString accessRequestsPath = QStringLiteral("/api/v1/mobile/access-requests/enabled");
}  // namespace

// The poller is made after construction because its callback needs a weak pointer, which exists
// only once a shared_ptr owns the object. Weak captures keep the poller and the push subscription,
// both members, from holding their own repository alive.
std::shared_ptr<ApiPolicyRepository> ApiPolicyRepository::create(Inputs inputs) {
  auto repository = std::make_shared<ApiPolicyRepository>(std::move(inputs));
  std::weak_ptr<ApiPolicyRepository> weak = repository;
  PollerOptions options;
  options.socket = repository->inputs_.socket;
  options.keepPollingInBackground = repository->inputs_.keepPollingInBackground;
  options.refreshOnResumeAfter = refreshOnResumeAfter;
  options.clock = repository->inputs_.clock;
  repository->poller_ = std::make_unique<Poller<SecurityPolicy>>(
      repository->inputs_.monitor, QStringLiteral("policy"),
      [weak]() -> QCoro::Task<Result<SecurityPolicy>> {
        // Locked for the whole fetch, so the repository cannot go away while it waits.
        const auto self = weak.lock();
        if (!self) co_return Err{AppFailure::unknown(QStringLiteral("policy repository disposed"))};
        co_return co_await self->fetch();
      },
      repository->inputs_.foreground, pollInterval, options);
  if (repository->inputs_.pushedPolicies) {
    repository->pushSubscription_ = repository->inputs_.pushedPolicies->listen([weak](const nlohmann::json& payload) {
      if (const auto self = weak.lock()) (void)self->applyPush(payload);
    });
  }
  return repository;
}

ApiPolicyRepository::ApiPolicyRepository(Inputs inputs)
    // Every cache write replaces the read with a finished one.
    : inputs_(std::move(inputs)), cachedRead_(std::make_shared<CachedRead>([this] { return cachedPolicy(); })) {}

ApiPolicyRepository::~ApiPolicyRepository() { dispose(); }

// Can run from an owner and again from the destructor; the flag makes the second call do nothing.
// poller_ is still null on an object that create did not finish.
void ApiPolicyRepository::dispose() {
  if (disposed_) return;
  disposed_ = true;
  pushSubscription_.cancel();
  pushedChanges_.close();
  if (poller_) poller_->dispose();
}

// Whatever cannot be read counts as no cache: a missing entry and JSON that is not an object
// quietly, a failing store or broken JSON with a log line.
QCoro::Task<std::optional<SecurityPolicy>> ApiPolicyRepository::cachedPolicy() {
  try {
    const auto text = co_await inputs_.store->read(SecureStoreKeys::policy);
    if (!text) co_return std::nullopt;
    const auto json = nlohmann::json::parse(text->toStdString());
    if (!json.is_object()) co_return std::nullopt;
    co_return SecurityPolicy::fromJson(json);
  } catch (...) {
    developerLog(kApiPolicyRepositoryLog, LogLevel::warning,
                 QStringLiteral("could not read \"%1\": ").arg(QString(SecureStoreKeys::policy)),
                 std::current_exception());
  }
  co_return std::nullopt;
}

QCoro::Task<> ApiPolicyRepository::writeCache(SecurityPolicy policy) {
  // Replaced before the store is written, so a reader that comes during the write, or after a
  // failed one, gets this policy and not the older stored text.
  cachedRead_ =
      std::make_shared<CachedRead>([policy]() -> QCoro::Task<std::optional<SecurityPolicy>> { co_return policy; });
  try {
    const QString text = QString::fromStdString(policy.toJson().dump());
    co_await inputs_.store->write(SecureStoreKeys::policy, text);
  } catch (const SecureStoreException&) {
    developerLog(kApiPolicyRepositoryLog, LogLevel::warning,
                 QStringLiteral("could not write \"%1\"").arg(QString(SecureStoreKeys::policy)));
  }
}

// Looks in order of freshness: the last policy fetched or pushed, the value the poller holds, then
// the stored copy. Empty means that none of them has one.
QCoro::Task<std::optional<SecurityPolicy>> ApiPolicyRepository::basePolicy() {
  if (lastKnown_) {
    // A copy of its own: g++ 12 returns a member named in co_return emptied.
    const std::optional<SecurityPolicy> known = lastKnown_;
    co_return known;
  }
  if (auto held = poller_->value()) co_return held;
  // Holds the load while it is awaited, since writeCache may replace the member meanwhile.
  const auto read = cachedRead_;
  co_return co_await read->get();
}

QCoro::Task<Result<SecurityPolicy>> ApiPolicyRepository::fetch() {
  auto self = shared_from_this();
  const std::optional<SecurityPolicy> base = co_await basePolicy();
  const SecurityPolicy fallback = base.value_or(SecurityPolicy::defaults());
  const bool signedIn = (co_await inputs_.tokens->bearerToken()).has_value();
  // Noted for refresh, which has to know whether the poll it waited for ran without a session.
  lastFetchSignedIn_ = signedIn;
  if (signedIn) {
    // Named before the wait: temporaries inside a co_await are not safe with this compiler.
    auto readPolicy = [fallback](const ApiResponse& response) {
      return PolicyParsing::policy(response.body(), fallback);
    };
    auto request = inputs_.api->get(policyPath, std::move(readPolicy));
    const Result<SecurityPolicy> result = co_await std::move(request);
    if (const auto* ok = result.ok()) {
      co_await writeCache(ok->value);
      const auto previous = std::exchange(lastKnown_, ok->value);
      // Added only if an earlier policy was known and differs; a first policy just goes back to
      // the poller as the result.
      if (previous && *previous != ok->value) pushedChanges_.add(ok->value);
    }
    co_return result;
  }
  auto readOpen = [](const ApiResponse& response) { return PolicyParsing::accessRequestsEnabled(response.body()); };
  auto request = inputs_.api->get(accessRequestsPath, std::move(readOpen), GetOptions{.auth = ApiAuth::none});
  const Result<bool> open = co_await std::move(request);
  // Signed out, the answer is a single flag laid over the fallback. This path writes neither the
  // cache nor lastKnown_.
  if (const auto* ok = open.ok()) co_return Ok<SecurityPolicy>{fallback.withAccessRequestsEnabled(ok->value)};
  // A failed request is answered with the known policy. If none is known the error goes out, and
  // the defaults are not returned in its place.
  if (!base) co_return *open.err();
  co_return Ok<SecurityPolicy>{*base};
}

// Started without being awaited, so it takes the payload by value, holds the repository itself and
// logs its failures here, where nobody else would see them.
QCoro::Task<> ApiPolicyRepository::applyPush(nlohmann::json payload) {
  auto self = shared_from_this();
  try {
    const auto base = co_await basePolicy();
    const SecurityPolicy policy = PolicyParsing::policy(payload, base.value_or(SecurityPolicy::defaults()));
    // Set before the write suspends, so a fetch that starts meanwhile builds on the pushed policy.
    lastKnown_ = policy;
    co_await writeCache(policy);
    pushedChanges_.add(policy);
  } catch (...) {
    developerLog(kApiPolicyRepositoryLog, LogLevel::warning, QStringLiteral("could not apply a pushed policy: "),
                 std::current_exception());
  }
}

Stream<SecurityPolicy> ApiPolicyRepository::watchPolicy() {
  std::weak_ptr<ApiPolicyRepository> weak = weak_from_this();
  return Stream<SecurityPolicy>([weak](Listener<SecurityPolicy> out) -> Subscription {
           const auto self = weak.lock();
           if (!self || self->disposed_) {
             out.onDone();
             return {};
           }
           auto bag = std::make_shared<SubscriptionBag>();
           // Shared with the cache read below, which may finish after the listener has cancelled;
           // false then keeps it from delivering.
           auto open = std::make_shared<bool>(true);
           *bag += self->poller_->values().listen(
               [weak, onData = out.onData](const SecurityPolicy& policy) {
                 // Also records signed-out results, which fetch itself does not put into
                 // lastKnown_.
                 if (const auto s = weak.lock()) s->lastKnown_ = policy;
                 onData(policy);
               },
               out.onError);
           *bag += self->pushedChanges_.stream().listen(out.onData, out.onError);
           // Both sources are already being listened to, so no change is missed while the starting
           // value is chosen.
           if (self->lastKnown_) {
             out.onData(*self->lastKnown_);
           } else if (const auto held = self->poller_->value()) {
             out.onData(*held);
           } else {
             // The state comes in as parameters, not captures: the lambda object is gone after the
             // first suspension, while parameters live in the coroutine's frame.
             [](std::shared_ptr<ApiPolicyRepository> s, std::shared_ptr<bool> open,
                std::function<void(const SecurityPolicy&)> onData) -> QCoro::Task<> {
               const auto read = s->cachedRead_;
               const auto cached = co_await read->get();
               // A poll or push may have brought a policy during the read, and the older stored
               // one must not follow it.
               if (cached && *open && !s->poller_->value() && !s->lastKnown_) onData(*cached);
             }(self, open, out.onData);
           }
           return Subscription([bag, open] {
             *open = false;
             bag->cancelAll();
           });
         })
      .distinct();
}

QCoro::Task<Result<SecurityPolicy>> ApiPolicyRepository::refresh() {
  auto self = shared_from_this();
  const Result<SecurityPolicy> first = co_await poller_->pollNow();
  // Covers a sign-in that happened while a signed-out poll was running: that poll carried no
  // session, so one more is made. There is no third.
  if (!lastFetchSignedIn_ && !disposed_ && (co_await inputs_.tokens->bearerToken()).has_value()) {
    co_return co_await poller_->pollNow();
  }
  co_return first;
}

}  // namespace talvio
