#pragma once

#include "core/utils/lifetime.h"
#include "core/utils/reactive/stream_controller.h"
#include "core/utils/reactive/value_stream.h"
#include "features/calls/domain/call_main_window.h"
#include "features/calls/domain/call_window_host.h"

#include <memory>

namespace talvio {

// What the in-window host shows.
struct InAppCallView {
  CallWindowSurface surface = CallWindowSurface::none;
  std::optional<Call> call;
  bool minimised = false;
  bool maximised = false;
  // Grows each time the panel is asked to take the keyboard focus.
  int focusRequests = 0;

  bool operator==(const InAppCallView&) const = default;
};

// Draws the call inside the main window (through the desktop call layer) and
// brings the main window forward.
class InAppCallHost final : public CallWindowHost {
 public:
  explicit InAppCallHost(std::shared_ptr<CallMainWindow> mainWindow);
  ~InAppCallHost() override;

  Stream<CallWindowAction> actions() const override { return actions_.stream(); }
  void show(CallWindowSurface surface, const Call& call, bool focus) override;
  void update(const Call& call) override;
  void hide() override;
  void focusWindow() override;
  void dispose() override;

  const InAppCallView& view() const { return view_.value(); }
  // The current view first, then every new one.
  Stream<InAppCallView> watchView() const { return view_.watch(); }
  // Puts the action on the stream; delivered after this call returns.
  void act(CallWindowAction action);
  void minimise();
  void toggleMaximise();

 private:
  void bringBackQuietly();

  std::shared_ptr<CallMainWindow> mainWindow_;
  ValueStream<InAppCallView> view_;
  StreamController<CallWindowAction> actions_;
  bool disposed_ = false;
  Lifetime lifetime_;
};

}  // namespace talvio
