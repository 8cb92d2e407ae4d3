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

namespace talvio {

// The messages between the main window and a separate call window. Every
// message is a method name with one map whose "v" is the integer 1; values are
// null, booleans, integers, strings, string lists and maps with string keys.
// The writers and readers below are shared by both sides; a reader gives no
// value when the message is not one it can take.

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

// The refusal of a request by the call window.
CallWindowChannelError dropCallWindowRequest(const QString& reason);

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

struct CallWindowShow {
  CallWindowSurface surface = CallWindowSurface::none;
  Call call;
  QString theme;
};
struct CallWindowUpdate {
  Call call;
  // None keeps the call window's theme.
  std::optional<QString> theme;
};
struct CallWindowJoin {
  QString url;
  QString token;
  bool microphone = false;
  bool camera = false;
};

std::optional<qint64> readWindowMessage(const QVariantMap& message);
std::optional<CallWindowShow> readShowMessage(const QVariantMap& message);
std::optional<CallWindowUpdate> readUpdateMessage(const QVariantMap& message);
std::optional<CallWindowAction> readActionMessage(const QVariantMap& message);
std::optional<bool> readSwitchMessage(const QVariantMap& message);
std::optional<CameraFacing> readFacingMessage(const QVariantMap& message);
std::optional<CallWindowJoin> readConnectMessage(const QVariantMap& message);
std::optional<MediaEvent> readMediaEventMessage(const QVariantMap& message);

// How long the main window waits for the call window's answer to `method`;
// none for the methods it waits on without a limit.
std::optional<std::chrono::milliseconds> callWindowRequestLimit(const QString& method);

}  // namespace talvio
