// The messages between the main window and a separate call window: what the
// writers put on the channel and what the readers take or refuse.

#include "features/calls/call_windows/domain/call_window_protocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// Runs messages through the protocol's write and read functions in memory, with no real channel
// between them. The checks work at three levels: the map of a single call, the optional-returning
// readers for one kind of message, and the request and notice readers that also look at the method
// name and the version. Refusals are mostly provoked by taking a valid message and changing one
// entry, so the answer can be put down to that entry. The call built here is the shared starting
// point; only its phase varies, and the tests keep no state between them.
Call protocolCall(CallPhase phase) {
  Call call;
  call.peer = CallPeer{QStringLiteral("user-anna"), QStringLiteral("Anna Keller"), std::nullopt};
  call.media = CallMedia::video;
  call.direction = CallDirection::incoming;
  call.phase = std::move(phase);
  call.id = QStringLiteral("c1");
  call.flags.routes = {AudioRoute::wired, AudioRoute::speaker};
  call.flags.route = AudioRoute::wired;
  call.flags.muted = true;
  call.flags.facing = CameraFacing::back;
  // The opposite of what a missing camera flag decodes to, so a flag lost on the way shows up as a
  // changed value.
  call.flags.cameraAvailable = false;
  // The 250 milliseconds matter: a codec that kept whole seconds only would move the moment.
  call.connectedAt = QDateTime(QDate(2024, 3, 1), QTime(12, 30, 15, 250), Qt::UTC);
  call.elapsed = 75s;
  return call;
}

// Only preparing and ended carry an extra value, under "step" and "reason". Each phase goes out
// and back, and the whole call is compared.
TEST(CallWindowProtocolTest, ACallSurvivesTheTripWithOnlyItsPhasesOwnKeys) {
  // The list is written by hand, so a new phase is covered only once it is added here.
  const std::vector<CallPhase> phases{CallPreparing{CallPreparation::cameraDenied},
                                      CallOutgoingRinging{},
                                      CallIncomingRinging{},
                                      CallConnecting{},
                                      CallConnected{},
                                      CallReconnecting{},
                                      CallEnded{CallEndReason::inCallElsewhere}};
  for (const CallPhase& phase : phases) {
    // Names the phase in a failure, since the same expectations run for each pass of the loop.
    SCOPED_TRACE(phase.toString().toStdString());
    const Call call = protocolCall(phase);
    const QVariantMap map = encodeCall(call);
    // Comparing the two booleans checks both directions: the key must be there for its own phase
    // and absent for the others.
    EXPECT_EQ(map.contains(QStringLiteral("step")), phase.is<CallPreparing>());
    EXPECT_EQ(map.contains(QStringLiteral("reason")), phase.is<CallEnded>());
    // The 75 seconds set in protocolCall travel as a count of milliseconds, 75 * 1000.
    EXPECT_EQ(map.value(QStringLiteral("elapsedMs")).toLongLong(), 75000);
    EXPECT_EQ(decodeCall(map), call);
  }
}

// Covers two ways a value can be absent: the key is gone, or the key is there with an empty
// QVariant. Both have to decode without an error.
TEST(CallWindowProtocolTest, SnapshotFieldsThatAreMissingOrNullTakeTheirDefaults) {
  QVariantMap map = encodeCall(protocolCall(CallConnected{}));
  // toMap() gives a copy, so the edits below reach the snapshot only when flags is inserted again.
  QVariantMap flags = map.value(QStringLiteral("flags")).toMap();
  flags.remove(QStringLiteral("microphoneAvailable"));
  // An invalid QVariant stands for null here: the key exists but holds nothing.
  flags.insert(QStringLiteral("cameraAvailable"), QVariant());
  map.insert(QStringLiteral("flags"), flags);
  // Only the marker goes; the moment itself stays under "connectedAt".
  map.remove(QStringLiteral("connectedAtUtc"));
  map.insert(QStringLiteral("id"), QVariant());

  const Call call = decodeCall(map);
  EXPECT_TRUE(call.flags.microphoneAvailable);
  // The encoded call said false, so true can only come from the default.
  EXPECT_TRUE(call.flags.cameraAvailable);
  // The id was "c1" before it was nulled, so null clears it and is not read as an empty string.
  EXPECT_FALSE(call.id.has_value());
  // Without the UTC marker the moment is local time with the same clock reading since the epoch.
  ASSERT_TRUE(call.connectedAt.has_value());
  EXPECT_EQ(call.connectedAt->timeSpec(), Qt::LocalTime);
  // The instant stays the same, 1709296215250 ms since the epoch; the missing marker changes only
  // the time spec it is expressed in.
  EXPECT_EQ(call.connectedAt->toMSecsSinceEpoch(), protocolCall(CallConnected{}).connectedAt->toMSecsSinceEpoch());
}

// Each case spoils a valid snapshot and names the exact error text. The same snapshot is then put
// inside a show and an update, where the readers report the failure as an empty result instead of
// an exception.
TEST(CallWindowProtocolTest, SnapshotsThatDoNotReadAreFormatErrors) {
  // spoil edits the encoded map in place; message is the full text expected from what().
  struct Case {
    const char* name;
    std::function<void(QVariantMap&)> spoil;
    const char* message;
  };
  // Builds a spoiler for one entry of the nested flags map. The returned lambda runs after this
  // call has ended, so it holds key and value by copy; references to the parameters would dangle.
  const auto inFlags = [](const char* key, QVariant value) {
    return [key, value](QVariantMap& map) {
      QVariantMap flags = map.value(QStringLiteral("flags")).toMap();
      flags.insert(QLatin1String(key), value);
      map.insert(QStringLiteral("flags"), flags);
    };
  };
  // All cases start from a connected call, which has neither "step" nor "reason". Changing just
  // the phase to preparing therefore gives MissingKey. An unknown phase has its own message that
  // quotes the name, while an unknown route inside the set counts as WrongType, not UnknownName.
  const std::vector<Case> cases{
      {"unknown phase", [](QVariantMap& m) { m.insert(QStringLiteral("phase"), QStringLiteral("ringing")); },
       "unknown phase ringing"},
      {"preparing without step", [](QVariantMap& m) { m.insert(QStringLiteral("phase"), QStringLiteral("preparing")); },
       "not a call snapshot: MissingKey"},
      {"ended with a bad reason",
       [](QVariantMap& m) {
         // The phase changes too, because "reason" belongs to an ended call.
         m.insert(QStringLiteral("phase"), QStringLiteral("ended"));
         m.insert(QStringLiteral("reason"), QStringLiteral("bored"));
       },
       "not a call snapshot: UnknownName"},
      {"no peer", [](QVariantMap& m) { m.remove(QStringLiteral("peer")); }, "not a call snapshot: MissingKey"},
      {"media as a number", [](QVariantMap& m) { m.insert(QStringLiteral("media"), 1); },
       "not a call snapshot: WrongType"},
      {"muted as a string", inFlags("muted", QStringLiteral("true")), "not a call snapshot: WrongType"},
      {"an unknown route in the set", inFlags("routes", QStringList{QStringLiteral("speaker"), QStringLiteral("car")}),
       "not a call snapshot: WrongType"},
      {"elapsed as a string", [](QVariantMap& m) { m.insert(QStringLiteral("elapsedMs"), QStringLiteral("1")); },
       "not a call snapshot: WrongType"},
      {"a moment out of range",
       [](QVariantMap& m) { m.insert(QStringLiteral("connectedAt"), std::numeric_limits<qint64>::max()); },
       "not a call snapshot: OutOfRange"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Encoded afresh on each pass, so one case's damage does not carry over into the next.
    QVariantMap map = encodeCall(protocolCall(CallConnected{}));
    c.spoil(map);
    try {
      decodeCall(map);
      // Reached only when decodeCall did not throw. The failure is recorded without ending the
      // test, so the remaining cases still run.
      ADD_FAILURE() << "decoded";
    } catch (const CallWindowFormatError& error) {
      // Compares the characters; EXPECT_EQ on two C strings would compare the pointers.
      EXPECT_STREQ(error.what(), c.message);
    }
    // A show or update that carries it is refused as a whole.
    QVariantMap show = showMessage(CallWindowSurface::card, protocolCall(CallConnected{}), QStringLiteral("dark"));
    // Replaces the good call written by showMessage. Surface and theme stay valid, which leaves
    // the call as the cause of the refusal.
    show.insert(QStringLiteral("call"), map);
    EXPECT_FALSE(readShowMessage(show));
    QVariantMap update = updateMessage(protocolCall(CallConnected{}), QStringLiteral("dark"));
    update.insert(QStringLiteral("call"), map);
    EXPECT_FALSE(readUpdateMessage(update));
  }
}

// Pairs well-formed messages with variants that differ in one entry. The readers do not convert:
// an id of "7", a version of "1" and a switch of 1 are refused, although QVariant could turn each
// into the wanted type.
TEST(CallWindowProtocolTest, ReadersTakeTheirOwnMessagesAndRefuseTheRest) {
  const Call call = protocolCall(CallConnected{});
  // Takes the map by value and returns the edited copy, so joinMessage below can serve several
  // cases unchanged.
  const auto without = [](QVariantMap map, const char* key) {
    map.remove(QLatin1String(key));
    return map;
  };
  const auto with = [](QVariantMap map, const char* key, QVariant value) {
    map.insert(QLatin1String(key), value);
    return map;
  };
  // The readers return different optional types; reads reduces each to a bool so that they fit in
  // one table.
  struct Case {
    const char* name;
    QVariantMap message;
    std::function<bool(const QVariantMap&)> reads;
    bool taken;
  };
  const auto window = [](const QVariantMap& m) { return readWindowMessage(m).has_value(); };
  const auto show = [](const QVariantMap& m) { return readShowMessage(m).has_value(); };
  const auto update = [](const QVariantMap& m) { return readUpdateMessage(m).has_value(); };
  const auto action = [](const QVariantMap& m) { return readActionMessage(m).has_value(); };
  const auto toggle = [](const QVariantMap& m) { return readSwitchMessage(m).has_value(); };
  const auto facing = [](const QVariantMap& m) { return readFacingMessage(m).has_value(); };
  const auto join = [](const QVariantMap& m) { return readConnectMessage(m).has_value(); };
  const auto event = [](const QVariantMap& m) { return readMediaEventMessage(m).has_value(); };
  const QVariantMap joinMessage = connectMessage(QStringLiteral("wss://m"), QStringLiteral("t"), true, false);
  // A refused case needs a message that is otherwise acceptable to its reader. Plain literals such
  // as "popup" become QString values inside the QVariant, so that case fails on the name and not
  // on its type.
  const std::vector<Case> cases{
      {"window", windowMessage(7), window, true},
      {"window without v", without(windowMessage(7), "v"), window, false},
      {"window with v as a string", with(windowMessage(7), "v", QStringLiteral("1")), window, false},
      {"window with v 2", with(windowMessage(7), "v", 2), window, false},
      {"window with a string id", with(windowMessage(7), "id", QStringLiteral("7")), window, false},
      {"show", showMessage(CallWindowSurface::window, call, QStringLiteral("dark")), show, true},
      {"show of an unknown surface", with(showMessage(CallWindowSurface::card, call, "dark"), "surface", "popup"), show,
       false},
      {"show with the call as a string", with(showMessage(CallWindowSurface::card, call, "dark"), "call", "c1"), show,
       false},
      {"update", updateMessage(call, QStringLiteral("light")), update, true},
      {"update without a call", without(updateMessage(call, QStringLiteral("light")), "call"), update, false},
      {"action", actionMessage(CallWindowAction::acceptVoiceOnly), action, true},
      {"unknown action", with(actionMessage(CallWindowAction::accept), "name", "shout"), action, false},
      {"switch", switchMessage(false), toggle, true},
      {"switch as a number", with(switchMessage(true), "enabled", 1), toggle, false},
      {"facing", facingMessage(CameraFacing::back), facing, true},
      {"unknown facing", with(facingMessage(CameraFacing::back), "facing", "side"), facing, false},
      {"join", joinMessage, join, true},
      {"join without a token", without(joinMessage, "token"), join, false},
      {"join with the camera as a string", with(joinMessage, "camera", "yes"), join, false},
      {"media event", mediaEventMessage(MediaQualityChanged{MediaQuality::poor}), event, true},
      {"unknown media event", with(bareCallWindowMessage(), "kind", "sneeze"), event, false},
      {"quality without a name", without(mediaEventMessage(MediaQualityChanged{}), "quality"), event, false},
      {"routes with an unknown route",
       with(mediaEventMessage(AudioRoutesChanged{}), "routes", QStringList{"speaker", "car"}), event, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reads(c.message), c.taken);
  }
}

// A theme never causes a refusal. A show always ends up with one, falling back to "system", while
// an update tells a missing theme apart from an unusable one.
TEST(CallWindowProtocolTest, ThemesAndMediaEventsReadAsTheySay) {
  const Call call = protocolCall(CallConnected{});
  QVariantMap show = showMessage(CallWindowSurface::card, call, QStringLiteral("dark"));
  EXPECT_EQ(readShowMessage(show)->theme, QStringLiteral("dark"));
  // A name the reader does not know gives the same result as no theme at all.
  show.insert(QStringLiteral("theme"), QStringLiteral("sepia"));
  EXPECT_EQ(readShowMessage(show)->theme, QStringLiteral("system"));
  show.remove(QStringLiteral("theme"));
  EXPECT_EQ(readShowMessage(show)->theme, QStringLiteral("system"));

  QVariantMap update = updateMessage(call, QStringLiteral("light"));
  EXPECT_EQ(readUpdateMessage(update)->theme, std::optional<QString>(QStringLiteral("light")));
  update.remove(QStringLiteral("theme"));
  // No theme in an update reads as nullopt, which lets the receiver keep the one it has.
  EXPECT_EQ(readUpdateMessage(update)->theme, std::nullopt);
  // Present but of the wrong type: this gives "system", not nullopt.
  update.insert(QStringLiteral("theme"), 3);
  EXPECT_EQ(readUpdateMessage(update)->theme, std::optional<QString>(QStringLiteral("system")));

  const std::vector<MediaEvent> events{MediaConnected{},      MediaReconnecting{},       MediaReconnected{},
                                       MediaDisconnected{},   MediaFailed{},             MicrophoneFailed{},
                                       CameraFailed{},
                                       RemoteCameraChanged{true}, MediaQualityChanged{MediaQuality::lost},
                                       AudioRoutesChanged{{AudioRoute::speaker, AudioRoute::wired}}};
  // An optional equals a plain value only when it holds that value, so a refused event fails here
  // as well.
  for (const MediaEvent& event : events) EXPECT_EQ(readMediaEventMessage(mediaEventMessage(event)), event);
  QVariantMap routes = bareCallWindowMessage();
  routes.insert(QStringLiteral("kind"), QStringLiteral("routes"));
  // A list of QVariants holding strings, as opposed to the QStringList in the refusal table, must
  // be read as routes too.
  routes.insert(QStringLiteral("routes"), QVariantList{QStringLiteral("speaker"), QStringLiteral("wired")});
  EXPECT_EQ(readMediaEventMessage(routes), MediaEvent(AudioRoutesChanged{{AudioRoute::speaker, AudioRoute::wired}}));
}

// Each message is written once and offered to both readers. Its own reader must return an equal
// value and the other must call the method unknown, which keeps the method names of the two
// directions apart.
TEST(CallWindowProtocolTest, EveryRequestAndNoticeIsReadBackAsItselfAndNothingElse) {
  const Call call = protocolCall(CallConnected{});
  // Update appears twice, with and without a theme, because both forms have to survive under one
  // method name.
  const std::vector<CallWindowRequest> requests{
      CallWindowBind{7},
      CallWindowShow{CallWindowSurface::card, call, QStringLiteral("dark")},
      CallWindowUpdate{call, QStringLiteral("light")},
      CallWindowUpdate{call, std::nullopt},
      CallWindowHide{},
      CallWindowRelease{},
      CallWindowPing{},
      CallWindowDebugState{},
      CallWindowPreview{CameraFacing::back},
      CallWindowJoin{QStringLiteral("wss://m"), QStringLiteral("t"), true, false},
      CallWindowMicrophone{true},
      CallWindowCamera{false},
      CallWindowFacing{CameraFacing::back},
      CallWindowLeave{},
  };
  // Collects the distinct method names for the count after the loop.
  std::set<QString> methods;
  for (const CallWindowRequest& request : requests) {
    const CallWindowMessage message = writeCallWindowRequest(request);
    SCOPED_TRACE(message.method.toStdString());
    methods.insert(message.method);
    EXPECT_EQ(readCallWindowRequest(message.method, message.arguments), CallWindowRequestRead(request));
    // Not one of them is a notice.
    EXPECT_EQ(readCallWindowNotice(message.method, message.arguments),
              CallWindowNoticeRead(MalformedCallWindowMessage{QStringLiteral("unknown method")}));
  }
  // The 14 requests give 13 names, as the two updates share one. If two other kinds shared a name,
  // the set would be smaller and this would fail.
  EXPECT_EQ(methods.size(), requests.size() - 1);

  const std::vector<CallWindowNotice> notices{CallWindowReady{}, CallWindowAction::acceptVoiceOnly,
                                              MediaEvent(AudioRoutesChanged{{AudioRoute::speaker}})};
  for (const CallWindowNotice& notice : notices) {
    const CallWindowMessage message = writeCallWindowNotice(notice);
    SCOPED_TRACE(message.method.toStdString());
    EXPECT_EQ(readCallWindowNotice(message.method, message.arguments), CallWindowNoticeRead(notice));
    EXPECT_EQ(readCallWindowRequest(message.method, message.arguments),
              CallWindowRequestRead(MalformedCallWindowMessage{QStringLiteral("unknown method")}));
  }

  // The version comes first, whatever the method; then each reader's refusal.
  QVariantMap unversioned = bareCallWindowMessage();
  // The right digit as a string is still no version. "shout" is also no known method, yet the
  // answer is about the version, which shows the order of the checks.
  unversioned.insert(QStringLiteral("v"), QStringLiteral("1"));
  EXPECT_EQ(readCallWindowRequest(QStringLiteral("shout"), unversioned),
            CallWindowRequestRead(UnversionedCallWindowMessage{}));
  // A known method does not help either when the version is wrong.
  EXPECT_EQ(readCallWindowNotice(QStringLiteral("ready"), unversioned),
            CallWindowNoticeRead(UnversionedCallWindowMessage{}));
  // Version and method are fine here; only the "enabled" entry is lacking, so the refusal names
  // the switch.
  EXPECT_EQ(readCallWindowRequest(QStringLiteral("media.setCamera"), bareCallWindowMessage()),
            CallWindowRequestRead(MalformedCallWindowMessage{QStringLiteral("no switch")}));
  QVariantMap shout = actionMessage(CallWindowAction::accept);
  shout.insert(QStringLiteral("name"), QStringLiteral("shout"));
  // Only the kind of refusal is checked, not its text.
  EXPECT_TRUE(std::holds_alternative<MalformedCallWindowMessage>(readCallWindowNotice(QStringLiteral("action"), shout)));
}

}  // namespace
}  // namespace talvio
