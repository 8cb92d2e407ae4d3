#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifecycle/app_lifecycle.h"
#include "core/utils/lifetime.h"

#include <QWidget>

namespace talvio {

class PrivacyCover;

// Wraps the app's content: hands every lifecycle change to the app lock
// controller (which decides about auto-lock) and, while a PIN is set and the
// app is not in front, lays the privacy cover over the content. A biometric
// prompt of the lock takes the app out of front without covering it.
class AppLockGuard final : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of `child`.
  AppLockGuard(QWidget* child, ProviderContainer& container, QWidget* parent = nullptr);
  ~AppLockGuard() override;

  QWidget* child() const { return child_; }
  bool covered() const { return covered_; }
  // The cover being drawn now, or nullptr.
  PrivacyCover* cover() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onLifecycle(AppLifecycleState state);
  void refresh();

  ProviderContainer& container_;
  QWidget* child_;
  PrivacyCover* cover_ = nullptr;
  bool covered_ = false;
  Lifetime lifetime_;
};

}  // namespace talvio
