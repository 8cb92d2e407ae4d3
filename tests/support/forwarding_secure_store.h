#pragma once

#include "core/security/secure_store.h"

#include <memory>
#include <utility>

namespace talvio {

// A SecureStore that hands every operation to another. Tests derive from it
// and override only the operations they hold back or watch.
class ForwardingSecureStore : public SecureStore {
 public:
  explicit ForwardingSecureStore(std::shared_ptr<SecureStore> inner) : inner_(std::move(inner)) {}

  QCoro::Task<std::optional<QString>> read(QString key) override { return inner_->read(std::move(key)); }
  QCoro::Task<> write(QString key, QString value) override { return inner_->write(std::move(key), std::move(value)); }
  QCoro::Task<> remove(QString key) override { return inner_->remove(std::move(key)); }
  QCoro::Task<bool> containsKey(QString key) override { return inner_->containsKey(std::move(key)); }

 protected:
  const std::shared_ptr<SecureStore>& inner() const noexcept { return inner_; }

 private:
  std::shared_ptr<SecureStore> inner_;
};

}  // namespace talvio
