/*
 * Turns calls, media events, requests and notices into plain QVariantMap messages and back, for
 * the two sides of the call window channel. The write functions pair a method name with a map that
 * carries version 1 under "v"; the read functions check that version first, then the type and
 * value of the fields they need. Decoding a call reports a misfit by exception, which the message
 * readers turn into an empty optional and the two dispatching readers into a malformed result with
 * a short reason. Enum values travel as names, so a written name must be one the matching reader
 * can find.
 */
#include "features/calls/call_windows/domain/call_window_protocol.h"

#include "core/utils/overloaded.h"

#include <QDateTime>
#include <QStringList>

namespace talvio {

namespace {

// The methods of the channel, by direction.
constexpr QLatin1String kCallWindowWindowMethod("window");
constexpr QLatin1String kCallWindowShowMethod("show");
constexpr QLatin1String kCallWindowUpdateMethod("update");
constexpr QLatin1String kCallWindowHideMethod("hide");
constexpr QLatin1String kCallWindowReleaseMethod("release");
constexpr QLatin1String kCallWindowPingMethod("ping");
constexpr QLatin1String kCallWindowDebugStateMethod("debug.state");
constexpr QLatin1String kCallWindowPreviewMethod("media.startPreview");
constexpr QLatin1String kCallWindowConnectMethod("media.connect");
constexpr QLatin1String kCallWindowMicrophoneMethod("media.setMicrophone");
constexpr QLatin1String kCallWindowCameraMethod("media.setCamera");
constexpr QLatin1String kCallWindowFacingMethod("media.setFacing");
constexpr QLatin1String kCallWindowDisconnectMethod("media.disconnect");
// From here on the names travel the other way: readCallWindowNotice knows these three,
// readCallWindowRequest the ones above. Writers and readers share the constants, so a changed text
// changes both ends together.
constexpr QLatin1String kCallWindowReadyMethod("ready");
constexpr QLatin1String kCallWindowActionMethod("action");
constexpr QLatin1String kCallWindowMediaEventMethod("media.event");

// A field of a call snapshot that is missing, of the wrong type, names no
// value or is out of range; its kind is what the format error reports.
struct CallSnapshotFieldError {
  // Points at a string literal at every throw, so it stays valid while the exception travels up to
  // decodeCall, which copies it into its message.
  const char* kind;
};

// Accepts these integer types by exact type, not by what QVariant could convert. A double 1.0, a
// bool or the string "1" is therefore no integer, while an int and a qint64 both pass, whichever
// width the other side used.
bool isProtocolInteger(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

// QVariantMap::value gives an invalid QVariant for an absent key, so a missing field and one sent
// as null look the same here. A null QString still has the string type and does not count as null.
bool isProtocolNull(const QVariant& value) { return !value.isValid() || value.typeId() == QMetaType::Nullptr; }
bool isProtocolString(const QVariant& value) { return value.typeId() == QMetaType::QString; }
bool isProtocolBool(const QVariant& value) { return value.typeId() == QMetaType::Bool; }
bool isProtocolMap(const QVariant& value) { return value.typeId() == QMetaType::QVariantMap; }

// Tries the values 0 to count - 1 and compares names exactly, case included. The enum must be
// numbered from 0 without gaps and `count` must be its size: with a count of 2, values 0 and 1 are
// tried, and a third enumerator could be written by name but never read back.
template <class E>
std::optional<E> protocolEnumByName(const QString& name, int count) {
  for (int i = 0; i < count; ++i) {
    if (nameOf(static_cast<E>(i)) == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

// Snapshot readers: any misfit throws CallSnapshotFieldError.
const QVariant& snapshotField(const QVariantMap& map, const char* key) {
  // Only an absent key is "MissingKey". A key that is present with a null value passes here and
  // fails later in the type check of the caller, as "WrongType".
  const auto found = map.constFind(QLatin1String(key));
  if (found == map.constEnd()) throw CallSnapshotFieldError{"MissingKey"};
  // The reference points into `map`, so the map must outlive its use; decodeCall keeps its nested
  // maps in local variables for that reason.
  return *found;
}
QString snapshotString(const QVariant& value) {
  if (!isProtocolString(value)) throw CallSnapshotFieldError{"WrongType"};
  return value.toString();
}
// Absent and null both give an empty optional, but a value of another type is still an error: an
// id sent as the number 7 throws "WrongType" instead of being taken as no id.
std::optional<QString> snapshotOptionalString(const QVariantMap& map, const char* key) {
  const QVariant value = map.value(QLatin1String(key));
  if (isProtocolNull(value)) return std::nullopt;
  return snapshotString(value);
}
bool snapshotBool(const QVariant& value) {
  if (!isProtocolBool(value)) throw CallSnapshotFieldError{"WrongType"};
  return value.toBool();
}
// A missing or null flag counts as true, so a snapshot without the availability fields describes a
// call whose microphone and camera can be used. A value that is present but not a bool still
// throws.
bool snapshotBoolOrTrue(const QVariantMap& map, const char* key) {
  const QVariant value = map.value(QLatin1String(key));
  if (isProtocolNull(value)) return true;
  return snapshotBool(value);
}
QVariantMap snapshotMap(const QVariant& value) {
  if (!isProtocolMap(value)) throw CallSnapshotFieldError{"WrongType"};
  return value.toMap();
}
// Two different errors can come out: a value that is not a string gives "WrongType", a string that
// matches none of the first `count` names gives "UnknownName".
template <class E>
E snapshotEnum(const QVariant& value, int count) {
  const auto found = protocolEnumByName<E>(snapshotString(value), count);
  if (!found) throw CallSnapshotFieldError{"UnknownName"};
  return *found;
}

// Strings naming audio routes, from a string list or a list of strings.
std::optional<AudioRoutes> protocolRoutesOf(const QVariant& value) {
  // Both list types are accepted because protocolRouteNames writes a QStringList, while a list may
  // also arrive as general variants; toList() handles either. One item that is no string or no
  // known route rejects the whole list, but an empty list is valid and gives no routes.
  if (value.typeId() != QMetaType::QStringList && value.typeId() != QMetaType::QVariantList) return std::nullopt;
  AudioRoutes routes;
  for (const QVariant& item : value.toList()) {
    if (!isProtocolString(item)) return std::nullopt;
    const auto route = protocolEnumByName<AudioRoute>(item.toString(), 4);
    if (!route) return std::nullopt;
    routes.insert(*route);
  }
  return routes;
}

QStringList protocolRouteNames(const AudioRoutes& routes) {
  QStringList names;
  for (const AudioRoute route : routes) names << nameOf(route);
  return names;
}

// The variant index picks the name, so the array must keep the order of the phase alternatives:
// index 1 gives "outgoingRinging". A phase added without a name here would index past the end, and
// decodeCall compares against the same spellings, so both places change together.
QString protocolPhaseName(const CallPhase& phase) {
  static const char* const names[] = {"preparing",  "outgoingRinging", "incomingRinging", "connecting",
                                      "connected", "reconnecting",    "ended"};
  return QLatin1String(names[phase.value().index()]);
}

// The starting map of every outgoing message. A message built without it would be refused by
// hasProtocolVersion before its fields are looked at.
QVariantMap protocolVersioned() { return QVariantMap{{QStringLiteral("v"), 1}}; }

// Turns the format error of decodeCall into an empty optional, so that show and update messages
// have a single way to refuse. Other exceptions are not caught and pass through to the caller.
std::optional<Call> protocolCallOf(const QVariantMap& message) {
  const QVariant value = message.value(QStringLiteral("call"));
  if (!isProtocolMap(value)) return std::nullopt;
  try {
    return decodeCall(value.toMap());
  } catch (const CallWindowFormatError&) {
    return std::nullopt;
  }
}

}  // namespace

// The base class is initialised before the members, so the joined text is built from `code` and
// `message` while they are still intact, and only then are they moved. A code "NO_HANDLER" with
// the message "none" gives "NO_HANDLER: none" as what().
CallWindowChannelError::CallWindowChannelError(QString code, QString message)
    : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()),
      code_(std::move(code)),
      message_(std::move(message)) {}

CallWindowGoneException::CallWindowGoneException(QString reason)
    : std::runtime_error((QStringLiteral("CallWindowGoneException(") + reason + QLatin1Char(')')).toStdString()),
      reason_(std::move(reason)) {}

CallWindowFormatError::CallWindowFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}

// The text is the label alone; the limit is kept beside it as a value and does not appear in
// what().
CallWindowTimeout::CallWindowTimeout(const QString& label, std::chrono::milliseconds limit)
    : std::runtime_error(label.toStdString()), limit_(limit) {}

// Separates the codes for a side that is not there from ordinary refusals. The match is exact, so
// any other code, or one of these in another case, gives false.
bool isCallWindowGoneCode(const QString& code) {
  return code == QLatin1String("CHANNEL_UNREGISTERED") || code == QLatin1String("CHANNEL_NOT_FOUND") ||
         code == QLatin1String("NO_HANDLER");
}

CallWindowRefusal dropCallWindowRequest(const QString& reason) { return {QStringLiteral("dropped"), reason}; }

// A map is passed on and a hash is copied into a map, key by key. Anything else, null included,
// gives an empty map, which has no version and so is read as an unversioned message rather than a
// malformed one. Only the outer level is converted: a hash nested inside stays a hash, which
// isProtocolMap refuses.
QVariantMap callWindowArguments(const QVariant& arguments) {
  if (arguments.typeId() == QMetaType::QVariantMap) return arguments.toMap();
  if (arguments.typeId() == QMetaType::QVariantHash) {
    QVariantMap map;
    const QVariantHash hash = arguments.toHash();
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) map.insert(it.key(), it.value());
    return map;
  }
  return {};
}

// A missing "v" yields an invalid variant, which is no integer, so it fails like a wrong version.
// The type check comes first because toLongLong() would also convert a string "1" or a bool true.
bool hasProtocolVersion(const QVariantMap& message) {
  const QVariant v = message.value(QStringLiteral("v"));
  return isProtocolInteger(v) && v.toLongLong() == 1;
}

// Writes the snapshot that decodeCall reads, so keys and value types must stay matched between the
// two. An unset id, chat id or connection time is written as an explicit null under its key, which
// the decoder treats like an absent one.
QVariantMap encodeCall(const Call& call) {
  QVariantMap map;
  map.insert(QStringLiteral("id"), call.id ? QVariant(*call.id) : QVariant());
  map.insert(QStringLiteral("peer"),
             QVariantMap{{QStringLiteral("id"), call.peer.id},
                         {QStringLiteral("name"), call.peer.name},
                         {QStringLiteral("chatId"), call.peer.chatId ? QVariant(*call.peer.chatId) : QVariant()}});
  map.insert(QStringLiteral("media"), nameOf(call.media));
  map.insert(QStringLiteral("direction"), nameOf(call.direction));
  map.insert(QStringLiteral("phase"), protocolPhaseName(call.phase));
  // The step and the reason exist only in their own phases and have no key otherwise. The decoder
  // demands them in exactly these phases.
  if (const auto* preparing = call.phase.as<CallPreparing>()) map.insert(QStringLiteral("step"), nameOf(preparing->step));
  if (const auto* ended = call.phase.as<CallEnded>()) map.insert(QStringLiteral("reason"), nameOf(ended->reason));
  const CallFlags& flags = call.flags;
  map.insert(QStringLiteral("flags"), QVariantMap{{QStringLiteral("muted"), flags.muted},
                                                  {QStringLiteral("route"), nameOf(flags.route)},
                                                  {QStringLiteral("routes"), protocolRouteNames(flags.routes)},
                                                  {QStringLiteral("localCamera"), flags.localCamera},
                                                  {QStringLiteral("remoteCamera"), flags.remoteCamera},
                                                  {QStringLiteral("facing"), nameOf(flags.facing)},
                                                  {QStringLiteral("controlsVisible"), flags.controlsVisible},
                                                  {QStringLiteral("microphoneAvailable"), flags.microphoneAvailable},
                                                  {QStringLiteral("cameraAvailable"), flags.cameraAvailable}});
  if (call.connectedAt) {
    // The moment is sent in microseconds although QDateTime holds milliseconds: 1,500 ms after the
    // epoch is written as 1,500,000. decodeCall divides by 1000 again, so the instant survives the
    // trip unchanged.
    map.insert(QStringLiteral("connectedAt"), qint64(call.connectedAt->toMSecsSinceEpoch() * 1000));
    // Tells only UTC from everything else. A time held with a fixed offset or a named zone comes
    // back as local time, at the same instant.
    map.insert(QStringLiteral("connectedAtUtc"), call.connectedAt->timeSpec() == Qt::UTC);
  } else {
    map.insert(QStringLiteral("connectedAt"), QVariant());
    map.insert(QStringLiteral("connectedAtUtc"), QVariant());
  }
  map.insert(QStringLiteral("elapsedMs"),
             qint64(std::chrono::duration_cast<std::chrono::milliseconds>(call.elapsed).count()));
  return map;
}

// Builds the call in a local variable, so a failure at any field yields no half-filled result.
// Misfits are thrown as CallSnapshotFieldError by the helpers and translated at the end, which
// leaves CallWindowFormatError as the one error callers need to handle for a bad snapshot.
Call decodeCall(const QVariantMap& map) {
  try {
    Call call;
    const QVariantMap peer = snapshotMap(snapshotField(map, "peer"));
    const QVariantMap flagsMap = snapshotMap(snapshotField(map, "flags"));
    call.peer.id = snapshotString(snapshotField(peer, "id"));
    call.peer.name = snapshotString(snapshotField(peer, "name"));
    call.peer.chatId = snapshotOptionalString(peer, "chatId");
    call.id = snapshotOptionalString(map, "id");
    call.media = snapshotEnum<CallMedia>(snapshotField(map, "media"), 2);
    call.direction = snapshotEnum<CallDirection>(snapshotField(map, "direction"), 2);
    CallFlags flags;
    flags.route = snapshotEnum<AudioRoute>(snapshotField(flagsMap, "route"), 4);
    flags.facing = snapshotEnum<CameraFacing>(snapshotField(flagsMap, "facing"), 2);
    const auto routes = protocolRoutesOf(snapshotField(flagsMap, "routes"));
    // protocolRoutesOf does not say what was wrong, so an unknown route name is reported as
    // "WrongType" too, unlike the single `route` field, which gives "UnknownName".
    if (!routes) throw CallSnapshotFieldError{"WrongType"};
    flags.routes = *routes;
    flags.muted = snapshotBool(snapshotField(flagsMap, "muted"));
    flags.localCamera = snapshotBool(snapshotField(flagsMap, "localCamera"));
    flags.remoteCamera = snapshotBool(snapshotField(flagsMap, "remoteCamera"));
    flags.controlsVisible = snapshotBool(snapshotField(flagsMap, "controlsVisible"));
    flags.microphoneAvailable = snapshotBoolOrTrue(flagsMap, "microphoneAvailable");
    flags.cameraAvailable = snapshotBoolOrTrue(flagsMap, "cameraAvailable");
    call.flags = flags;

    const QString phase = snapshotString(snapshotField(map, "phase"));
    // Only "preparing" and "ended" carry a further field, and it is required there: "ended"
    // without a reason fails as "MissingKey". In the other phases a step or reason in the map is
    // ignored.
    if (phase == QLatin1String("preparing")) {
      call.phase = CallPreparing{snapshotEnum<CallPreparation>(snapshotField(map, "step"), 4)};
    } else if (phase == QLatin1String("ended")) {
      call.phase = CallEnded{snapshotEnum<CallEndReason>(snapshotField(map, "reason"), 11)};
    } else if (phase == QLatin1String("outgoingRinging")) {
      call.phase = CallOutgoingRinging{};
    } else if (phase == QLatin1String("incomingRinging")) {
      call.phase = CallIncomingRinging{};
    } else if (phase == QLatin1String("connecting")) {
      call.phase = CallConnecting{};
    } else if (phase == QLatin1String("connected")) {
      call.phase = CallConnected{};
    } else if (phase == QLatin1String("reconnecting")) {
      call.phase = CallReconnecting{};
    } else {
      // Already the public error type, so the handler below, which catches field errors only, lets
      // it pass with the phase name in its text.
      throw CallWindowFormatError(QStringLiteral("unknown phase ") + phase);
    }

    const QVariant connectedAt = map.value(QStringLiteral("connectedAt"));
    // Without a connection time the UTC flag is not even looked at. With one, a missing or null
    // flag is allowed and reads as false, which means local time.
    if (!isProtocolNull(connectedAt)) {
      if (!isProtocolInteger(connectedAt)) throw CallSnapshotFieldError{"WrongType"};
      const QVariant utc = map.value(QStringLiteral("connectedAtUtc"));
      if (!isProtocolNull(utc) && !isProtocolBool(utc)) throw CallSnapshotFieldError{"WrongType"};
      const qint64 micros = connectedAt.toLongLong();
      // The range of moments both sides can hold: 100,000,000 days either side of the epoch.
      constexpr qint64 kProtocolMaxMillis = 8'640'000'000'000'000;
      // The limit is compared in milliseconds after the division, which cuts toward zero:
      // 8,640,000,000,000,000,999 microseconds still passes and one microsecond more does not. The
      // largest accepted moment times 1000 is about 8.64e18, below the qint64 maximum of about
      // 9.22e18, so encodeCall can write it again without overflow.
      if (micros / 1000 > kProtocolMaxMillis || micros / 1000 < -kProtocolMaxMillis) {
        throw CallSnapshotFieldError{"OutOfRange"};
      }
      const QDateTime moment = QDateTime::fromMSecsSinceEpoch(micros / 1000, utc.toBool() ? Qt::UTC : Qt::LocalTime);
      if (!moment.isValid()) throw CallSnapshotFieldError{"OutOfRange"};
      call.connectedAt = moment;
    }
    // Required, unlike the connection time: a null here fails the integer check.
    const QVariant elapsed = snapshotField(map, "elapsedMs");
    if (!isProtocolInteger(elapsed)) throw CallSnapshotFieldError{"WrongType"};
    // Whole seconds are kept and the rest is cut toward zero, so 65,999 ms becomes 65 s.
    call.elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::milliseconds(elapsed.toLongLong()));
    return call;
  } catch (const CallSnapshotFieldError& error) {
    throw CallWindowFormatError(QStringLiteral("not a call snapshot: ") + QLatin1String(error.kind));
  }
}

// The visit needs a handler for each alternative, so a new kind of event does not compile until it
// is written here. Nothing forces the same in decodeMediaEvent, where an unhandled kind just reads
// as no event.
QVariantMap encodeMediaEvent(const MediaEvent& event) {
  const auto kind = [](const char* name) { return QVariantMap{{QStringLiteral("kind"), QLatin1String(name)}}; };
  return std::visit(Overloaded{[&](const MediaConnected&) { return kind("connected"); },
                               [&](const MediaReconnecting&) { return kind("reconnecting"); },
                               [&](const MediaReconnected&) { return kind("reconnected"); },
                               [&](const MediaDisconnected&) { return kind("disconnected"); },
                               [&](const MediaFailed&) { return kind("failed"); },
                               [&](const MicrophoneFailed&) { return kind("microphoneFailed"); },
                               [&](const CameraFailed&) { return kind("cameraFailed"); },
                               [&](const RemoteCameraChanged& camera) {
                                 QVariantMap map = kind("remoteCamera");
                                 map.insert(QStringLiteral("on"), camera.on);
                                 return map;
                               },
                               [&](const MediaQualityChanged& quality) {
                                 QVariantMap map = kind("quality");
                                 map.insert(QStringLiteral("quality"), nameOf(quality.quality));
                                 return map;
                               },
                               [&](const AudioRoutesChanged& routes) {
                                 QVariantMap map = kind("routes");
                                 map.insert(QStringLiteral("routes"), protocolRouteNames(routes.routes));
                                 return map;
                               }},
                    event.value());
}

// Reports a misfit by an empty optional and not by an exception, because its callers only need to
// know that there is no event. Keys it does not know are ignored, which lets the version sit in
// the same map as the event's own fields.
std::optional<MediaEvent> decodeMediaEvent(const QVariantMap& map) {
  const QVariant kindValue = map.value(QStringLiteral("kind"));
  if (!isProtocolString(kindValue)) return std::nullopt;
  const QString kind = kindValue.toString();
  if (kind == QLatin1String("connected")) return MediaConnected{};
  if (kind == QLatin1String("reconnecting")) return MediaReconnecting{};
  if (kind == QLatin1String("reconnected")) return MediaReconnected{};
  if (kind == QLatin1String("disconnected")) return MediaDisconnected{};
  if (kind == QLatin1String("failed")) return MediaFailed{};
  if (kind == QLatin1String("microphoneFailed")) return MicrophoneFailed{};
  if (kind == QLatin1String("cameraFailed")) return CameraFailed{};
  if (kind == QLatin1String("remoteCamera")) {
    const QVariant on = map.value(QStringLiteral("on"));
    // The type is checked before toBool(), since a missing value would otherwise convert to false
    // and read as a camera switched off.
    if (!isProtocolBool(on)) return std::nullopt;
    return RemoteCameraChanged{on.toBool()};
  }
  if (kind == QLatin1String("quality")) {
    const QVariant quality = map.value(QStringLiteral("quality"));
    if (!isProtocolString(quality)) return std::nullopt;
    const auto found = protocolEnumByName<MediaQuality>(quality.toString(), 4);
    if (!found) return std::nullopt;
    return MediaQualityChanged{*found};
  }
  if (kind == QLatin1String("routes")) {
    const auto routes = protocolRoutesOf(map.value(QStringLiteral("routes")));
    if (!routes) return std::nullopt;
    return AudioRoutesChanged{*routes};
  }
  return std::nullopt;
}

// Never refuses: a missing value, a wrong type or an unknown name, "Dark" with a capital included,
// falls back to "system". A bad theme therefore does not cost the call snapshot it travels with.
QString readTheme(const QVariant& value) {
  if (isProtocolString(value)) {
    const QString theme = value.toString();
    if (theme == QLatin1String("system") || theme == QLatin1String("light") || theme == QLatin1String("dark")) {
      return theme;
    }
  }
  return QStringLiteral("system");
}

// Even a message without fields must carry the version, as the dispatching readers check it before
// they look at the method.
QVariantMap bareCallWindowMessage() { return protocolVersioned(); }

QVariantMap windowMessage(qint64 id) {
  QVariantMap map = protocolVersioned();
  map.insert(QStringLiteral("id"), id);
  return map;
}

QVariantMap showMessage(CallWindowSurface surface, const Call& call, const QString& theme) {
  QVariantMap map = protocolVersioned();
  map.insert(QStringLiteral("surface"), nameOf(surface));
  map.insert(QStringLiteral("call"), encodeCall(call));
  map.insert(QStringLiteral("theme"), theme);
  return map;
}

QVariantMap updateMessage(const Call& call, const QString& theme) {
  QVariantMap map = protocolVersioned();
  map.insert(QStringLiteral("call"), encodeCall(call));
  map.insert(QStringLiteral("theme"), theme);
  return map;
}

QVariantMap actionMessage(CallWindowAction action) {
  QVariantMap map = protocolVersioned();
  map.insert(QStringLiteral("name"), nameOf(action));
  return map;
}

QVariantMap switchMessage(bool enabled) {
  QVariantMap map = protocolVersioned();
  map.insert(QStringLiteral("enabled"), enabled);
  return map;
}

QVariantMap facingMessage(CameraFacing facing) {
  QVariantMap map = protocolVersioned();
  map.insert(QStringLiteral("facing"), nameOf(facing));
  return map;
}

QVariantMap connectMessage(const QString& url, const QString& token, bool microphone, bool camera) {
  QVariantMap map = protocolVersioned();
  map.insert(QStringLiteral("url"), url);
  map.insert(QStringLiteral("token"), token);
  map.insert(QStringLiteral("microphone"), microphone);
  map.insert(QStringLiteral("camera"), camera);
  return map;
}

// The event's fields lie directly beside the version, not in a nested map. They are copied in
// after it, so an event field named "v" would overwrite the version and make the message
// unreadable.
QVariantMap mediaEventMessage(const MediaEvent& event) {
  QVariantMap map = protocolVersioned();
  const QVariantMap fields = encodeMediaEvent(event);
  for (auto it = fields.cbegin(); it != fields.cend(); ++it) map.insert(it.key(), it.value());
  return map;
}

// Any integer is accepted, zero and negative ones included; the reader does not check that a
// window with this id exists.
std::optional<qint64> readWindowMessage(const QVariantMap& message) {
  if (!hasProtocolVersion(message)) return std::nullopt;
  const QVariant id = message.value(QStringLiteral("id"));
  if (!isProtocolInteger(id)) return std::nullopt;
  return id.toLongLong();
}

// The surface and the call are both required, while the theme cannot cause a refusal. A call that
// fails to decode gives the same empty result as a wrong surface.
std::optional<CallWindowShow> readShowMessage(const QVariantMap& message) {
  if (!hasProtocolVersion(message)) return std::nullopt;
  const QVariant surfaceValue = message.value(QStringLiteral("surface"));
  if (!isProtocolString(surfaceValue)) return std::nullopt;
  const auto surface = protocolEnumByName<CallWindowSurface>(surfaceValue.toString(), 3);
  if (!surface) return std::nullopt;
  auto call = protocolCallOf(message);
  if (!call) return std::nullopt;
  return CallWindowShow{*surface, std::move(*call), readTheme(message.value(QStringLiteral("theme")))};
}

std::optional<CallWindowUpdate> readUpdateMessage(const QVariantMap& message) {
  if (!hasProtocolVersion(message)) return std::nullopt;
  auto call = protocolCallOf(message);
  if (!call) return std::nullopt;
  const QVariant theme = message.value(QStringLiteral("theme"));
  // A missing or null theme stays empty, so the receiver can tell that none was sent. One that is
  // present but unknown becomes "system", as in a show message.
  return CallWindowUpdate{std::move(*call), isProtocolNull(theme) ? std::nullopt : std::optional(readTheme(theme))};
}

std::optional<CallWindowAction> readActionMessage(const QVariantMap& message) {
  if (!hasProtocolVersion(message)) return std::nullopt;
  const QVariant name = message.value(QStringLiteral("name"));
  if (!isProtocolString(name)) return std::nullopt;
  // The lookup gives an optional itself, so an unknown action name needs no check here and comes
  // out as the same empty result as a malformed message.
  return callWindowActionFromName(name.toString());
}

// The optional says whether the message was readable, the bool inside what it asks for. A readable
// "off" is an optional that holds false, so callers must test for presence and not for the value.
std::optional<bool> readSwitchMessage(const QVariantMap& message) {
  if (!hasProtocolVersion(message)) return std::nullopt;
  const QVariant enabled = message.value(QStringLiteral("enabled"));
  if (!isProtocolBool(enabled)) return std::nullopt;
  return enabled.toBool();
}

std::optional<CameraFacing> readFacingMessage(const QVariantMap& message) {
  if (!hasProtocolVersion(message)) return std::nullopt;
  const QVariant facing = message.value(QStringLiteral("facing"));
  if (!isProtocolString(facing)) return std::nullopt;
  return protocolEnumByName<CameraFacing>(facing.toString(), 2);
}

// All four fields are required with their exact types, and none has a default: a message without
// `camera` is refused, not read as camera off.
std::optional<CallWindowJoin> readConnectMessage(const QVariantMap& message) {
  if (!hasProtocolVersion(message)) return std::nullopt;
  const QVariant url = message.value(QStringLiteral("url"));
  const QVariant token = message.value(QStringLiteral("token"));
  const QVariant microphone = message.value(QStringLiteral("microphone"));
  const QVariant camera = message.value(QStringLiteral("camera"));
  if (!isProtocolString(url) || !isProtocolString(token) || !isProtocolBool(microphone) || !isProtocolBool(camera)) {
    return std::nullopt;
  }
  return CallWindowJoin{url.toString(), token.toString(), microphone.toBool(), camera.toBool()};
}

std::optional<MediaEvent> readMediaEventMessage(const QVariantMap& message) {
  if (!hasProtocolVersion(message)) return std::nullopt;
  return decodeMediaEvent(message);
}

// The version is checked before the method, so an unknown method without a version counts as
// unversioned. After that the method picks a reader, and the outcome is either a request or a
// refusal with its reason.
CallWindowRequestRead readCallWindowRequest(const QString& method, const QVariantMap& arguments) {
  if (!hasProtocolVersion(arguments)) return UnversionedCallWindowMessage{};
  // The request a reader gave, or the reason it refused the arguments.
  const auto readAs = [](const auto& read, const char* refusal, auto make) -> CallWindowRequestRead {
    // Tests whether the optional holds something, not what it holds, so a switch message asking
    // for false still becomes a request.
    if (!read) return MalformedCallWindowMessage{QLatin1String(refusal)};
    return CallWindowRequest(make(*read));
  };
  // For readers that already return the request's own type; the others need a `make` that wraps a
  // plain value.
  const auto same = [](const auto& value) { return value; };
  if (method == kCallWindowWindowMethod) {
    return readAs(readWindowMessage(arguments), "no id", [](qint64 id) { return CallWindowBind{id}; });
  }
  if (method == kCallWindowShowMethod) return readAs(readShowMessage(arguments), "not a show", same);
  if (method == kCallWindowUpdateMethod) return readAs(readUpdateMessage(arguments), "not an update", same);
  // This method and the other field-less ones use nothing from the arguments beyond the version,
  // so extra fields do not make them malformed.
  if (method == kCallWindowHideMethod) return CallWindowRequest(CallWindowHide{});
  if (method == kCallWindowReleaseMethod) return CallWindowRequest(CallWindowRelease{});
  if (method == kCallWindowPingMethod) return CallWindowRequest(CallWindowPing{});
  if (method == kCallWindowDebugStateMethod) return CallWindowRequest(CallWindowDebugState{});
  if (method == kCallWindowPreviewMethod) {
    return readAs(readFacingMessage(arguments), "no facing", [](CameraFacing f) { return CallWindowPreview{f}; });
  }
  if (method == kCallWindowConnectMethod) return readAs(readConnectMessage(arguments), "not a join", same);
  if (method == kCallWindowMicrophoneMethod) {
    // Microphone and camera share one message shape, a single `enabled` flag. The wrapper type is
    // what keeps them apart once the method name is gone.
    return readAs(readSwitchMessage(arguments), "no switch", [](bool on) { return CallWindowMicrophone{on}; });
  }
  if (method == kCallWindowCameraMethod) {
    return readAs(readSwitchMessage(arguments), "no switch", [](bool on) { return CallWindowCamera{on}; });
  }
  if (method == kCallWindowFacingMethod) {
    return readAs(readFacingMessage(arguments), "no facing", [](CameraFacing f) { return CallWindowFacing{f}; });
  }
  if (method == kCallWindowDisconnectMethod) return CallWindowRequest(CallWindowLeave{});
  // Notice methods such as "ready" end here as well, because each direction accepts only its own
  // names.
  return MalformedCallWindowMessage{QStringLiteral("unknown method")};
}

// The counterpart of readCallWindowRequest for messages from the call window. An action is stored
// in the notice as the plain enum value and a media event as itself, with no wrapper types.
CallWindowNoticeRead readCallWindowNotice(const QString& method, const QVariantMap& arguments) {
  if (!hasProtocolVersion(arguments)) return UnversionedCallWindowMessage{};
  if (method == kCallWindowReadyMethod) return CallWindowNotice(CallWindowReady{});
  if (method == kCallWindowActionMethod) {
    if (const auto action = readActionMessage(arguments)) return CallWindowNotice(*action);
    return MalformedCallWindowMessage{QStringLiteral("no action")};
  }
  if (method == kCallWindowMediaEventMethod) {
    if (auto event = readMediaEventMessage(arguments)) return CallWindowNotice(std::move(*event));
    return MalformedCallWindowMessage{QStringLiteral("no media event")};
  }
  return MalformedCallWindowMessage{QStringLiteral("unknown method")};
}

// The inverse of readCallWindowRequest: what is written here must come back as the same kind of
// request. Each alternative has its own handler, so a new request type does not compile until it
// has a method name and arguments.
CallWindowMessage writeCallWindowRequest(const CallWindowRequest& request) {
  const auto bare = [](QLatin1String method) { return CallWindowMessage{method, bareCallWindowMessage()}; };
  return std::visit(
      Overloaded{
          [](const CallWindowBind& bind) { return CallWindowMessage{kCallWindowWindowMethod, windowMessage(bind.id)}; },
          [](const CallWindowShow& show) {
            return CallWindowMessage{kCallWindowShowMethod, showMessage(show.surface, show.call, show.theme)};
          },
          [](const CallWindowUpdate& update) {
            QVariantMap arguments = updateMessage(update.call, update.theme.value_or(QString()));
            // updateMessage always writes a theme, so the placeholder for an unset one is taken
            // out again. The reader takes an absent key as no theme, but would turn a string other
            // than its three names into "system".
            if (!update.theme) arguments.remove(QStringLiteral("theme"));
            return CallWindowMessage{kCallWindowUpdateMethod, arguments};
          },
          [&](const CallWindowHide&) { return bare(kCallWindowHideMethod); },
          [&](const CallWindowRelease&) { return bare(kCallWindowReleaseMethod); },
          [&](const CallWindowPing&) { return bare(kCallWindowPingMethod); },
          [&](const CallWindowDebugState&) { return bare(kCallWindowDebugStateMethod); },
          [](const CallWindowPreview& preview) {
            // The arguments have the same form as those of a facing change further down; only the
            // method name tells the two apart.
            return CallWindowMessage{kCallWindowPreviewMethod, facingMessage(preview.facing)};
          },
          [](const CallWindowJoin& join) {
            // The parameters are two strings followed by two bools, so a swapped pair would still
            // compile; keep the order url, token, microphone, camera.
            return CallWindowMessage{kCallWindowConnectMethod,
                                     connectMessage(join.url, join.token, join.microphone, join.camera)};
          },
          [](const CallWindowMicrophone& microphone) {
            return CallWindowMessage{kCallWindowMicrophoneMethod, switchMessage(microphone.on)};
          },
          [](const CallWindowCamera& camera) {
            return CallWindowMessage{kCallWindowCameraMethod, switchMessage(camera.on)};
          },
          [](const CallWindowFacing& facing) {
            return CallWindowMessage{kCallWindowFacingMethod, facingMessage(facing.facing)};
          },
          [&](const CallWindowLeave&) { return bare(kCallWindowDisconnectMethod); }},
      request);
}

// The inverse of readCallWindowNotice, with the same three kinds. "ready" has no fields but still
// carries the version, without which the main window's reader would refuse it.
CallWindowMessage writeCallWindowNotice(const CallWindowNotice& notice) {
  return std::visit(Overloaded{[](const CallWindowReady&) {
                                 return CallWindowMessage{kCallWindowReadyMethod, bareCallWindowMessage()};
                               },
                               [](CallWindowAction action) {
                                 return CallWindowMessage{kCallWindowActionMethod, actionMessage(action)};
                               },
                               [](const MediaEvent& event) {
                                 return CallWindowMessage{kCallWindowMediaEventMethod, mediaEventMessage(event)};
                               }},
                    notice);
}

}  // namespace talvio
