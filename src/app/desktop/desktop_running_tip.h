#pragma once

#include "app/desktop/desktop_shell_platform.h"
#include "core/di/provider_container.h"
#include "core/widgets/kit_container.h"

#include <QCoroTask>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace talvio {

// The tip itself: icon, text and "Got it", in one row from 400 px, stacked below.
class DesktopRunningTipBanner final : public KitContainer {
  Q_OBJECT

 public:
  static constexpr int inlineMinWidth = 400;

  DesktopRunningTipBanner(DesktopShellPlatform platform, std::function<void()> onDismiss, QWidget* parent = nullptr);

  bool isInline() const { return inline_; }
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(bool inlineForm);

  QString text_;
  bool inline_ = false;
  QWidget* icon_ = nullptr;
  QWidget* label_ = nullptr;
  QWidget* button_ = nullptr;
};

// `child` with the tip above it while the tip is to be shown and no new-device
// approval is pending (that banner takes the place).
class WithDesktopRunningTip final : public QWidget {
  Q_OBJECT

 public:
  WithDesktopRunningTip(ProviderContainer& container, QWidget* child, QMargins padding = {24, 16, 24, 0},
                        QWidget* parent = nullptr);
  ~WithDesktopRunningTip() override;

  // The banner shown now, or null.
  DesktopRunningTipBanner* banner() const { return banner_; }

 private:
  void refresh();

  ProviderContainer& container_;
  QMargins padding_;
  QWidget* slot_ = nullptr;
  QPointer<DesktopRunningTipBanner> banner_;
  ProviderSubscription tip_;
  ProviderSubscription approvals_;
};

}  // namespace talvio
