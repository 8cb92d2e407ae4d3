#pragma once

namespace talvio {

// The desktop the shell runs on. The first value has a menu bar instead of a
// tray; texts that differ by platform test for it.
enum class DesktopShellPlatform { macos, windows, linuxDesktop };

inline bool hasMenuBar(DesktopShellPlatform platform) { return platform == DesktopShellPlatform::macos; }

}  // namespace talvio
