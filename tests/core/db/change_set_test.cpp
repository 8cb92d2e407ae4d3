/*
 * Checks two things about a ChangeSet: how successive changes of one row fold into a single net
 * change, and how watch scopes select from the set. The first test adds steps for one key and
 * compares what rows() returns for it with the expected net change. The second fills one set and
 * asks it questions through touches and within. Rows are told apart by table and key, and their
 * chat decides which chat scope sees them.
 */
#include "core/db/change_set.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

const QString kMessages = QStringLiteral("cached_messages");

// An empty previousChat stands for a row that stayed in its chat.
RowChange row(const QString& key, RowChangeKind kind, const QString& chat, const QString& previousChat = {}) {
  return RowChange{kMessages, key, 1, kind, chat, previousChat};
}

TEST(ChangeSetTest, ChangesOfOneRowFoldIntoTheirNetEffect) {
  using K = RowChangeKind;
  struct Case {
    const char* name;
    QList<RowChange> steps;
    // No value means the steps cancel out and rows() must hold nothing for the key.
    std::optional<RowChange> net;
  };
  const QString a = QStringLiteral("A");
  const QString b = QStringLiteral("B");
  // The net change is measured against the state before the first step. A row moved from A to B
  // and then removed nets to a removal from A, because A is where it was before the set began.
  const QList<Case> cases{
      {"inserted then updated", {row("m", K::inserted, a), row("m", K::updated, a)}, row("m", K::inserted, a)},
      {"inserted then removed", {row("m", K::inserted, a), row("m", K::removed, a)}, std::nullopt},
      {"removed then inserted (a replace)",
       {row("m", K::removed, a), row("m", K::inserted, a)},
       row("m", K::updated, a)},
      {"updated then removed", {row("m", K::updated, b, a), row("m", K::removed, b)}, row("m", K::removed, a)},
      {"moved and moved back", {row("m", K::updated, b, a), row("m", K::updated, a, b)}, row("m", K::updated, a)},
      {"moved twice",
       {row("m", K::updated, b, a), row("m", K::updated, QStringLiteral("C"), b)},
       row("m", K::updated, QStringLiteral("C"), a)},
  };
  for (const Case& test : cases) {
    ChangeSet changes;
    for (const RowChange& step : test.steps) changes.add(step);
    // Another row stays untouched by the folding, wherever it sits.
    changes.add(row("other", K::updated, a));
    // Comparing whole lists also catches a key that was folded correctly but is listed twice.
    std::vector<RowChange> expected;
    if (test.net) expected.push_back(*test.net);
    std::vector<RowChange> actual;
    for (const RowChange& change : changes.rows()) {
      if (change.key != QStringLiteral("other")) actual.push_back(change);
    }
    EXPECT_EQ(actual, expected) << test.name;
    EXPECT_EQ(changes.updated(kMessages).contains(QStringLiteral("other")), true) << test.name;
    EXPECT_TRUE(changes.tables().contains(kMessages)) << test.name;
  }
}

TEST(ChangeSetTest, ScopesSeeOnlyTheirChatOrRow) {
  ChangeSet changes;
  changes.add(row(QStringLiteral("b1"), RowChangeKind::inserted, QStringLiteral("B")));
  changes.add(row(QStringLiteral("moved"), RowChangeKind::updated, QStringLiteral("C"), QStringLiteral("A")));
  // Records a table as changed without naming rows.
  changes.addTable(QStringLiteral("message_fts_data"));

  EXPECT_FALSE(changes.touches(WatchScope::chat(kMessages, QStringLiteral("D"))));
  EXPECT_FALSE(changes.touches(WatchScope::row(kMessages, QStringLiteral("a1"))));
  EXPECT_FALSE(changes.touches(WatchScope::table(QStringLiteral("cached_chats"))));
  EXPECT_TRUE(changes.touches(WatchScope::chat(kMessages, QStringLiteral("B"))));
  EXPECT_TRUE(changes.touches(WatchScope::row(kMessages, QStringLiteral("b1"))));
  EXPECT_TRUE(changes.touches(WatchScope::table(kMessages)));
  // Scopes joined with | match when one of them does. Here only the second matches, through the
  // chat the moved row came from.
  EXPECT_TRUE(changes.touches(WatchScope::chat(QStringLiteral("cached_chats"), QStringLiteral("D")) |
                              WatchScope::chat(kMessages, QStringLiteral("A"))));
  // Without tracked rows a scoped watch of the table cannot tell, so it wakes.
  EXPECT_TRUE(changes.touches(WatchScope::chat(QStringLiteral("message_fts_data"), QStringLiteral("D"))));

  // A row that moved chats left the one and arrived in the other.
  const ChangeSet fromA = changes.within(WatchScope::chat(kMessages, QStringLiteral("A")));
  // Narrowing to a chat rewrites the kind: the update from A to C reads as a removal in A and an
  // insertion in C.
  EXPECT_EQ(fromA.removed(kMessages), QSet<QString>{QStringLiteral("moved")});
  EXPECT_TRUE(fromA.inserted(kMessages).isEmpty());
  const ChangeSet fromC = changes.within(WatchScope::chat(kMessages, QStringLiteral("C")));
  EXPECT_EQ(fromC.inserted(kMessages), QSet<QString>{QStringLiteral("moved")});
  // A whole-table scope keeps both tracked rows, b1 and moved.
  EXPECT_EQ(changes.within(WatchScope::table(kMessages)).rows().size(), 2u);
  EXPECT_TRUE(changes.within(WatchScope::chat(kMessages, QStringLiteral("D"))).isEmpty());
}

}  // namespace
}  // namespace talvio
