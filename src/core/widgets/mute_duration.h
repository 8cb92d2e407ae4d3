#pragma once

#include <QString>

#include <array>
#include <chrono>
#include <optional>

namespace talvio {

class AppLocalizations;

// For how long a chat is muted, in the order offered.
enum class MuteDuration { oneHour, eightHours, twoDays, forever };

inline constexpr std::array<MuteDuration, 4> allMuteDurations{MuteDuration::oneHour, MuteDuration::eightHours,
                                                              MuteDuration::twoDays, MuteDuration::forever};

namespace MuteDurations {

// The length; none for `forever` (no end).
std::optional<std::chrono::seconds> length(MuteDuration duration);
// "For 1 hour", ..., "Until I turn it back on".
QString label(MuteDuration duration, const AppLocalizations& texts);
// "muteSheet.option." followed by the value's name.
QString key(MuteDuration duration);
QString name(MuteDuration duration);

}  // namespace MuteDurations

}  // namespace talvio
