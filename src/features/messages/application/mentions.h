#pragma once

#include <QList>
#include <QString>
#include <QStringView>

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

}  // namespace talvio
