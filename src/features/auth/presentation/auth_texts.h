#pragma once

#include "l10n/app_localizations.h"

namespace talvio {

// The sign-in screens show before any language choice is known: they speak English.
inline const AppLocalizations& authTexts() { return AppLocalizations::english(); }

}  // namespace talvio
