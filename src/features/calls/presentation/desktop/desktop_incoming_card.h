#pragma once

#include "core/widgets/kit_container.h"
#include "features/calls/domain/call.h"

#include <QWidget>

#include <functional>

namespace talvio {

// The small card that announces an incoming call while it rings: who calls,
// voice or video, and Decline, Voice only (video calls) and Accept. Key
// "call.card"; a route named "Incoming video call from <name>" to assistive
// technology, with its buttons as buttons.
class DesktopIncomingCard final : public KitContainer {
  Q_OBJECT

 public:
  DesktopIncomingCard(Call call, std::function<void(CallWindowAction)> onAction, QWidget* parent = nullptr);

  void setCall(const Call& call);
  // 380 for a video call, 340 for a voice call.
  static int cardWidth(const Call& call);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();

  Call call_;
  std::function<void(CallWindowAction)> onAction_;
};

}  // namespace talvio
