#pragma once

#include "core/diagnostics/developer_log.h"
#include "features/calls/domain/call.h"
#include "features/calls/domain/media_event.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <variant>

namespace talvio {

// The messages between the main window and a separate call window. Every
// message is a method name with one map whose "v" is the integer 1; values are
// null, booleans, integers, strings, string lists and maps with string keys.
// The writers and readers below are shared by both sides; a reader gives no
// value when the message is not one it can take. A receiver reads a message
// once, into a typed request or notice (or the reason it does not read), and
// visits that; a sender writes one from its typed form.

inline constexpr auto kCallWindowChannelName = "talvio/call";

// A refused or failed request on the channel: the call window's "dropped" and
// "media" refusals, and the transport's own codes.
class CallWindowChannelError : public std::runtime_error, public ErrorWithCode {
 public:
  CallWindowChannelError(QString code, QString message);
  QString codeName() const override { return code_; }
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }

 private:
  QString code_;
  QString message_;
};

// The call window is not there to answer: the transport's codes for a missing
// window, or "no call window" when none was current.
class CallWindowGoneException : public std::runtime_error {
 public:
  explicit CallWindowGoneException(QString reason);
  const QString& reason() const { return reason_; }

 private:
  QString reason_;
};

// A call snapshot that does not read.
class CallWindowFormatError : public std::runtime_error {
 public:
  explicit CallWindowFormatError(const QString& message);
};

// An answer that did not come within its limit; what() is the label.
class CallWindowTimeout : public std::runtime_error {
 public:
  CallWindowTimeout(const QString& label, std::chrono::milliseconds limit);
  std::chrono::milliseconds limit() const { return limit_; }

 private:
  std::chrono::milliseconds limit_;
};

// Transport codes meaning that the other side is gone.
bool isCallWindowGoneCode(const QString& code);

// A message's arguments as a map with string keys; anything else is empty.
QVariantMap callWindowArguments(const QVariant& arguments);
bool hasProtocolVersion(const QVariantMap& message);

QVariantMap encodeCall(const Call& call);
// Throws CallWindowFormatError.
Call decodeCall(const QVariantMap& map);
QVariantMap encodeMediaEvent(const MediaEvent& event);
std::optional<MediaEvent> decodeMediaEvent(const QVariantMap& map);
// "system", "light" or "dark"; anything else is "system".
QString readTheme(const QVariant& value);

QVariantMap bareCallWindowMessage();
QVariantMap windowMessage(qint64 id);
QVariantMap showMessage(CallWindowSurface surface, const Call& call, const QString& theme);
QVariantMap updateMessage(const Call& call, const QString& theme);
QVariantMap actionMessage(CallWindowAction action);
QVariantMap switchMessage(bool enabled);
QVariantMap facingMessage(CameraFacing facing);
QVariantMap connectMessage(const QString& url, const QString& token, bool microphone, bool camera);
QVariantMap mediaEventMessage(const MediaEvent& event);

// ---- Requests of the main window to the call window, one type per method.

// "window": the id under which the desktop knows the call window.
struct CallWindowBind {
  qint64 id = 0;
  bool operator==(const CallWindowBind&) const = default;
};
// "show"
struct CallWindowShow {
  CallWindowSurface surface = CallWindowSurface::none;
  Call call;
  QString theme;
  bool operator==(const CallWindowShow&) const = default;
};
// "update"
struct CallWindowUpdate {
  Call call;
  // None keeps the call window's theme.
  std::optional<QString> theme;
  bool operator==(const CallWindowUpdate&) const = default;
};
// "hide"
struct CallWindowHide {
  bool operator==(const CallWindowHide&) const = default;
};
// "release": leave the media and let go of the window before it is closed.
struct CallWindowRelease {
  bool operator==(const CallWindowRelease&) const = default;
};
// "ping"
struct CallWindowPing {
  bool operator==(const CallWindowPing&) const = default;
};
// "debug.state": always refused.
struct CallWindowDebugState {
  bool operator==(const CallWindowDebugState&) const = default;
};
// "media.startPreview"
struct CallWindowPreview {
  CameraFacing facing = CameraFacing::front;
  bool operator==(const CallWindowPreview&) const = default;
};
// "media.connect"
struct CallWindowJoin {
  QString url;
  QString token;
  bool microphone = false;
  bool camera = false;
  bool operator==(const CallWindowJoin&) const = default;
};
// "media.setMicrophone"
struct CallWindowMicrophone {
  bool on = false;
  bool operator==(const CallWindowMicrophone&) const = default;
};
// "media.setCamera"
struct CallWindowCamera {
  bool on = false;
  bool operator==(const CallWindowCamera&) const = default;
};
// "media.setFacing"
struct CallWindowFacing {
  CameraFacing facing = CameraFacing::front;
  bool operator==(const CallWindowFacing&) const = default;
};
// "media.disconnect"
struct CallWindowLeave {
  bool operator==(const CallWindowLeave&) const = default;
};

using CallWindowRequest =
    std::variant<CallWindowBind, CallWindowShow, CallWindowUpdate, CallWindowHide, CallWindowRelease, CallWindowPing,
                 CallWindowDebugState, CallWindowPreview, CallWindowJoin, CallWindowMicrophone, CallWindowCamera,
                 CallWindowFacing, CallWindowLeave>;

// ---- Notices of the call window to the main window.

// "ready": the call window's handler is registered.
struct CallWindowReady {
  bool operator==(const CallWindowReady&) const = default;
};
// "action" carries a CallWindowAction, "media.event" a MediaEvent.
using CallWindowNotice = std::variant<CallWindowReady, CallWindowAction, MediaEvent>;

// ---- What a receiver reads.

// A message whose arguments fail the version test, whatever its method.
struct UnversionedCallWindowMessage {
  bool operator==(const UnversionedCallWindowMessage&) const = default;
};
// A versioned message that does not read: an unknown method ("unknown
// method"), or arguments its reader refuses ("no id", "not a show", ...).
struct MalformedCallWindowMessage {
  QString reason;
  bool operator==(const MalformedCallWindowMessage&) const = default;
};

using CallWindowRequestRead = std::variant<CallWindowRequest, UnversionedCallWindowMessage, MalformedCallWindowMessage>;
using CallWindowNoticeRead = std::variant<CallWindowNotice, UnversionedCallWindowMessage, MalformedCallWindowMessage>;

CallWindowRequestRead readCallWindowRequest(const QString& method, const QVariantMap& arguments);
CallWindowNoticeRead readCallWindowNotice(const QString& method, const QVariantMap& arguments);

// A message as it goes on the channel.
struct CallWindowMessage {
  QString method;
  QVariantMap arguments;
};
CallWindowMessage writeCallWindowRequest(const CallWindowRequest& request);
CallWindowMessage writeCallWindowNotice(const CallWindowNotice& notice);

// ---- Replies.

// The call window's refusal of a request: "dropped" with the reason, or
// "media" with the type name of the media step's error.
struct CallWindowRefusal {
  QString code;
  QString message;
  bool operator==(const CallWindowRefusal&) const = default;
};
// What a request is answered with: a value (null for most) or a refusal,
// which the requester's channel reports as a CallWindowChannelError.
using CallWindowReply = std::variant<QVariant, CallWindowRefusal>;

// The refusal of a request by the call window.
CallWindowRefusal dropCallWindowRequest(const QString& reason);

// The readers of the arguments of each method.
std::optional<qint64> readWindowMessage(const QVariantMap& message);
std::optional<CallWindowShow> readShowMessage(const QVariantMap& message);
std::optional<CallWindowUpdate> readUpdateMessage(const QVariantMap& message);
std::optional<CallWindowAction> readActionMessage(const QVariantMap& message);
std::optional<bool> readSwitchMessage(const QVariantMap& message);
std::optional<CameraFacing> readFacingMessage(const QVariantMap& message);
std::optional<CallWindowJoin> readConnectMessage(const QVariantMap& message);
std::optional<MediaEvent> readMediaEventMessage(const QVariantMap& message);

}  // namespace talvio
