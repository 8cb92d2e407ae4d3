/*
 * Keeps what the main window should draw for a call as one view value and passes the user's
 * choices back as actions. A change prepares a whole new view and then sets it, so watchers see no
 * half-made state. A surface of `none` means no call is shown; updates, focus requests, minimising
 * and maximising then do nothing. View changes are set at once, while actions are posted through
 * the event loop.
 */
#include "features/calls/application/in_app_call_host.h"

#include "core/diagnostics/uncaught_errors.h"

#include <QTimer>

namespace talvio {

InAppCallHost::InAppCallHost(std::shared_ptr<CallMainWindow> mainWindow) : mainWindow_(std::move(mainWindow)) {}

InAppCallHost::~InAppCallHost() { dispose(); }

void InAppCallHost::show(CallWindowSurface surface, const Call& call, bool focus) {
  if (surface == CallWindowSurface::none) {
    hide();
    return;
  }
  // A reference to the current value, so whatever is needed from it must be taken before
  // view_.set().
  const InAppCallView& old = view_.value();
  InAppCallView next;
  next.surface = surface;
  next.call = call;
  // A window shown again keeps its maximised state; a card clears it. Minimised is not carried
  // over, so show() always opens the surface in full.
  next.maximised = surface == CallWindowSurface::window && old.maximised;
  // A counter rather than a flag, so that two requests in a row differ: 3 becomes 4, then 5, and
  // each is a new view.
  next.focusRequests = old.focusRequests + (focus ? 1 : 0);
  view_.set(next);
  if (surface == CallWindowSurface::window && focus && mainWindow_) {
    spawn(mainWindow_->showAndFocus());
  }
  if (surface == CallWindowSurface::card) bringBackQuietly();
}

// Makes a hidden main window visible for the card without activating it; a window already visible
// is left where it is.
void InAppCallHost::bringBackQuietly() {
  if (!mainWindow_) return;
  spawn([](std::shared_ptr<CallMainWindow> window) -> QCoro::Task<> {
    auto asking = window->isVisible();
    const bool visible = co_await std::move(asking);
    if (visible) co_return;
    auto showing = window->showInactive();
    co_await std::move(showing);
  }(mainWindow_));
}

void InAppCallHost::update(const Call& call) {
  InAppCallView next = view_.value();
  if (next.surface == CallWindowSurface::none) return;
  next.call = call;
  // A minimised call comes back to full size as soon as its phase may no longer be minimised.
  next.minimised = next.minimised && call.phase.canMinimise();
  view_.set(next);
}

void InAppCallHost::hide() {
  const InAppCallView& old = view_.value();
  if (old.surface == CallWindowSurface::none) return;
  InAppCallView next;
  // The count outlives the call. Starting again from 0 could make the next call's request look
  // like one already handled.
  next.focusRequests = old.focusRequests;
  view_.set(next);
}

void InAppCallHost::focusWindow() {
  InAppCallView next = view_.value();
  if (next.surface != CallWindowSurface::window) return;
  next.minimised = false;
  ++next.focusRequests;
  view_.set(next);
  if (mainWindow_) spawn(mainWindow_->showAndFocus());
}

void InAppCallHost::act(CallWindowAction action) {
  if (disposed_) return;
  // Listeners hear of it after the caller's turn, in order.
  auto deliver = lifetime_.bind([this, action] {
    if (!disposed_) actions_.add(action);
  });
  QTimer::singleShot(0, [deliver]() mutable { deliver(); });
}

void InAppCallHost::minimise() {
  InAppCallView next = view_.value();
  if (next.surface != CallWindowSurface::window || next.minimised) return;
  // A phase that cannot be minimised has nothing to come back to, so the same button dismisses the
  // call instead.
  if (!next.call || !next.call->phase.canMinimise()) {
    act(CallWindowAction::dismiss);
    return;
  }
  next.minimised = true;
  view_.set(next);
}

void InAppCallHost::toggleMaximise() {
  InAppCallView next = view_.value();
  if (next.surface != CallWindowSurface::window) return;
  next.maximised = !next.maximised;
  view_.set(next);
}

void InAppCallHost::dispose() {
  if (disposed_) return;
  // Set before the streams close, so a listener that calls back into dispose() or act() during the
  // closing returns at once.
  disposed_ = true;
  actions_.close();
  view_.close();
}

}  // namespace talvio
