#pragma once

#include "core/utils/reactive/subscription.h"
#include "core/utils/reactive/value_stream.h"
#include "features/calls/domain/call_history_repository.h"

#include <QSet>

namespace talvio {

// The history kept in memory from the entries the signalling emits when calls
// end; emptied whenever the signed-in person changes or signs out.
class LocalCallHistoryRepository final : public CallHistoryRepository {
 public:
  LocalCallHistoryRepository(Stream<CallHistoryEntry> callLog, Stream<bool> sessionResets);
  ~LocalCallHistoryRepository() override;

  Stream<QList<CallHistoryEntry>> watchHistory() const override { return history_.watch(); }
  Stream<int> watchMissedCount() const override;
  QCoro::Task<Result<void>> markMissedSeen() override;
  QCoro::Task<Result<void>> remove(QString id) override;
  void dispose();

 private:
  void add(const CallHistoryEntry& entry);
  void reset();

  ValueStream<QList<CallHistoryEntry>> history_;
  ValueStream<QSet<QString>> missed_;
  QSet<QString> deleted_;
  Subscription logSubscription_;
  Subscription resetSubscription_;
};

}  // namespace talvio
