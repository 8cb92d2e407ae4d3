#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/app_lock/presentation/pin_buffer.h"
#include "features/app_lock/presentation/pin_flow.h"
#include "features/app_lock/presentation/pin_wait_countdown.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace talvio {

class AppLockController;
class AppRouter;
class PinPad;
class PinScaffold;

// Creates, changes or removes the app lock PIN: enter the current PIN (change,
// turn off), create a new one, enter it again. A new PIN replaces a set one
// only with the grant of the current PIN checked in this same flow.
class PinSetupScreen final : public QWidget {
  Q_OBJECT

 public:
  enum class Step { current, create, confirm };

  PinSetupScreen(ProviderContainer& container, AppRouter& router, PinFlow flow, QWidget* parent = nullptr);
  ~PinSetupScreen() override;

  PinFlow flow() const { return flow_; }
  Step step() const { return step_; }
  bool busy() const { return busy_; }
  PinScaffold* scaffold() const { return scaffold_; }

 private:
  std::shared_ptr<AppLockController> controller() const;
  AppLockStatus status() const;
  std::optional<std::chrono::microseconds> waitLeft() const;
  void redraw();
  void onDigit(const QString& digit);
  void onDelete();
  void complete();
  void goTo(Step step, std::optional<QString> message = std::nullopt);
  QCoro::Task<> checkCurrent();
  QCoro::Task<> save();
  void leave();

  ProviderContainer& container_;
  AppRouter& router_;
  PinFlow flow_;
  Step step_;
  PinScaffold* scaffold_ = nullptr;
  PinPad* pad_ = nullptr;
  PinBuffer digits_;
  PinBuffer first_;
  // Lets setPin replace the current PIN once it was checked in this flow.
  std::optional<quint64> grant_;
  bool busy_ = false;
  std::optional<QString> message_;
  PinWaitCountdown countdown_;
  Lifetime lifetime_;
};

}  // namespace talvio
