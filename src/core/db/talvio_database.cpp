/*
 * Owns the executor handle and creates each data-access object on first use.
 */
#include "core/db/talvio_database.h"

#include "core/db/daos/sync_cursors_dao.h"

namespace talvio {

TalvioDatabase::TalvioDatabase(std::shared_ptr<QueryExecutor> executor) : executor_(std::move(executor)) {}

// Defined here because destroying the unique_ptr needs the complete SyncCursorsDao type, which the
// header only forward-declares.
TalvioDatabase::~TalvioDatabase() = default;

namespace {
template <typename Dao>
Dao& lazy(std::unique_ptr<Dao>& slot, TalvioDatabase& db) {
  if (!slot) slot = std::make_unique<Dao>(db);
  return *slot;
}
}  // namespace

SyncCursorsDao& TalvioDatabase::syncCursorsDao() { return lazy(syncCursorsDao_, *this); }

QCoro::Task<> TalvioDatabase::close() { return executor_->close(); }

}  // namespace talvio
