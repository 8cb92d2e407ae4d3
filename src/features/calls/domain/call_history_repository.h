#pragma once

#include "core/domain/result.h"
#include "core/utils/reactive/stream.h"
#include "features/calls/domain/call.h"

#include <QCoroTask>
#include <QList>

namespace talvio {

// The call history of this session and the count of unseen missed calls.
class CallHistoryRepository {
 public:
  virtual ~CallHistoryRepository() = default;
  // The current list at once, newest first, then every change.
  virtual Stream<QList<CallHistoryEntry>> watchHistory() const = 0;
  // The current count at once, then every change of it.
  virtual Stream<int> watchMissedCount() const = 0;
  virtual QCoro::Task<Result<void>> markMissedSeen() = 0;
  // Err(not found) when no entry has the id.
  virtual QCoro::Task<Result<void>> remove(QString id) = 0;
};

// When calls are off: always empty.
class NoCallHistoryRepository final : public CallHistoryRepository {
 public:
  Stream<QList<CallHistoryEntry>> watchHistory() const override { return Stream<QList<CallHistoryEntry>>::of({{}}); }
  Stream<int> watchMissedCount() const override { return Stream<int>::of({0}); }
  QCoro::Task<Result<void>> markMissedSeen() override { co_return Ok(); }
  QCoro::Task<Result<void>> remove(QString) override { co_return Err{AppFailure::notFound()}; }
};

}  // namespace talvio
