/*
 * Decides by language alone whether a locale has texts and builds the English catalogue.
 * isSupported and lookupAppLocalizations share one test, so a locale accepted by the first does
 * not make the second throw UnsupportedLocaleError.
 */
#include "l10n/app_localizations_delegate.h"

namespace talvio {

namespace {

bool isEnglish(const QLocale& locale) { return locale.language() == QLocale::English; }

}  // namespace

UnsupportedLocaleError::UnsupportedLocaleError(const QLocale& locale)
    : std::invalid_argument("No texts for the unsupported locale \"" + locale.name().toStdString() +
                            "\"; only English is available") {}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale) {
  if (!isEnglish(locale)) throw UnsupportedLocaleError(locale);
  return std::make_unique<AppLocalizationsEn>();
}

// Written out separately from isEnglish, so a new language has to be added in both.
QList<QLocale> AppLocalizationsDelegate::supportedLocales() { return {QLocale(QLocale::English)}; }

bool AppLocalizationsDelegate::isSupported(const QLocale& locale) const { return isEnglish(locale); }

}  // namespace talvio
