#pragma once

#include <QWidget>

#include <chrono>
#include <functional>

namespace talvio {

// Runs `work` on the UI thread once the window of `widget` has painted its
// first frame, or after `fallback` when no frame comes (a window that is never
// exposed); at the next turn of the event loop when the window is exposed
// already or has no platform window. For what the start need not put before
// the first frame the user sees.
void afterFirstFrame(QWidget* widget, std::function<void()> work,
                     std::chrono::milliseconds fallback = std::chrono::seconds(1));

}  // namespace talvio
