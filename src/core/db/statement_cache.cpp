/*
 * Hands out prepared statements by their exact SQL text, preparing on a miss and finalising each
 * one when its entry is deleted.
 */
#include "core/db/statement_cache.h"

#include "core/db/sqlite_library.h"

namespace talvio {

StatementCache::Entry::~Entry() { sqlite().finalize(statement); }

StatementCache::StatementCache(sqlite3* db, int capacity) : db_(db), cache_(capacity) {}

StatementCache::Entry* StatementCache::acquire(const QString& sql, int& code) {
  code = SQLITE_OK;
  if (Entry* held = cache_.object(sql)) return held;
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* statement = nullptr;
  code = sqlite().prepareV3(db_, text.constData(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                            nullptr);
  if (code != SQLITE_OK || !statement) {
    sqlite().finalize(statement);
    return nullptr;
  }
  auto* entry = new Entry;
  entry->statement = statement;
  // Each entry has the default cost of 1, so the capacity counts statements. A later insertion may
  // evict and delete this entry.
  cache_.insert(sql, entry);  // takes ownership
  return entry;
}

}  // namespace talvio
