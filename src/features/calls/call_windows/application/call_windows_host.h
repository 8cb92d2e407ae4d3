#pragma once

namespace talvio {

// Where calls are drawn: inside the main window, or in a separate call window.
enum class CallWindowsMode { inlineWindow, separate };

// What the running program offers for separate call windows.
struct CallWindowsHost {
  bool separateWindows = false;
  // Offered only where the build has them switched on, test run or not.
  static CallWindowsHost current();
  CallWindowsMode mode() const { return separateWindows ? CallWindowsMode::separate : CallWindowsMode::inlineWindow; }
  bool operator==(const CallWindowsHost&) const = default;
};

}  // namespace talvio
