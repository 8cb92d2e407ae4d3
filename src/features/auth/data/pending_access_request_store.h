#pragma once

#include "core/security/secure_store.h"
#include "features/auth/domain/access_request.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace talvio {

// The access request sent from this computer and its password, under
// "talvio.access_request.v1". A failed read is retried at the next read; an
// unreadable stored value is deleted.
class PendingAccessRequestStore {
 public:
  explicit PendingAccessRequestStore(std::shared_ptr<SecureStore> store);

  QCoro::Task<std::optional<PendingAccessRequest>> read();
  QCoro::Task<> save(PendingAccessRequest pending);
  QCoro::Task<> clear();

 private:
  std::shared_ptr<SecureStore> store_;
  std::optional<PendingAccessRequest> cached_;
  bool loaded_ = false;
};

}  // namespace talvio
