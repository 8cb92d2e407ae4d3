#include "features/messages/application/mentions.h"

#include <QChar>

#include <algorithm>

namespace talvio {

namespace {

bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c.isMark(); }

}  // namespace

QString MentionRange::toString() const {
  return QStringLiteral("MentionRange(%1, %2, %3)").arg(start).arg(end).arg(userId);
}

QList<MentionRange> findMentions(QStringView text, const MentionNames& names, bool firstNames) {
  QList<MentionRange> ranges;
  if (!text.contains(QLatin1Char('@')) || names.isEmpty()) return ranges;
  for (const auto& [userId, name] : names) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) continue;
    QStringList needles{QLatin1Char('@') + trimmed};
    if (firstNames) {
      const qsizetype space = std::find_if(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isSpace(); }) -
                              trimmed.begin();
      if (space < trimmed.size()) needles.append(QLatin1Char('@') + trimmed.left(space));
    }
    for (const QString& needle : needles) {
      for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
        const qsizetype end = at + needle.size();
        const bool endsToken = end == text.size() || !isWordCharacter(text[end]);
        const bool startsToken = at == 0 || !isWordCharacter(text[at - 1]);
        if (endsToken && startsToken) ranges.append(MentionRange{at, end, userId});
      }
    }
  }
  std::stable_sort(ranges.begin(), ranges.end(), [](const MentionRange& a, const MentionRange& b) {
    if (a.start != b.start) return a.start < b.start;
    return (a.end - a.start) > (b.end - b.start);
  });
  QList<MentionRange> kept;
  for (const MentionRange& range : ranges) {
    if (kept.isEmpty() || range.start >= kept.last().end) kept.append(range);
  }
  return kept;
}

}  // namespace talvio
