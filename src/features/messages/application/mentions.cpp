/*
 * Finds and completes "@name" mentions in plain text, with all offsets in UTF-16 units. While the
 * user types, activeMentionQuery reads the query at the caret, compareMentionMatches orders the
 * candidates and insertMention puts the chosen name in its place. For a finished text,
 * resolveMentions runs findMentions twice, with a loose and a strict set of names, and joins the
 * user ids. Nothing is stored between calls.
 */
#include "features/messages/application/mentions.h"

#include <QChar>

#include <algorithm>

namespace talvio {

namespace {

// Marks count as word characters, so a combining accent after a name continues the word instead of
// ending it.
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
      // The first name ends at the first white space; a name without any has just the one needle.
      const qsizetype space =
          std::find_if(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isSpace(); }) - trimmed.begin();
      if (space < trimmed.size()) needles.append(QLatin1Char('@') + trimmed.left(space));
    }
    for (const QString& needle : needles) {
      // The search is case-sensitive and goes on one unit after each hit, whether or not that hit
      // was a whole token.
      for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
        const qsizetype end = at + needle.size();
        const bool endsToken = end == text.size() || !isWordCharacter(text[end]);
        const bool startsToken = at == 0 || !isWordCharacter(text[at - 1]);
        if (endsToken && startsToken) ranges.append(MentionRange{at, end, userId});
      }
    }
  }
  // Puts the longer range first at equal starts: for "@Ann Lee", [0, 8) comes before the
  // first-name hit [0, 4), which the loop below then drops. Equal ranges keep the order of names,
  // so of two members called Ann the one listed earlier gets "@Ann".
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

QString MentionQuery::toString() const {
  return QStringLiteral("MentionQuery(%1, %2, \"%3\")").arg(start).arg(end).arg(query);
}

namespace {

// The white space of the ECMAScript class \s.
bool isMentionSpace(QChar c) {
  const char16_t u = c.unicode();
  return u == 0x09 || u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x20 || u == 0xA0 || u == 0x1680 ||
         (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 ||
         u == 0xFEFF;
}

// Lower is better. For the key "le", "lee ann" ranks 0, "ann lee" 1 and "bob" 2; an empty key
// ranks every name 0, which leaves plain name order. Both arguments must already be lower-cased.
int rankOf(const QString& lowerName, const QString& key) {
  if (key.isEmpty() || lowerName.startsWith(key)) return 0;
  for (const QString& word : lowerName.split(QLatin1Char(' '))) {
    if (!word.isEmpty() && word.startsWith(key)) return 1;
  }
  return 2;
}

}  // namespace

std::optional<MentionQuery> activeMentionQuery(const MentionFieldValue& value) {
  const qsizetype caret = value.selectionEnd;
  if (value.selectionStart < 0 || value.selectionEnd < 0 || value.selectionStart != value.selectionEnd) {
    return std::nullopt;
  }
  if (caret < 1 || caret > value.text.size()) return std::nullopt;
  // Walks back from the caret. With "hi @an" and the caret at 6 it meets the at sign at 3 and
  // returns {3, 6, "an"}. The limit of 65 units includes the at sign, so a query has at most 64.
  for (qsizetype n = caret - 1; n >= 0 && caret - n <= 65; --n) {
    const QChar c = value.text[n];
    if (isMentionSpace(c)) return std::nullopt;
    if (c == QLatin1Char('@')) {
      // The nearest at sign decides: in "me@an" it follows a letter, so the search ends with none
      // instead of looking further back.
      if (n > 0 && isWordCharacter(value.text[n - 1])) return std::nullopt;
      return MentionQuery{n, caret, value.text.mid(n + 1, caret - n - 1)};
    }
  }
  return std::nullopt;
}

int compareMentionMatches(const QString& a, const QString& b, const QString& query) {
  const QString key = query.trimmed().toLower();
  const QString lowerA = a.toLower();
  const QString lowerB = b.toLower();
  const int rankA = rankOf(lowerA, key);
  const int rankB = rankOf(lowerB, key);
  if (rankA != rankB) return rankA - rankB;
  return QString::compare(lowerA, lowerB, Qt::CaseSensitive);
}

MentionFieldValue insertMention(const MentionFieldValue& value, const MentionQuery& query, const QString& name) {
  // The query may not fit the value passed in, so start is clamped first and then serves as the
  // lower bound for end.
  const qsizetype start = std::clamp<qsizetype>(query.start, 0, value.text.size());
  const qsizetype end = std::clamp<qsizetype>(query.end, start, value.text.size());
  const QString withSpace = QLatin1Char('@') + name.trimmed() + QLatin1Char(' ');
  const QString rest = value.text.mid(end);
  const QString inserted = rest.startsWith(QLatin1Char(' ')) ? withSpace.chopped(1) : withSpace;
  MentionFieldValue next;
  next.text = value.text.left(start) + inserted + rest;
  // Counts the space whether it was inserted or already there. Completing "hi @an" with "Ann Lee"
  // puts the caret at 3 + 9 = 12, and it is also 12 when " there" follows.
  const qsizetype caret = std::min<qsizetype>(start + withSpace.size(), next.text.size());
  next.selectionStart = caret;
  next.selectionEnd = caret;
  return next;
}

std::set<QString> resolveMentions(QStringView text, const QSet<QString>& picked,
                                  const std::optional<QString>& currentUserId, const MentionNames& names,
                                  const std::set<QString>& previous) {
  QStringList candidates;
  for (const QString& id : picked) candidates.append(id);
  // A QSet has no fixed order, and the order of candidates decides who gets a shared first name.
  // Sorting makes that repeatable, and previous ids come after the picked ones.
  candidates.sort();
  for (const QString& id : previous) {
    if (!candidates.contains(id)) candidates.append(id);
  }
  MentionNames candidateNames;
  for (const QString& id : candidates) {
    for (const auto& entry : names) {
      if (entry.first == id) {
        candidateNames.append(entry);
        break;
      }
    }
  }
  std::set<QString> result;
  // First names count just for the candidates: "@Ann" mentions a picked Ann Lee, but an Ann Lee
  // who was neither picked nor mentioned before needs "@Ann Lee", found by the second pass.
  for (const MentionRange& range : findMentions(text, candidateNames, true)) result.insert(range.userId);
  for (const MentionRange& range : findMentions(text, names, false)) result.insert(range.userId);
  if (currentUserId) result.erase(*currentUserId);
  return result;
}

}  // namespace talvio
