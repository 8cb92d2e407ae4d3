#pragma once

namespace talvio::callmedia {

// The client library's media threads take real-time priority when the
// process may grant it (root, or a user whose limits allow it). Its video
// encoder waits for its helper threads by spinning without yielding: at a
// real-time priority on fewer free cores than it has threads, the helper it
// waits for never gets a core, and neither does any ordinary thread (the one
// feeding it pictures, the UI thread). The call then carries nothing, the
// threads spin on after it ends and the process cannot quit. So every thread
// that calls into the library, and every thread the library makes from one,
// stays at ordinary priority whatever rights the process was given.
//
// Call on each thread before it first calls into the library; later calls on
// the same thread cost one check.
void keepOffRealTimePriority();

}  // namespace talvio::callmedia
