/*
 * Lets calls show the main window and ask whether it is visible, by handing each request to the
 * window controller.
 */
#include "app/desktop/desktop_platform.h"
#include "features/calls/application/call_actions.h"

namespace talvio {

namespace {

// Calls bring the main window forward through the desktop shell's controller.
class CallsWindowControllerBridge final : public CallMainWindow {
 public:
  explicit CallsWindowControllerBridge(std::shared_ptr<WindowController> controller)
      : controller_(std::move(controller)) {}
  // The controller's own task is returned, so awaiting it waits for the controller and its
  // exceptions reach the caller.
  QCoro::Task<> showAndFocus() override { return controller_->showAndFocus(); }
  QCoro::Task<> showInactive() override { return controller_->showInactive(); }
  QCoro::Task<bool> isVisible() override { return controller_->isVisible(); }

 private:
  std::shared_ptr<WindowController> controller_;
};

}  // namespace

const SlotFill callMainWindowFill{callMainWindowSlot, [](Ref& ref) -> std::shared_ptr<CallMainWindow> {
                                    // Watching means a replaced controller gets a new bridge.
                                    return std::make_shared<CallsWindowControllerBridge>(
                                        ref.watch(windowControllerProvider));
                                  }};

}  // namespace talvio
