#include "core/utils/file_names.h"

#include <QFile>

namespace talvio {

namespace {

// Longest name most Linux file systems take, in bytes of its encoded form.
constexpr qsizetype kLongestSaveNameBytes = 255;

bool fileNameReorders(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool fileNameControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029; }

}  // namespace

QString shownFileName(const QString& name) {
  QString shown = name;
  for (QChar& c : shown) {
    const char32_t u = c.unicode();
    if (fileNameControl(u) || fileNameReorders(u)) c = QChar(0xFFFD);
  }
  return shown;
}

QString safeSaveName(const QString& name) {
  QString kept;
  kept.reserve(name.size());
  for (QChar c : name) {
    const char32_t u = c.unicode();
    if (fileNameReorders(u)) continue;
    // Only the part after the last separator counts.
    if (c == QLatin1Char('/') || c == QLatin1Char('\\')) {
      kept.clear();
      continue;
    }
    kept.append(fileNameControl(u) ? QChar(u' ') : c);
  }
  kept = kept.trimmed();
  qsizetype dots = 0;
  while (dots < kept.size() && (kept[dots] == QLatin1Char('.') || kept[dots].isSpace())) ++dots;
  kept = kept.mid(dots);
  while (kept.endsWith(QLatin1Char('.')) || kept.endsWith(QLatin1Char(' '))) kept.chop(1);
  if (kept.isEmpty()) return QStringLiteral("file");
  if (QFile::encodeName(kept).size() <= kLongestSaveNameBytes) return kept;
  // Too long: the stem is cut, the extension stays when it is short.
  const qsizetype dot = kept.lastIndexOf(QLatin1Char('.'));
  QString extension = dot > 0 && kept.size() - dot <= 16 ? kept.mid(dot) : QString();
  QString stem = kept.left(kept.size() - extension.size());
  while (!stem.isEmpty() && QFile::encodeName(stem + extension).size() > kLongestSaveNameBytes) {
    stem.chop(1);
    // Never half a surrogate pair.
    if (!stem.isEmpty() && stem.back().isHighSurrogate()) stem.chop(1);
  }
  return stem.isEmpty() ? QStringLiteral("file") + extension : stem + extension;
}

}  // namespace talvio
