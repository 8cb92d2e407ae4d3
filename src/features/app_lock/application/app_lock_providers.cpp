/*
 * Connects the app lock controller to the stored records, the PIN hasher, biometrics, the session
 * and the security policy. The build hands the controller callbacks that hold a copy of the Ref
 * and look up the session or the policy only when called, after checking that the Ref is still
 * mounted. Status changes flow back through a listener into the notifier's state until the build
 * is disposed.
 */
#include "features/app_lock/application/app_lock_providers.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/wait_at_most.h"
#include "features/auth/application/session_controller.h"
#include "features/policy/application/policy_providers.h"

namespace talvio {

namespace {

constexpr auto firstPolicyLimit = std::chrono::seconds(5);

// The session's side of the app lock, read from the container when needed.
class SessionSignOut final : public AppLockSignOut {
 public:
  explicit SessionSignOut(Ref ref) : ref_(std::move(ref)) {}

  void signOutAfterTooManyPinAttempts() override {
    // The override returns void, so the sign-out runs on its own and the caller cannot wait for
    // its end or see its result.
    if (ref_.mounted()) spawn(ref_.read(sessionControllerProvider.notifier())->signOutAfterTooManyPinAttempts());
  }
  void signOutAfterUnreadableLock() override {
    if (ref_.mounted()) spawn(ref_.read(sessionControllerProvider.notifier())->signOut());
  }

 private:
  Ref ref_;
};

std::optional<SecurityPolicy> currentPolicy(const Ref& ref) {
  if (!ref.mounted()) return std::nullopt;
  const AsyncValue<SecurityPolicy> policy = ref.read(securityPolicyProvider);
  if (const SecurityPolicy* value = policy.valueOrNull()) return *value;
  return std::nullopt;
}

// A failed policy counts as none, also when it fails after the limit.
QCoro::Task<std::optional<SecurityPolicy>> policyOrNone(QCoro::Task<SecurityPolicy> load) {
  try {
    co_return co_await std::move(load);
  } catch (...) {
    co_return std::nullopt;
  }
}

// Takes the Ref by value: the coroutine's frame then owns it for the whole wait, whatever happens
// to the callback that started it.
QCoro::Task<std::optional<SecurityPolicy>> firstPolicy(Ref ref) {
  if (!ref.mounted()) co_return std::nullopt;
  auto load = policyOrNone(ref.read(securityPolicyProvider.future()));
  auto waiting = valueWithin(std::move(load), firstPolicyLimit);
  const auto policy = co_await std::move(waiting);
  // Flattens two layers: the outer optional is empty when the limit passed first, the inner one
  // when the load failed. The controller gets nothing in both cases.
  co_return policy.value_or(std::nullopt);
}

}  // namespace

const Provider<std::shared_ptr<RecentsPrivacy>> recentsPrivacyProvider{
    QStringLiteral("recentsPrivacyProvider"),
    [](Ref&) -> std::shared_ptr<RecentsPrivacy> { return std::make_shared<NoOpRecentsPrivacy>(); }};

AppLockStatus AppLockControllerNotifier::build(Ref& ref) {
  // A copy, because the callbacks below outlive this call and its reference parameter.
  const Ref wiring = ref;
  AppLockController::Inputs inputs;
  inputs.supported = supported_;
  inputs.repository = ref.watch(appLockRepositoryProvider);
  inputs.hasher = ref.watch(pinHasherProvider);
  inputs.biometrics = ref.watch(biometricAuthenticatorProvider);
  inputs.signOut = std::make_shared<SessionSignOut>(wiring);
  inputs.policy = [wiring] { return currentPolicy(wiring); };
  inputs.firstPolicy = [wiring] { return firstPolicy(wiring); };
  inputs.recentsPrivacy = [wiring](bool on) {
    if (wiring.mounted()) spawn(setRecentsPrivacy(wiring.read(recentsPrivacyProvider), on));
  };

  auto controller = AppLockController::create(std::move(inputs));
  controller_ = controller;
  // The status as it is now is the build's value; later changes follow. The
  // first value of watch() is that same status, which setState would refuse here.
  auto building = std::make_shared<bool>(true);
  lifetime_ += controller->watch().listen([this, building](const AppLockStatus& status) {
    if (!*building) setState(status);
  });
  *building = false;
  // Captures this build's own controller, since controller_ may point at a later one by then. The
  // listener is dropped before the controller is disposed, so a late status cannot reach setState.
  ref.onDispose([this, controller] {
    lifetime_.renew();
    controller->dispose();
  });
  return controller->status();
}

const NotifierProvider<AppLockControllerNotifier> appLockControllerProvider{
    QStringLiteral("appLockControllerProvider")};

}  // namespace talvio
