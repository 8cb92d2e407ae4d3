#pragma once

#include "core/db/query_executor.h"

#include <QCoroTask>

#include <memory>

namespace talvio {

class SyncCursorsDao;

// The local store: one SQLCipher file with the tables of TalvioSchema, reached
// through its data-access objects. Every statement runs on the executor's
// worker; the connection opens (and migrates) at the first statement.
class TalvioDatabase {
 public:
  explicit TalvioDatabase(std::shared_ptr<QueryExecutor> executor);
  ~TalvioDatabase();
  TalvioDatabase(const TalvioDatabase&) = delete;
  TalvioDatabase& operator=(const TalvioDatabase&) = delete;

  static constexpr int schemaVersion = 4;

  QueryExecutor& executor() const { return *executor_; }

  SyncCursorsDao& syncCursorsDao();

  // Ends the connection once the queued statements have run.
  QCoro::Task<> close();

 private:
  std::shared_ptr<QueryExecutor> executor_;
  std::unique_ptr<SyncCursorsDao> syncCursorsDao_;
};

}  // namespace talvio
