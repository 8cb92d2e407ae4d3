/*
 * Reads the call id and a short text out of any call signal, and supplies the answers of a backend
 * without calls. Both readers visit the variant, so they depend on its list of alternatives. The
 * repository's requests ignore their arguments and all finish with the same failure.
 */
#include "features/calls/domain/call_signal.h"

#include "core/utils/overloaded.h"

namespace talvio {

namespace {
AppFailure noCallApiFailure() { return AppFailure::unknown(QStringLiteral("no call API yet")); }
}  // namespace

// One generic lambda serves all alternatives, which compiles only while each has a callId of the
// same type; a signal without one breaks the build here.
QString callIdOf(const CallSignal& signal) {
  return std::visit([](const auto& s) { return s.callId; }, signal);
}

QString toString(const CallSignal& signal) {
  // There is no catch-all, so a new signal type does not compile until it gets its own text. Only
  // the id is written; peer, media and access are left out.
  return std::visit(Overloaded{
                        [](const IncomingCallSignal& s) { return QStringLiteral("IncomingCallSignal(") + s.callId + ')'; },
                        [](const CallAcceptedSignal& s) { return QStringLiteral("CallAcceptedSignal(") + s.callId + ')'; },
                        [](const CallDeclinedSignal& s) { return QStringLiteral("CallDeclinedSignal(") + s.callId + ')'; },
                        [](const CallEndedSignal& s) { return QStringLiteral("CallEndedSignal(") + s.callId + ')'; },
                        [](const CallCancelledSignal& s) { return QStringLiteral("CallCancelledSignal(") + s.callId + ')'; },
                        [](const CallAnsweredElsewhereSignal& s) {
                          return QStringLiteral("CallAnsweredElsewhereSignal(") + s.callId + ')';
                        },
                    },
                    signal);
}

QCoro::Task<Result<QString>> NoCallSignalingRepository::start(QString, CallMedia) { co_return Err{noCallApiFailure()}; }
QCoro::Task<Result<CallMediaAccess>> NoCallSignalingRepository::accept(QString) { co_return Err{noCallApiFailure()}; }
QCoro::Task<Result<void>> NoCallSignalingRepository::decline(QString) { co_return Err{noCallApiFailure()}; }
QCoro::Task<Result<void>> NoCallSignalingRepository::cancel(QString) { co_return Err{noCallApiFailure()}; }
QCoro::Task<Result<void>> NoCallSignalingRepository::end(QString) { co_return Err{noCallApiFailure()}; }

}  // namespace talvio
