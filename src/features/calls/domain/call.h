#pragma once

#include "core/domain/call_media.h"
#include "features/calls/domain/call_media_enums.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstddef>
#include <optional>
#include <variant>

namespace talvio {

// Who placed a call.
enum class CallDirection { outgoing, incoming };
// The step of a call being prepared: devices and permission being checked;
// the microphone can be asked and waits for the user; the microphone is
// refused; the camera was refused for a video call.
enum class CallPreparation { checking, askMicrophone, microphoneDenied, cameraDenied };
enum class CallEndReason {
  noAnswer,
  declined,
  busy,
  cancelled,
  hungUp,
  connectionLost,
  missed,
  failed,
  peerUnavailable,
  callsUnavailable,
  inCallElsewhere
};
// The look of a round call control.
enum class CallControlTone { off, on, accept, end };
// What the call UI shows: nothing, the incoming-call card, or the call window.
enum class CallWindowSurface { none, card, window };
// A choice made on the call UI.
enum class CallWindowAction {
  accept,
  acceptVoiceOnly,
  decline,
  hangUp,
  toggleMute,
  toggleCamera,
  switchToVideo,
  allowMicrophone,
  openSettings,
  callWithVoiceOnly,
  dismiss,
  callAgain,
  message
};

QString nameOf(CallDirection value);
QString toString(CallDirection value);
QString nameOf(CallPreparation value);
QString toString(CallPreparation value);
QString nameOf(CallEndReason value);
QString toString(CallEndReason value);
QString nameOf(CallControlTone value);
QString toString(CallControlTone value);
QString nameOf(CallWindowSurface value);
QString toString(CallWindowSurface value);
QString nameOf(CallWindowAction value);
QString toString(CallWindowAction value);
std::optional<CallWindowAction> callWindowActionFromName(const QString& name);

// The other party of a call.
struct CallPeer {
  QString id;
  QString name;
  // The direct chat with the peer, when known.
  std::optional<QString> chatId;

  bool operator==(const CallPeer&) const = default;
  QString toString() const { return QStringLiteral("CallPeer(") + id + QLatin1Char(')'); }
  std::size_t hash() const;
};

// The switches of one call.
struct CallFlags {
  bool muted = false;
  AudioRoute route = AudioRoute::speaker;
  AudioRoutes routes;
  bool localCamera = false;
  bool remoteCamera = false;
  CameraFacing facing = CameraFacing::front;
  bool controlsVisible = true;
  bool microphoneAvailable = true;
  bool cameraAvailable = true;

  bool operator==(const CallFlags&) const = default;
  bool bluetoothAvailable() const { return routes.contains(AudioRoute::bluetooth); }
  // Where the sound goes when it leaves the loudspeaker: wired, else bluetooth, else phone.
  AudioRoute nearRoute() const;
  QString toString() const;
  std::size_t hash() const;
};

struct CallPreparing {
  CallPreparation step = CallPreparation::checking;
  bool operator==(const CallPreparing&) const = default;
};
struct CallOutgoingRinging {
  bool operator==(const CallOutgoingRinging&) const = default;
};
struct CallIncomingRinging {
  bool operator==(const CallIncomingRinging&) const = default;
};
struct CallConnecting {
  bool operator==(const CallConnecting&) const = default;
};
struct CallConnected {
  bool operator==(const CallConnected&) const = default;
};
struct CallReconnecting {
  bool operator==(const CallReconnecting&) const = default;
};
struct CallEnded {
  CallEndReason reason = CallEndReason::hungUp;
  bool operator==(const CallEnded&) const = default;
};

// Where a call stands.
class CallPhase {
 public:
  using Variant = std::variant<CallPreparing, CallOutgoingRinging, CallIncomingRinging, CallConnecting, CallConnected,
                               CallReconnecting, CallEnded>;
  template <typename T>
  CallPhase(T value) : value_(std::move(value)) {}  // NOLINT: every variant converts

  const Variant& value() const { return value_; }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(value_);
  }
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&value_);
  }
  // Outgoing ringing, connecting, connected, reconnecting: a call in progress.
  bool canMinimise() const;
  // Preparing with the given step.
  bool isPreparing(CallPreparation step) const;
  bool operator==(const CallPhase&) const = default;
  QString toString() const;
  std::size_t hash() const;

 private:
  Variant value_;
};

// The one call of the app: replaced as a whole on every change.
struct Call {
  CallPeer peer;
  CallMedia media = CallMedia::voice;
  CallDirection direction = CallDirection::outgoing;
  CallPhase phase = CallPreparing{};
  CallFlags flags;
  std::optional<QString> id;
  // UTC.
  std::optional<QDateTime> connectedAt;
  std::chrono::seconds elapsed{0};

  bool operator==(const Call&) const = default;
  bool isVideo() const { return media == CallMedia::video; }
  // "Call(c1, outgoing, voice, CallPhase.connected())"
  QString toString() const;

  Call withPhase(CallPhase next) const {
    Call copy = *this;
    copy.phase = std::move(next);
    return copy;
  }
  Call withFlags(CallFlags next) const {
    Call copy = *this;
    copy.flags = std::move(next);
    return copy;
  }
};

// One row of the call history.
struct CallHistoryEntry {
  QString id;
  QString peerId;
  QString name;
  CallMedia media = CallMedia::voice;
  CallDirection direction = CallDirection::outgoing;
  CallResult result = CallResult::missed;
  QDateTime time;
  std::optional<std::chrono::milliseconds> length;
  std::optional<QString> chatId;

  bool operator==(const CallHistoryEntry&) const = default;
  bool isMissedIncoming() const { return direction == CallDirection::incoming && result == CallResult::missed; }
  QString toString() const { return QStringLiteral("CallHistoryEntry(") + id + QLatin1Char(')'); }
  std::size_t hash() const;
};

// What joins a call's media room. Its text form never shows the token.
struct CallMediaAccess {
  QString url;
  QString token;

  bool operator==(const CallMediaAccess&) const = default;
  QString toString() const { return QStringLiteral("CallMediaAccess(") + url + QLatin1Char(')'); }
};

// The history filters of the calls view.
enum class CallHistoryFilter { all, missed };
QList<CallHistoryEntry> applyFilter(CallHistoryFilter filter, const QList<CallHistoryEntry>& entries);

}  // namespace talvio

template <>
struct std::hash<talvio::CallPeer> {
  std::size_t operator()(const talvio::CallPeer& v) const noexcept { return v.hash(); }
};
template <>
struct std::hash<talvio::CallFlags> {
  std::size_t operator()(const talvio::CallFlags& v) const noexcept { return v.hash(); }
};
template <>
struct std::hash<talvio::CallPhase> {
  std::size_t operator()(const talvio::CallPhase& v) const noexcept { return v.hash(); }
};
template <>
struct std::hash<talvio::CallHistoryEntry> {
  std::size_t operator()(const talvio::CallHistoryEntry& v) const noexcept { return v.hash(); }
};
