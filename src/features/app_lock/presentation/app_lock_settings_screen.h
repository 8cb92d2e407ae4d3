#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"

#include <QCoroTask>
#include <QWidget>

#include <chrono>
#include <optional>

namespace talvio {

class AppLocalizations;
class AppRouter;

// "Immediately", "After 30 seconds", "After 1 minute", "After 2 hours" (whole
// units, rounded down).
QString autoLockLabel(const AppLocalizations& texts, std::chrono::microseconds delay);

// The app lock settings: turn the PIN lock on or off (through the PIN setup
// flows), change the PIN, allow fingerprint or face unlock and pick the
// automatic-lock delay, within what the security policy permits. Rebuilt on
// every change of the lock, the policy or the biometric kind.
class AppLockSettingsScreen final : public QWidget {
  Q_OBJECT

 public:
  AppLockSettingsScreen(ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);
  ~AppLockSettingsScreen() override;

  bool busy() const { return busy_; }
  std::optional<QString> errorText() const { return error_; }

 private:
  void rebuild();
  QCoro::Task<> saveAutoLock(std::chrono::microseconds delay);
  QCoro::Task<> saveBiometrics(bool enabled);
  void open(const QString& location);

  ProviderContainer& container_;
  AppRouter& router_;
  QWidget* holder_ = nullptr;
  QWidget* content_ = nullptr;
  bool busy_ = false;
  std::optional<QString> error_;
  Lifetime lifetime_;
};

}  // namespace talvio
