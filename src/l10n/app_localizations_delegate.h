#pragma once

#include "l10n/app_localizations.h"

#include <QList>
#include <QLocale>

#include <memory>
#include <stdexcept>

namespace talvio {

// Asked for texts in a language the app does not ship.
class UnsupportedLocaleError : public std::invalid_argument {
 public:
  explicit UnsupportedLocaleError(const QLocale& locale);
};

// The catalogue for `locale`: a new AppLocalizationsEn for English, whatever the
// region; any other language throws UnsupportedLocaleError.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale);

// Decides which locales the app has texts for and loads them. Loading is
// synchronous and a catalogue never changes, so nothing is ever reloaded.
class AppLocalizationsDelegate {
 public:
  static QList<QLocale> supportedLocales();

  // True for English. QLocale already maps deprecated language codes to their
  // current ones, so only the language is compared.
  bool isSupported(const QLocale& locale) const;
  std::unique_ptr<AppLocalizations> load(const QLocale& locale) const { return lookupAppLocalizations(locale); }
  bool shouldReload(const AppLocalizationsDelegate&) const { return false; }
};

}  // namespace talvio
