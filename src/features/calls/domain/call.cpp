/*
 * Gives the call's value types their text forms and hashes, and holds the small rules on audio
 * routes, phases and history filtering. Enum names come from tables or a switch, and the
 * toString() functions put the type's name in front of them. The hashes cover the same fields as
 * the defaulted comparisons, so equal values hash alike, as the std::hash specialisations need.
 * Nothing here keeps state: each function works only from its arguments or its own object.
 */
#include "features/calls/domain/call.h"

#include "core/utils/enum_names.h"
#include "core/utils/hash_combine.h"

#include <QHash>

#include <array>

namespace talvio {

namespace {

// Each table lists its names in the order of the enum's values: CallEndReason::busy is 2, and
// "busy" stands at index 2. A new enumerator needs its name at the same position and a larger
// array size; a size raised without a name leaves a null pointer at the end.
constexpr std::array<const char*, 2> kCallDirectionNames{"outgoing", "incoming"};
constexpr std::array<const char*, 4> kCallPreparationNames{"checking", "askMicrophone", "microphoneDenied",
                                                           "cameraDenied"};
constexpr std::array<const char*, 11> kCallEndReasonNames{
    "noAnswer", "declined",        "busy",   "cancelled",       "hungUp",          "connectionLost",
    "missed",   "failed",          "peerUnavailable", "callsUnavailable", "inCallElsewhere"};
constexpr std::array<const char*, 4> kCallControlToneNames{"off", "on", "accept", "end"};
constexpr std::array<const char*, 3> kCallWindowSurfaceNames{"none", "card", "window"};
QString callFlagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

std::size_t callTextHash(const QString& text) { return qHash(text); }

}  // namespace

QString nameOf(CallDirection value) { return enumName(kCallDirectionNames, value); }
QString toString(CallDirection value) { return QStringLiteral("CallDirection.") + nameOf(value); }
QString nameOf(CallPreparation value) { return enumName(kCallPreparationNames, value); }
QString toString(CallPreparation value) { return QStringLiteral("CallPreparation.") + nameOf(value); }
QString nameOf(CallEndReason value) { return enumName(kCallEndReasonNames, value); }
QString toString(CallEndReason value) { return QStringLiteral("CallEndReason.") + nameOf(value); }
QString nameOf(CallControlTone value) { return enumName(kCallControlToneNames, value); }
QString toString(CallControlTone value) { return QStringLiteral("CallControlTone.") + nameOf(value); }
QString nameOf(CallWindowSurface value) { return enumName(kCallWindowSurfaceNames, value); }
QString toString(CallWindowSurface value) { return QStringLiteral("CallWindowSurface.") + nameOf(value); }

// The switch has no default, so a compiler can warn about an enumerator without a name. A value
// outside the enum falls through to the empty string.
QString nameOf(CallWindowAction value) {
  switch (value) {
    case CallWindowAction::accept:
      return QStringLiteral("accept");
    case CallWindowAction::acceptVoiceOnly:
      return QStringLiteral("acceptVoiceOnly");
    case CallWindowAction::decline:
      return QStringLiteral("decline");
    case CallWindowAction::hangUp:
      return QStringLiteral("hangUp");
    case CallWindowAction::toggleMute:
      return QStringLiteral("toggleMute");
    case CallWindowAction::toggleCamera:
      return QStringLiteral("toggleCamera");
    case CallWindowAction::switchToVideo:
      return QStringLiteral("switchToVideo");
    case CallWindowAction::allowMicrophone:
      return QStringLiteral("allowMicrophone");
    case CallWindowAction::openSettings:
      return QStringLiteral("openSettings");
    case CallWindowAction::callWithVoiceOnly:
      return QStringLiteral("callWithVoiceOnly");
    case CallWindowAction::dismiss:
      return QStringLiteral("dismiss");
    case CallWindowAction::callAgain:
      return QStringLiteral("callAgain");
    case CallWindowAction::message:
      return QStringLiteral("message");
  }
  return {};
}

QString toString(CallWindowAction value) { return QStringLiteral("CallWindowAction.") + nameOf(value); }

// Finds an action by comparing the name with nameOf() of each value, case-sensitively: "hangUp"
// matches at 3, and an unknown name gives nullopt. The loop relies on the values running from 0
// without gaps and on message being the last; an action added after it would not be found.
std::optional<CallWindowAction> callWindowActionFromName(const QString& name) {
  for (int i = 0; i <= static_cast<int>(CallWindowAction::message); ++i) {
    const auto action = static_cast<CallWindowAction>(i);
    if (nameOf(action) == name) return action;
  }
  return std::nullopt;
}

// A missing chatId adds 0 in its place.
std::size_t CallPeer::hash() const {
  return hashCombine(hashCombine(callTextHash(id), callTextHash(name)), chatId ? callTextHash(*chatId) : 0);
}

// Wired wins when both are there: {bluetooth, wired} gives wired. Phone is the answer when neither
// is, whether or not routes contains it.
AudioRoute CallFlags::nearRoute() const {
  if (routes.contains(AudioRoute::wired)) return AudioRoute::wired;
  if (routes.contains(AudioRoute::bluetooth)) return AudioRoute::bluetooth;
  return AudioRoute::phone;
}

QString CallFlags::toString() const {
  // The values go in together, in the order of %1 to %9, so keep both lists in step. The talvio::
  // prefix is needed because the member toString() hides the free functions of that name.
  return QStringLiteral("CallFlags(muted: %1, route: %2, routes: %3, localCamera: %4, remoteCamera: %5, facing: %6, "
                        "controlsVisible: %7, microphoneAvailable: %8, cameraAvailable: %9)")
      .arg(callFlagText(muted), talvio::toString(route), talvio::toString(routes), callFlagText(localCamera),
           callFlagText(remoteCamera), talvio::toString(facing), callFlagText(controlsVisible), callFlagText(microphoneAvailable),
           callFlagText(cameraAvailable));
}

// Folds in all nine fields one after another. A new field left out here would keep the hash valid,
// but flags that differ only in that field would collide.
std::size_t CallFlags::hash() const {
  std::size_t seed = 0;
  for (const std::size_t part :
       {std::size_t(muted), std::size_t(route), hashOf(routes), std::size_t(localCamera), std::size_t(remoteCamera),
        std::size_t(facing), std::size_t(controlsVisible), std::size_t(microphoneAvailable),
        std::size_t(cameraAvailable)}) {
    seed = hashCombine(seed, part);
  }
  return seed;
}

bool CallPhase::canMinimise() const {
  return is<CallOutgoingRinging>() || is<CallConnecting>() || is<CallConnected>() || is<CallReconnecting>();
}

bool CallPhase::isPreparing(CallPreparation step) const {
  const auto* preparing = as<CallPreparing>();
  // In any other phase the pointer is null and the answer is false.
  return preparing && preparing->step == step;
}

QString CallPhase::toString() const {
  if (const auto* preparing = as<CallPreparing>()) {
    return QStringLiteral("CallPhase.preparing(step: ") + talvio::toString(preparing->step) + QLatin1Char(')');
  }
  if (is<CallOutgoingRinging>()) return QStringLiteral("CallPhase.outgoingRinging()");
  if (is<CallIncomingRinging>()) return QStringLiteral("CallPhase.incomingRinging()");
  if (is<CallConnecting>()) return QStringLiteral("CallPhase.connecting()");
  if (is<CallConnected>()) return QStringLiteral("CallPhase.connected()");
  if (is<CallReconnecting>()) return QStringLiteral("CallPhase.reconnecting()");
  // Only CallEnded is left here, because the six other phases returned above. A phase added to the
  // variant must be tested before this line, or as() gives null and is dereferenced.
  return QStringLiteral("CallPhase.ended(reason: ") + talvio::toString(as<CallEnded>()->reason) + QLatin1Char(')');
}

// Combines the phase's index in the variant with its step or reason. The added 1 keeps the first
// step or reason apart from a phase that carries nothing: preparing with checking gives index 0
// and payload 1, outgoing ringing 1 and 0, and ended with busy 6 and 3.
std::size_t CallPhase::hash() const {
  std::size_t payload = 0;
  if (const auto* preparing = as<CallPreparing>()) payload = std::size_t(preparing->step) + 1;
  if (const auto* ended = as<CallEnded>()) payload = std::size_t(ended->reason) + 1;
  return hashCombine(value_.index(), payload);
}

// A call without an id shows null: a default one reads "Call(null, outgoing, voice,
// CallPhase.preparing(step: CallPreparation.checking))".
QString Call::toString() const {
  return QStringLiteral("Call(%1, %2, %3, %4)")
      .arg(id.value_or(QStringLiteral("null")), nameOf(direction), nameOf(media), phase.toString());
}

std::size_t CallHistoryEntry::hash() const {
  std::size_t seed = hashCombine(callTextHash(id), callTextHash(peerId));
  seed = hashCombine(seed, callTextHash(name));
  seed = hashCombine(seed, std::size_t(media));
  seed = hashCombine(seed, std::size_t(direction));
  seed = hashCombine(seed, std::size_t(result));
  // QDateTime compares moments, not time zones, so the hash uses the moment too: equal times in
  // different zones must hash alike.
  seed = hashCombine(seed, std::size_t(time.toMSecsSinceEpoch()));
  // The added 1 keeps a length of zero apart from no length: 0 ms gives 1, none gives 0.
  seed = hashCombine(seed, length ? std::size_t(length->count()) + 1 : 0);
  return hashCombine(seed, chatId ? callTextHash(*chatId) : 0);
}

// Keeps the order of the entries. The missed filter takes incoming calls only, so an outgoing call
// with the result missed is left out; no match gives an empty list.
QList<CallHistoryEntry> applyFilter(CallHistoryFilter filter, const QList<CallHistoryEntry>& entries) {
  if (filter == CallHistoryFilter::all) return entries;
  QList<CallHistoryEntry> missed;
  for (const CallHistoryEntry& entry : entries) {
    if (entry.isMissedIncoming()) missed.append(entry);
  }
  return missed;
}

}  // namespace talvio
