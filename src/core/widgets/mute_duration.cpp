#include "core/widgets/mute_duration.h"

namespace talvio::MuteDurations {

using namespace std::chrono_literals;

std::optional<std::chrono::seconds> length(MuteDuration duration) {
  switch (duration) {
    case MuteDuration::oneHour:
      return 1h;
    case MuteDuration::eightHours:
      return 8h;
    case MuteDuration::twoDays:
      return 48h;
    case MuteDuration::forever:
      return std::nullopt;
  }
  return std::nullopt;
}

QString label(MuteDuration duration) {
  switch (duration) {
    case MuteDuration::oneHour:
      return QStringLiteral("For 1 hour");
    case MuteDuration::eightHours:
      return QStringLiteral("For 8 hours");
    case MuteDuration::twoDays:
      return QStringLiteral("For 2 days");
    case MuteDuration::forever:
      return QStringLiteral("Until I turn it back on");
  }
  return {};
}

QString name(MuteDuration duration) {
  switch (duration) {
    case MuteDuration::oneHour:
      return QStringLiteral("oneHour");
    case MuteDuration::eightHours:
      return QStringLiteral("eightHours");
    case MuteDuration::twoDays:
      return QStringLiteral("twoDays");
    case MuteDuration::forever:
      return QStringLiteral("forever");
  }
  return {};
}

QString key(MuteDuration duration) { return QStringLiteral("muteSheet.option.") + name(duration); }

}  // namespace talvio::MuteDurations
