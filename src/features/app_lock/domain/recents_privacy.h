#pragma once

#include <QCoroTask>

#include <memory>

namespace talvio {

// Tells the platform whether the app lock is on, so that it can hide the app's
// content in its overview of recent apps.
class RecentsPrivacy {
 public:
  virtual ~RecentsPrivacy() = default;
  virtual QCoro::Task<> setEnabled(bool enabled) = 0;
};

// Tells `privacy`, keeping it alive until it has answered.
inline QCoro::Task<> setRecentsPrivacy(std::shared_ptr<RecentsPrivacy> privacy, bool enabled) {
  co_await privacy->setEnabled(enabled);
}

// This platform has no such overview: nothing to do.
class NoOpRecentsPrivacy final : public RecentsPrivacy {
 public:
  QCoro::Task<> setEnabled(bool) override { co_return; }
};

}  // namespace talvio
