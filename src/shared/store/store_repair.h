#pragma once

#include "core/db/sql_connection.h"
#include "core/db/sql_value.h"
#include "core/di/provider.h"
#include "core/utils/reactive/stream_controller.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace talvio {

class AppLocalizations;

// The rows of one table read back from a damaged store.
struct SalvagedTable {
  QString table;
  QStringList columns;
  std::vector<std::vector<SqlValue>> rows;
};

// What a damaged file still gave of the user's unsent messages: the outbox
// entries and the message rows kept for them (table outbox_rows).
struct StoreSalvage {
  std::vector<SalvagedTable> tables;

  // How many unsent messages were kept.
  int keptMessages() const;
};

// Reads what can be read of the outbox from the file at `path` under `key`,
// page damage or not: an outbox store, or a cache file of a version that
// still held the outbox (its message rows then come from cached_messages).
// Gives an empty salvage when nothing can be read. Never throws.
StoreSalvage salvageUnsent(const QString& path, const QString& key);

// Writes the salvage into the attached outbox store: each row with the columns
// that the store's own table has, skipping a row that does not fit.
void restoreSalvage(SqlConnection& connection, const StoreSalvage& salvage);

// What could not be read.
enum class StoreDamage {
  // The cache (chats, messages, people): rebuilt empty and loaded again from
  // the server; the outbox store may have gone with it.
  cache,
  // The outbox store alone: rebuilt from what could still be read of it.
  outbox,
  // The outbox store opened, but the last commits of its log could not be
  // read: what they queued is gone.
  outboxLog,
};

// What the repair of a store that could not be read tells the user.
struct StoreRepaired {
  // Unsent messages that are still there to be sent.
  int keptMessages = 0;
  // Unsent messages may have been lost with what could not be read.
  bool unsentLost = false;
  StoreDamage damage = StoreDamage::cache;
  bool operator==(const StoreRepaired&) const = default;
};

// What the user is told of it.
QString noticeOf(const StoreRepaired& repaired, const AppLocalizations& texts);

// The state that outlives one opening of the store: whether a read found it
// damaged (so the next opening rebuilds it), and the notice of each repair.
class StoreRepair {
 public:
  // A statement found the open store damaged. True the first time, until the
  // next opening takes it.
  bool reportDamage();
  // Whether the next opening is to rebuild the store; clears the mark.
  bool takeDamage();
  // Logs the repair and tells whoever listens, once.
  void repaired(StoreRepaired what);

  Stream<StoreRepaired> notices() const { return notices_.stream(); }

 private:
  bool damaged_ = false;
  StreamController<StoreRepaired> notices_;
};

extern const Provider<std::shared_ptr<StoreRepair>> storeRepairProvider;

}  // namespace talvio
