#pragma once

#include <chrono>
#include <functional>

namespace talvio {

// Runs the event loop until `done` holds or `timeout` passes; returns whether it held.
bool processEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace talvio
