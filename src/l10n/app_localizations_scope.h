#pragma once

#include "l10n/app_localizations.h"

#include <memory>

class QWidget;

namespace talvio {

// Makes `texts` the catalogue that AppLocalizations::of finds for `root` and every
// widget inside it (a nearer installation wins). The catalogue lives as long as
// `root`; installing again on the same widget replaces it.
void installAppLocalizations(QWidget* root, std::shared_ptr<const AppLocalizations> texts);

}  // namespace talvio
