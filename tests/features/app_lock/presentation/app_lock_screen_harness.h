#pragma once

#include "core/di/di.h"
#include "core/router/app_router.h"
#include "core/security/secure_store_provider.h"
#include "core/utils/lifecycle/app_lifecycle.h"
#include "core/utils/wait_for.h"
#include "features/app_lock/application/app_lock_providers.h"
#include "features/app_lock/data/pbkdf2_pin_hasher.h"
#include "features/app_lock/data/plugin_biometric_authenticator.h"
#include "features/app_lock/data/secure_app_lock_repository.h"
#include "features/auth/keyring.h"
#include "features/policy/application/policy_providers.h"
#include "features/policy/domain/policy_repository.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/ui_kit.h"

#include <QTest>
#include <gtest/gtest.h>

namespace talvio::applocktest {

struct ScriptedBiometrics final : BiometricAuthenticator {
  BiometricKind kind = BiometricKind::fingerprint;
  BiometricResult answer = BiometricResult::success;
  int prompts = 0;
  QCoro::Task<BiometricKind> availableKind() override { co_return kind; }
  QCoro::Task<BiometricResult> authenticate(QString) override {
    ++prompts;
    co_return answer;
  }
};

// A policy the test sets; none until it does.
struct SettablePolicy final : PolicyRepository {
  ValueStream<std::optional<SecurityPolicy>> policy;
  Stream<SecurityPolicy> watchPolicy() override {
    return Stream<SecurityPolicy>([this](Listener<SecurityPolicy> out) {
      return policy.watch().listen([out](const std::optional<SecurityPolicy>& value) {
        if (value) out.onData(*value);
      });
    });
  }
};

inline SecurityPolicy policyWith(bool required, bool biometricsAllowed = true) {
  SecurityPolicy p;
  p.appLockRequired = required;
  p.biometricsAllowed = biometricsAllowed;
  return p;
}

// The app lock over a real keyring of the test session, a scripted
// authenticator, a settable policy and a lifecycle the test reports to; the
// controller runs as in a build that offers the lock.
class AppLockScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_KEYRING();
    ensureUiKit();
  }

  virtual bool supported() const { return true; }

  ProviderContainer& container() {
    if (!container_) {
      const bool on = supported();
      container_.emplace(std::vector<Override>{
          secureStoreProvider.overrideWithValue(std::shared_ptr<SecureStore>(store)),
          // The smallest count a stored hash may have keeps the tests quick.
          pinHasherProvider.overrideWithValue(std::shared_ptr<PinHasher>(std::make_shared<Pbkdf2PinHasher>(1000))),
          biometricAuthenticatorProvider.overrideWithValue(std::shared_ptr<BiometricAuthenticator>(biometrics)),
          policyRepositoryProvider.overrideWithValue(std::shared_ptr<PolicyRepository>(policy)),
          appLifecycleProvider.overrideWithValue(lifecycle),
          appLockControllerProvider.overrideWith([on] { return std::make_shared<AppLockControllerNotifier>(on); }),
      });
    }
    return *container_;
  }

  // Stored before the controller is first read, so that it starts locked with it.
  void storePin(const QString& pin, std::optional<std::chrono::microseconds> autoLock = std::nullopt,
                bool biometricsOn = false) {
    SecureAppLockRepository repository(store);
    Pbkdf2PinHasher hasher(1000);
    auto hash = waitForTask(hasher.hash(pin));
    waitForTask(repository.writeSettings(AppLockSettings{hash, biometricsOn, autoLock}));
  }

  AppLockStatus status() { return container().read(appLockControllerProvider); }
  std::shared_ptr<AppLockController> controller() {
    return container().read(appLockControllerProvider.notifier())->controller();
  }
  // Waits until the stored lock is read.
  AppLockStatus loaded() {
    processEventsUntil([&] { return !status().is<AppLockLoading>(); });
    return status();
  }
  void setPolicy(std::optional<SecurityPolicy> value) {
    policy->policy.set(std::move(value));
    processEventsUntil([&] { return currentPolicyKnown() == policy->policy.value().has_value(); });
  }
  bool currentPolicyKnown() { return container().read(securityPolicyProvider).hasValue(); }
  bool biometricKindKnown() { return container().read(biometricKindProvider).hasValue(); }
  void unlock(const QString& pin) {
    ASSERT_TRUE(std::holds_alternative<PinAccepted>(waitForTask(controller()->checkPin(pin))));
  }

  // Types the digits on the keyboard into `widget` (the pad has the focus).
  static void type(QWidget* widget, const QString& digits) {
    for (QChar c : digits) QTest::keyClick(widget, Qt::Key(Qt::Key_0 + (c.unicode() - u'0')));
  }

  FakeTime time;
  std::shared_ptr<PluginSecureStore> store = authtest::keyringForThisTest();
  std::shared_ptr<ScriptedBiometrics> biometrics = std::make_shared<ScriptedBiometrics>();
  std::shared_ptr<SettablePolicy> policy = std::make_shared<SettablePolicy>();
  std::shared_ptr<AppLifecycle> lifecycle = std::make_shared<AppLifecycle>();
  std::optional<ProviderContainer> container_;
};

// The app lock settings routes on a router of their own, without the build's redirect.
inline RouteTable appLockRoutes() {
  auto at = [](const char* path, const char* name, std::vector<RouteDefinition> children = {}) {
    RouteDefinition d;
    d.path = QString::fromLatin1(path);
    d.name = QString::fromLatin1(name);
    d.children = std::move(children);
    return d;
  };
  RouteTable table;
  table.routes.push_back(at("/settings/app-lock", "settingsAppLock",
                            {at("create-pin", "settingsCreatePin"), at("change-pin", "settingsChangePin"),
                             at("turn-off", "settingsTurnOffAppLock")}));
  return table;
}

}  // namespace talvio::applocktest
