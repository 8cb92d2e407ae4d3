#pragma once

#include "core/domain/result.h"
#include "core/utils/reactive/stream.h"
#include "features/blocking/domain/blocked_person.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace talvio {

// The people the signed-in user blocks, and blocking itself.
class BlockRepository {
 public:
  virtual ~BlockRepository() = default;

  // The current list first (when one is known), then every change.
  virtual Stream<QList<BlockedPerson>> watchBlocked() = 0;
  virtual QCoro::Task<Result<void>> block(QString userId) = 0;
  virtual QCoro::Task<Result<void>> unblock(QString userId) = 0;
  // Reads the list now.
  virtual QCoro::Task<Result<void>> refresh() = 0;
};

}  // namespace talvio
