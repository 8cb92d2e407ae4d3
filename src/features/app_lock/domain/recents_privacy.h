#pragma once

#include <QCoroTask>

namespace talvio {

// Tells the platform whether the app lock is on, so that it can hide the app's
// content in its overview of recent apps.
class RecentsPrivacy {
 public:
  virtual ~RecentsPrivacy() = default;
  virtual QCoro::Task<> setEnabled(bool enabled) = 0;
};

// This platform has no such overview: nothing to do.
class NoOpRecentsPrivacy final : public RecentsPrivacy {
 public:
  QCoro::Task<> setEnabled(bool) override { co_return; }
};

}  // namespace talvio
