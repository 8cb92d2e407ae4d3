#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/app_lock/presentation/pin_buffer.h"
#include "features/app_lock/presentation/pin_wait_countdown.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace talvio {

class AppLockController;
class PinPad;
class PinScaffold;
class TlButton;

// The page of the locked gate: asks for the PIN (or fingerprint or face) while
// the app lock is closed. Wrong PINs count towards waits and the sign-out as the
// controller decides; the screen never navigates: the gate leaves it once the
// lock opens or the session ends.
class LockScreen final : public QWidget {
  Q_OBJECT

 public:
  explicit LockScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~LockScreen() override;

  PinScaffold* scaffold() const { return scaffold_; }
  bool busy() const { return busy_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::shared_ptr<AppLockController> controller() const;
  AppLockStatus status() const;
  void redraw();
  void onDigit(const QString& digit);
  void onDelete();
  void onWaitEnded();
  QCoro::Task<> check();
  QCoro::Task<> promptBiometrics();
  QCoro::Task<> forgotPin();

  ProviderContainer& container_;
  PinScaffold* scaffold_ = nullptr;
  PinPad* pad_ = nullptr;
  TlButton* forgot_ = nullptr;
  PinBuffer digits_;
  bool busy_ = false;
  std::optional<QString> message_;
  // The biometric lock-out note is a hint, not an error.
  bool messageIsNote_ = false;
  bool hiddenSincePrompt_ = false;
  bool prompting_ = false;
  bool shownOnce_ = false;
  PinWaitCountdown countdown_;
  Lifetime lifetime_;
};

}  // namespace talvio
