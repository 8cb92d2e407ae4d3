#pragma once

#include <optional>

namespace talvio {

// The tray's mute choices, in menu order.
enum class TrayMuteChoice { oneHour, eightHours, twoDays, forever };

// A desktop mute in force; `choice` is none for a timed mute restored after a restart.
struct TrayMute {
  std::optional<TrayMuteChoice> choice;
  bool operator==(const TrayMute&) const = default;
};

}  // namespace talvio
