#pragma once

#include "app/desktop/desktop_preferences.h"
#include "core/di/notifier.h"

#include <QCoroTask>

#include <memory>

namespace talvio {

// Whether the "keep running" tip is to be shown: on a desktop, until dismissed.
class DesktopRunningTip final : public AsyncNotifier<bool> {
 public:
  QCoro::Task<bool> build(Ref& ref) override;
  // Hides the tip at once and remembers it.
  QCoro::Task<> dismiss();

 private:
  std::shared_ptr<DesktopPreferences> preferences_;
};

extern const NotifierProvider<DesktopRunningTip> desktopRunningTipProvider;

}  // namespace talvio
