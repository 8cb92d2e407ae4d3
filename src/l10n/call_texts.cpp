/*
 * Returns one shared CallTexts, built on the first call, whatever catalogue is passed in.
 */
#include "l10n/call_texts.h"

namespace talvio {

const CallTexts& CallTexts::of(const AppLocalizations&) {
  static const CallTexts english;
  return english;
}

}  // namespace talvio
