#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>
#include <set>
#include <utility>

namespace talvio {

// One mention found in a text: the at sign's offset, the offset just after the
// name, and the member it names.
struct MentionRange {
  qsizetype start = 0;
  qsizetype end = 0;
  QString userId;

  bool operator==(const MentionRange&) const = default;
  QString toString() const;
};

// User id and display name of the people a text may mention, in order.
using MentionNames = QList<std::pair<QString, QString>>;

// Whole-token "@Full Name" (and, with `firstNames`, "@First") occurrences of
// the names, in text order, without overlaps: the longest wins at one place.
QList<MentionRange> findMentions(QStringView text, const MentionNames& names, bool firstNames = true);

// The mention being typed at the caret: the at sign's offset, the caret, and
// the text between them.
struct MentionQuery {
  qsizetype start = 0;
  qsizetype end = 0;
  QString query;

  bool operator==(const MentionQuery&) const = default;
  QString toString() const;
};

// A text field's text and selection (UTF-16 offsets); a collapsed selection is the caret.
struct MentionFieldValue {
  QString text;
  qsizetype selectionStart = -1;
  qsizetype selectionEnd = -1;

  bool operator==(const MentionFieldValue&) const = default;
};

// The query the caret is in: an at sign at most 65 units back, at the start
// of the text or after a non-word character, with no white space after it.
std::optional<MentionQuery> activeMentionQuery(const MentionFieldValue& value);

// Orders picker candidates: names starting with the query, then names with a
// word starting with it, then the rest; by lower-cased name within a rank.
int compareMentionMatches(const QString& a, const QString& b, const QString& query);

// Replaces the query by "@Name " (no second space before an existing one) and
// puts the caret after it.
MentionFieldValue insertMention(const MentionFieldValue& value, const MentionQuery& query, const QString& name);

// Who a sent text mentions: picked and previously mentioned members by first
// or full name, anyone else only by full name; never the signed-in user.
std::set<QString> resolveMentions(QStringView text, const QSet<QString>& picked,
                                  const std::optional<QString>& currentUserId, const MentionNames& names,
                                  const std::set<QString>& previous);

}  // namespace talvio
