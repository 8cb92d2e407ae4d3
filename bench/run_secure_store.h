#pragma once

#include "core/security/secure_store.h"

#include <QHash>
#include <QString>

namespace talvio::bench {

// A secure store for one benchmark run: the database key lives in memory only.
class RunSecureStore final : public SecureStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override {
    co_return values_.contains(key) ? std::optional<QString>(values_.value(key)) : std::nullopt;
  }
  QCoro::Task<> write(QString key, QString value) override {
    values_.insert(key, value);
    co_return;
  }
  QCoro::Task<> remove(QString key) override {
    values_.remove(key);
    co_return;
  }
  QCoro::Task<bool> containsKey(QString key) override { co_return values_.contains(key); }

 private:
  QHash<QString, QString> values_;
};

}  // namespace talvio::bench
