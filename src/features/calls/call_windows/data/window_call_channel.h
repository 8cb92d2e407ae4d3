#pragma once

#include "features/calls/call_windows/data/window_messenger.h"

namespace talvio {

// One side of the "talvio/call" channel. Gone codes become
// CallWindowGoneException, other codes stay CallWindowChannelError.
class WindowCallChannel final : public CallWindowChannel {
 public:
  explicit WindowCallChannel(CallWindowSide side, WindowMessenger& messenger = WindowMessenger::instance());
  QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override;
  void setHandler(CallWindowMessageHandler handler) override;
  void close() override;

 private:
  CallWindowSide side_;
  WindowMessenger& messenger_;
};

}  // namespace talvio
