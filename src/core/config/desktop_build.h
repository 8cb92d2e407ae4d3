#pragma once

namespace talvio {

// Whether this is a desktop build: wording says "this computer", and the policy
// is polled whether or not the window is in front.
inline constexpr bool isDesktopBuild = true;

}  // namespace talvio
