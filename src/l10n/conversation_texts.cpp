#include "l10n/conversation_texts.h"

#include "l10n/app_localizations.h"

namespace talvio {

const ConversationTexts& ConversationTexts::of(const AppLocalizations&) {
  // English is the only language.
  static const ConversationTexts texts;
  return texts;
}

}  // namespace talvio
