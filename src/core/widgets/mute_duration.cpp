/*
 * Maps each mute choice to its length, its translated label and its untranslated name and key.
 */
#include "core/widgets/mute_duration.h"

#include "l10n/app_localizations.h"
#include "l10n/kit_texts.h"

namespace talvio::MuteDurations {

using namespace std::chrono_literals;

// An empty result means no end, and a value outside the enum would give the same, so callers can't
// tell the two apart here.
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

QString label(MuteDuration duration, const AppLocalizations& texts) {
  const KitTexts& words = texts.kit();
  switch (duration) {
    case MuteDuration::oneHour:
      return words.muteForOneHour();
    case MuteDuration::eightHours:
      return words.muteForEightHours();
    case MuteDuration::twoDays:
      return words.muteForTwoDays();
    case MuteDuration::forever:
      return words.muteForever();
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

// Built on `name`, not `label`, so the key stays the same in every language: twoDays gives
// "muteSheet.option.twoDays".
QString key(MuteDuration duration) { return QStringLiteral("muteSheet.option.") + name(duration); }

}  // namespace talvio::MuteDurations
