// What the notifications take from the desktop shell above them: raising the
// main window before a tap opens its chat.

#include "app/desktop/desktop_platform.h"
#include "app/desktop/window_controller.h"
#include "features/notifications/application/notification_providers.h"

namespace talvio {

const SlotFill notificationWindowRaiseFill{
    notificationWindowRaiseSlot, [](Ref& ref) -> std::function<QCoro::Task<>()> {
      const Ref wiring = ref;
      return [wiring]() { return wiring.read(windowControllerProvider)->showAndFocus(); };
    }};

}  // namespace talvio
