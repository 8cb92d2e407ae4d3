#pragma once

#include <QCoroTask>

namespace talvio {

// The sound of an incoming call; no operation ever fails.
class CallRingtone {
 public:
  virtual ~CallRingtone() = default;
  virtual QCoro::Task<> start() = 0;
  virtual QCoro::Task<> stop() = 0;
  virtual QCoro::Task<> dispose() = 0;
};

class SilentCallRingtone : public CallRingtone {
 public:
  QCoro::Task<> start() override { co_return; }
  QCoro::Task<> stop() override { co_return; }
  QCoro::Task<> dispose() override { co_return; }
};

}  // namespace talvio
