#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

namespace talvio {

class TalvioDatabase;

// Where a chat's change feed was last read up to.
struct SyncCursor {
  std::optional<QString> afterId;
  QDateTime since;
  bool operator==(const SyncCursor&) const = default;
};

// The per-chat sync cursors (table sync_cursors).
class SyncCursorsDao {
 public:
  explicit SyncCursorsDao(TalvioDatabase& db) : db_(db) {}

  // The chat's cursor with `since` in UTC, or none.
  QCoro::Task<std::optional<SyncCursor>> cursor(QString chatId);
  // Writes the chat's cursor whole; a cursor without afterId clears the stored one.
  QCoro::Task<> save(QString chatId, SyncCursor cursor);
  QCoro::Task<int> deleteForChats(QSet<QString> chatIds);

 private:
  TalvioDatabase& db_;
};

}  // namespace talvio
