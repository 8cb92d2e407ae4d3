#pragma once

#include "features/calls/domain/call.h"

#include <QMap>
#include <QString>

namespace talvio {

// Why a system call ended, as the operating system's call interface is told.
enum class SystemCallEnd { local, remoteEnded, unanswered, answeredElsewhere, declinedElsewhere, failed };

// The operating system's own call interface. Only the no-op form exists in
// this build: the desktop never hands calls to the system.
class CallSystemBridge {
 public:
  virtual ~CallSystemBridge() = default;
  virtual void configure(bool on, const QMap<QString, QString>& texts, bool postsMissedNotices) = 0;
  virtual void reportIncoming(const QString& systemId, const Call& call) = 0;
  virtual void reportOutgoing(const QString& systemId, const Call& call) = 0;
  virtual void reportConnected(const QString& systemId, CallMedia media) = 0;
  virtual void reportEnded(const QString& systemId, SystemCallEnd end) = 0;
  virtual void leaveLockScreen() = 0;
};

class NoCallSystemBridge final : public CallSystemBridge {
 public:
  void configure(bool on, const QMap<QString, QString>&, bool) override {
    ++configured;
    lastOn = on;
  }
  void reportIncoming(const QString&, const Call&) override {}
  void reportOutgoing(const QString&, const Call&) override {}
  void reportConnected(const QString&, CallMedia) override {}
  void reportEnded(const QString&, SystemCallEnd) override {}
  void leaveLockScreen() override {}
  // How often it was configured and the last answer (tests).
  int configured = 0;
  bool lastOn = false;
};

// What the system call sync tells the call surfaces; both stay false here.
struct CallSystemState {
  bool screenLocked = false;
  bool answeredOnLockScreen = false;
  bool operator==(const CallSystemState&) const = default;
};

}  // namespace talvio
