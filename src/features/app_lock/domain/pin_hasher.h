#pragma once

#include "features/app_lock/domain/app_lock_settings.h"

#include <QCoroTask>

namespace talvio {

// Makes and checks PIN hashes. Neither call checks that the PIN is well formed.
class PinHasher {
 public:
  virtual ~PinHasher() = default;
  virtual QCoro::Task<PinHash> hash(QString pin) = 0;
  // False for a wrong PIN and for a record that cannot describe a valid hash.
  virtual QCoro::Task<bool> verify(QString pin, PinHash stored) = 0;
};

}  // namespace talvio
