#pragma once

#include "core/domain/result.h"
#include "core/utils/reactive/stream.h"
#include "features/calls/domain/call.h"

#include <QCoroTask>
#include <QString>

#include <variant>

namespace talvio {

// What the backend says about calls of this person.
struct IncomingCallSignal {
  QString callId;
  CallPeer peer;
  CallMedia media = CallMedia::voice;
  bool operator==(const IncomingCallSignal&) const = default;
};
struct CallAcceptedSignal {
  QString callId;
  CallMediaAccess access;
  CallMedia media = CallMedia::voice;
  bool operator==(const CallAcceptedSignal&) const = default;
};
struct CallDeclinedSignal {
  QString callId;
  bool operator==(const CallDeclinedSignal&) const = default;
};
// A call that had been answered is over.
struct CallEndedSignal {
  QString callId;
  bool operator==(const CallEndedSignal&) const = default;
};
// A call ended without having been answered.
struct CallCancelledSignal {
  QString callId;
  bool operator==(const CallCancelledSignal&) const = default;
};
// An incoming call was taken (or declined) on another device of this person.
struct CallAnsweredElsewhereSignal {
  QString callId;
  bool declined = false;
  bool operator==(const CallAnsweredElsewhereSignal&) const = default;
};

using CallSignal = std::variant<IncomingCallSignal, CallAcceptedSignal, CallDeclinedSignal, CallEndedSignal,
                                CallCancelledSignal, CallAnsweredElsewhereSignal>;
QString callIdOf(const CallSignal& signal);
QString toString(const CallSignal& signal);

// The call controller's one way to the backend.
class CallSignalingRepository {
 public:
  virtual ~CallSignalingRepository() = default;
  virtual Stream<CallSignal> signals() const = 0;
  virtual QCoro::Task<Result<QString>> start(QString peerId, CallMedia media) = 0;
  virtual QCoro::Task<Result<CallMediaAccess>> accept(QString callId) = 0;
  virtual QCoro::Task<Result<void>> decline(QString callId) = 0;
  virtual QCoro::Task<Result<void>> cancel(QString callId) = 0;
  virtual QCoro::Task<Result<void>> end(QString callId) = 0;
};

// When the backend has no calls: no signals, every request refused.
class NoCallSignalingRepository final : public CallSignalingRepository {
 public:
  Stream<CallSignal> signals() const override { return Stream<CallSignal>::never(); }
  QCoro::Task<Result<QString>> start(QString, CallMedia) override;
  QCoro::Task<Result<CallMediaAccess>> accept(QString) override;
  QCoro::Task<Result<void>> decline(QString) override;
  QCoro::Task<Result<void>> cancel(QString) override;
  QCoro::Task<Result<void>> end(QString) override;
};

}  // namespace talvio
