// The application of a separate call window: its answers and refusals to the
// main window, its state and media, and its content as real widgets offscreen.
// The main window's end of the channel is a plain recorder here.

#include "features/calls/call_windows/application/call_window_engine.h"
#include "features/calls/call_windows/data/window_call_channel.h"
#include "features/calls/call_windows/presentation/call_window_app.h"
#include "features/calls/presentation/desktop/desktop_call_window.h"
#include "features/calls/presentation/desktop/desktop_incoming_card.h"
#include "support/eventually.h"
#include "support/task_result.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// A media engine that records what it is asked and fails joins when told to.
class RecordingMediaEngine final : public MediaEngine {
 public:
  // Carries whatever raise() adds, so a test decides when the media reports something.
  Stream<MediaEvent> events() const override { return events_.stream(); }
  AudioRoutes audioRoutes() const override { return {AudioRoute::speaker}; }
  QCoro::Task<> connect(QString, QString, bool microphone, bool camera) override {
    // Recorded before the failure check, so a join that fails still leaves its entry. The booleans
    // print as 1 and 0: microphone on and camera off gives "connect 1 0".
    asked.push_back(QStringLiteral("connect %1 %2").arg(microphone).arg(camera));
    // Thrown inside a coroutine, so the error reaches the caller when it awaits the task.
    if (failJoin) throw MediaJoinError("no room");
    co_return;
  }
  QCoro::Task<> disconnect() override {
    asked.push_back(QStringLiteral("disconnect"));
    co_return;
  }
  QCoro::Task<> startPreview(CameraFacing facing) override {
    asked.push_back(QStringLiteral("preview ") + nameOf(facing));
    co_return;
  }
  QCoro::Task<> setMicrophoneEnabled(bool on) override {
    asked.push_back(QStringLiteral("microphone %1").arg(on));
    co_return;
  }
  QCoro::Task<> setCameraEnabled(bool on) override {
    asked.push_back(QStringLiteral("camera %1").arg(on));
    co_return;
  }
  QCoro::Task<> setCameraFacing(CameraFacing facing) override {
    asked.push_back(QStringLiteral("facing ") + nameOf(facing));
    co_return;
  }
  // Route changes leave no entry in asked.
  QCoro::Task<> setAudioRoute(AudioRoute) override { co_return; }
  std::optional<CallVideoView> localView(bool) const override { return std::nullopt; }
  std::optional<CallVideoView> remoteView() const override { return std::nullopt; }
  void dispose() override {}
  // Plays the part of the media reporting an event by itself.
  void raise(const MediaEvent& event) { events_.add(event); }

  std::vector<QString> asked;
  // Read at each connect, so a test can let one join succeed and the next one fail.
  bool failJoin = false;

 private:
  StreamController<MediaEvent> events_;
};

// Stands in for the window's hold on itself. It opens and closes nothing: it counts calls and
// keeps the close callback, so a test can act as the system closing the window.
class RecordingSelf final : public CallWindowSelf {
 public:
  void bind(qint64 id, std::function<void()> onClose) override {
    boundTo = id;
    closeRequest = std::move(onClose);
  }
  void release() override { ++released; }
  void startDragging() override {}
  void toggleMaximise() override { ++maximised; }
  void minimise() override { ++minimised; }

  // Empty until bind is called, which tells "never bound" from any id.
  std::optional<qint64> boundTo;
  std::function<void()> closeRequest;
  int released = 0;
  int maximised = 0;
  int minimised = 0;
};

// Voice is the default media. The connection moment is left unset whatever the phase, so these
// calls are for following state, not for checking times.
Call appCall(CallPhase phase, CallMedia media = CallMedia::voice) {
  Call call;
  call.peer = CallPeer{QStringLiteral("user-anna"), QStringLiteral("Anna Keller"), QStringLiteral("chat-anna")};
  call.media = media;
  call.direction = CallDirection::incoming;
  call.phase = std::move(phase);
  call.id = QStringLiteral("c1");
  call.flags.routes = {AudioRoute::speaker};
  return call;
}

// The main window's end: hears what the call window sends and asks it things.
class CallWindowAppTest : public ::testing::Test {
 protected:
  // The handler has to be in place before the engine starts, because starting sends "ready". Each
  // test therefore begins with one entry in heard, and the counts below include it.
  CallWindowAppTest() {
    main.setHandler([this](QString method, QVariantMap arguments) -> QCoro::Task<CallWindowReply> {
      heard.emplace_back(method, arguments);
      co_return QVariant();
    });
    // The factory counts its calls and hands out the same recorder each time, so tests can see
    // both when the media is first needed and how often it is made.
    engine = std::make_shared<CallWindowEngine>(std::make_shared<WindowCallChannel>(CallWindowSide::callWindow),
                                                [this] {
                                                  ++mediaMade;
                                                  return media;
                                                },
                                                self);
    // Run to its end here, so "ready" has already been heard when a test body begins.
    resultOf(engine->start());
  }
  ~CallWindowAppTest() override {
    engine->dispose();
    // Closed in the destructor body, while heard still exists. Members are destroyed in reverse
    // order, so heard, which the handler appends to, would go before main.
    main.close();
  }

  // The reply, or "code: message" of the refusal.
  QString ask(const QString& method, const QVariantMap& arguments) {
    try {
      // A null reply turns into an empty string, which is why successful commands are expected to
      // answer "".
      return resultOf(main.invoke(method, arguments)).toString();
    } catch (const CallWindowChannelError& error) {
      // Code "dropped" with message "no id" becomes "dropped: no id".
      return error.code() + QStringLiteral(": ") + error.message();
    }
  }
  std::vector<QString> heardMethods() const {
    std::vector<QString> methods;
    for (const auto& [method, arguments] : heard) methods.push_back(method);
    return methods;
  }

  WindowCallChannel main{CallWindowSide::main};
  std::vector<std::pair<QString, QVariantMap>> heard;
  std::shared_ptr<RecordingMediaEngine> media = std::make_shared<RecordingMediaEngine>();
  int mediaMade = 0;
  std::shared_ptr<RecordingSelf> self = std::make_shared<RecordingSelf>();
  std::shared_ptr<CallWindowEngine> engine;
};

// Works on its own copy of the map, so a shared message such as bare can be reused across cases.
QVariantMap with(QVariantMap map, const char* key, const QVariant& value) {
  map.insert(QLatin1String(key), value);
  return map;
}
QVariantMap without(QVariantMap map, const char* key) {
  map.remove(QLatin1String(key));
  return map;
}

// Sends a fixed sequence to a single engine and compares each answer as text, then checks that the
// refusals left no trace in the media or the window.
TEST_F(CallWindowAppTest, RequestsAreAnsweredOrRefusedByName) {
  EXPECT_EQ(heardMethods(), std::vector<QString>{QStringLiteral("ready")});
  const QVariantMap bare = bareCallWindowMessage();
  QVariantMap badCall = showMessage(CallWindowSurface::window, appCall(CallConnected{}), QStringLiteral("dark"));
  // The outer message is a valid show; only the phase inside its call is unknown.
  badCall.insert(QStringLiteral("call"), with(encodeCall(appCall(CallConnected{})), "phase", "dancing"));
  struct Case {
    const char* method;
    QVariantMap arguments;
    const char* answer;
  };
  // The order matters. "release" comes late because show and media.connect are refused as released
  // from then on, while ping still answers "pong" and a wrong version is still reported as such.
  // Moving it up would change the answers that follow.
  const std::vector<Case> cases{
      {"ping", without(bare, "v"), "dropped: not version 1"},
      {"ping", with(bare, "v", QStringLiteral("1")), "dropped: not version 1"},
      {"show", with(showMessage(CallWindowSurface::card, appCall(CallConnected{}), "dark"), "v", 2),
       "dropped: not version 1"},
      {"ping", bare, "pong"},
      {"debug.state", bare, "dropped: debug builds only"},
      {"window", bare, "dropped: no id"},
      {"window", with(bare, "id", QStringLiteral("12")), "dropped: no id"},
      {"show", badCall, "dropped: not a show"},
      {"show", with(showMessage(CallWindowSurface::card, appCall(CallConnected{}), "dark"), "surface", "popup"),
       "dropped: not a show"},
      {"update", bare, "dropped: not an update"},
      {"media.startPreview", bare, "dropped: no facing"},
      {"media.setFacing", with(bare, "facing", "sideways"), "dropped: no facing"},
      {"media.connect", without(connectMessage("wss://m", "t", true, false), "token"), "dropped: not a join"},
      {"media.setMicrophone", with(bare, "enabled", 1), "dropped: no switch"},
      {"media.setCamera", bare, "dropped: no switch"},
      {"shout", bare, "dropped: unknown method"},
      // Switches before any media do nothing and answer null.
      {"media.setMicrophone", switchMessage(true), ""},
      {"media.disconnect", bare, ""},
      {"window", windowMessage(41), ""},
      {"release", bare, ""},
      {"show", showMessage(CallWindowSurface::card, appCall(CallIncomingRinging{}), "dark"), "dropped: released"},
      {"media.connect", connectMessage("wss://m", "t", true, false), "dropped: released"},
      {"ping", bare, "pong"},
      {"ping", without(bare, "v"), "dropped: not version 1"},
      {"debug.state", bare, "dropped: debug builds only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " -> " + c.answer);
    EXPECT_EQ(ask(QLatin1String(c.method), c.arguments), QLatin1String(c.answer));
  }
  // Neither the refused requests nor the switch and disconnect sent before any join made a media
  // engine.
  EXPECT_EQ(mediaMade, 0);
  // The two earlier "window" requests had no usable id, so the binding comes from the third.
  EXPECT_EQ(self->boundTo, 41);
  EXPECT_EQ(self->released, 1);
  EXPECT_TRUE(engine->isReleased());
}

// One engine goes through the whole life of a call, and each step builds on the state left by the
// one before.
TEST_F(CallWindowAppTest, StateFollowsShowUpdateAndHide) {
  const Call ringing = appCall(CallIncomingRinging{});
  // An update before any show is dropped.
  EXPECT_EQ(ask(QStringLiteral("update"), updateMessage(ringing, QStringLiteral("dark"))), QString());
  // Still equal to a fresh state: the dropped update left neither its call nor its theme behind.
  EXPECT_EQ(engine->state(), CallWindowState{});

  EXPECT_EQ(ask(QStringLiteral("show"), without(showMessage(CallWindowSurface::card, ringing, "dark"), "theme")), "");
  // The first show names no theme and gets "system".
  EXPECT_EQ(engine->state(), (CallWindowState{CallWindowSurface::card, ringing, QStringLiteral("system")}));
  ask(QStringLiteral("show"), showMessage(CallWindowSurface::card, ringing, QStringLiteral("dark")));
  const Call connected = appCall(CallConnected{});
  ask(QStringLiteral("update"), without(updateMessage(connected, QStringLiteral("light")), "theme"));
  // An update changes the call but not the surface. Without a theme of its own it keeps "dark"
  // from the show before it.
  EXPECT_EQ(engine->state(), (CallWindowState{CallWindowSurface::card, connected, QStringLiteral("dark")}));
  ask(QStringLiteral("update"), updateMessage(connected, QStringLiteral("light")));
  EXPECT_EQ(engine->state().theme, QStringLiteral("light"));
  ask(QStringLiteral("hide"), bareCallWindowMessage());
  // Hiding clears the surface and the call, but the last theme stays.
  EXPECT_EQ(engine->state(), (CallWindowState{CallWindowSurface::none, std::nullopt, QStringLiteral("light")}));
}

// Walks the media through preview, join, leave and a failed join, and checks the state after each
// against what the recorder was asked.
TEST_F(CallWindowAppTest, MediaRunsHereAndItsEventsGoBack) {
  EXPECT_EQ(ask(QStringLiteral("media.startPreview"), facingMessage(CameraFacing::back)), QString());
  EXPECT_EQ(engine->mediaState(), CallWindowMediaState::previewing);
  EXPECT_EQ(ask(QStringLiteral("media.connect"), connectMessage("wss://m", "t", true, false)), QString());
  EXPECT_EQ(engine->mediaState(), CallWindowMediaState::joined);
  ask(QStringLiteral("media.startPreview"), facingMessage(CameraFacing::front));
  // The preview request does reach the media, as the recorded list below shows, but it does not
  // take the state back from joined to previewing.
  EXPECT_EQ(engine->mediaState(), CallWindowMediaState::joined);
  ask(QStringLiteral("media.setCamera"), switchMessage(true));
  ask(QStringLiteral("media.setFacing"), facingMessage(CameraFacing::front));
  media->raise(RemoteCameraChanged{true});
  // Waits because the event crosses the channel asynchronously. The two entries are "ready" and
  // this event.
  ASSERT_EVENTUALLY(heard.size() == 2u);
  EXPECT_EQ(heard.back().first, QStringLiteral("media.event"));
  EXPECT_EQ(readMediaEventMessage(heard.back().second), MediaEvent(RemoteCameraChanged{true}));

  ask(QStringLiteral("media.disconnect"), bareCallWindowMessage());
  EXPECT_EQ(engine->mediaState(), CallWindowMediaState::none);
  media->failJoin = true;
  // The refusal carries the type of the error, not its text "no room".
  EXPECT_EQ(ask(QStringLiteral("media.connect"), connectMessage("wss://m", "t", false, true)),
            QStringLiteral("media: talvio::MediaJoinError"));
  // The failed join leaves the state as it was after the disconnect.
  EXPECT_EQ(engine->mediaState(), CallWindowMediaState::none);
  // The media made for the preview is used again for both joins, even after the disconnect between
  // them.
  EXPECT_EQ(mediaMade, 1);
  // The full order of calls. The failed join is the last entry, so no disconnect follows it.
  EXPECT_EQ(media->asked, (std::vector<QString>{"preview back", "connect 1 0", "preview front", "camera 1",
                                                "facing front", "disconnect", "connect 0 1"}));
}

// Shows the same engine one phase after another and minimises each time. The phases split in two:
// either the window is minimised, or the main window receives a dismiss action.
TEST_F(CallWindowAppTest, MinimiseDismissesACallThatCannotBeMinimised) {
  struct Case {
    CallPhase phase;
    bool minimises;
  };
  const std::vector<Case> cases{{CallPreparing{}, false},      {CallIncomingRinging{}, false},
                                {CallEnded{}, false},          {CallOutgoingRinging{}, true},
                                {CallConnecting{}, true},      {CallConnected{}, true},
                                {CallReconnecting{}, true}};
  int dismissals = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase.toString().toStdString());
    ask(QStringLiteral("show"), showMessage(CallWindowSurface::window, appCall(c.phase), QStringLiteral("dark")));
    // The recorder's count runs on across the cases, so each one looks at the difference.
    const int minimisedBefore = self->minimised;
    engine->minimise();
    // Three of the seven phases end up here.
    if (!c.minimises) ++dismissals;
    EXPECT_EQ(self->minimised - minimisedBefore, c.minimises ? 1 : 0);
  }
  // Waits for "ready" and the three dismissals, four messages in all. A minimise that also sent
  // something would spoil the last message or the count.
  ASSERT_EVENTUALLY(int(heard.size()) == 1 + dismissals);
  EXPECT_EQ(readActionMessage(heard.back().second), CallWindowAction::dismiss);
}

// Drives the widgets only through channel requests, so it covers the path from message to engine
// state to what is on screen.
TEST_F(CallWindowAppTest, TheContentDrawsTheSurfaceAndAClosedWindowAsksFirst) {
  auto* app = new CallWindowApp(engine);
  // Destroyed when the test body ends, before the fixture disposes of the engine it was built on.
  std::unique_ptr<CallWindowApp> owned(app);
  EXPECT_EQ(app->callWindow(), nullptr);
  EXPECT_EQ(app->card(), nullptr);

  ask(QStringLiteral("show"), showMessage(CallWindowSurface::card, appCall(CallIncomingRinging{}), "dark"));
  // An assertion that ends the test, as do the ones before later uses of a widget; carrying on
  // with a null pointer would crash.
  ASSERT_NE(app->card(), nullptr);
  // Binding hands over the close callback, so this has to come before closeRequest is used below.
  ask(QStringLiteral("window"), windowMessage(7));
  ask(QStringLiteral("show"), showMessage(CallWindowSurface::window, appCall(CallConnected{}), "dark"));
  ASSERT_NE(app->callWindow(), nullptr);
  // Changing the surface takes the card away; the two are not shown side by side.
  EXPECT_EQ(app->card(), nullptr);
  ask(QStringLiteral("update"), updateMessage(appCall(CallReconnecting{}), "dark"));
  // Read from the widget and not from the engine, to prove that an update reaches a window already
  // on screen.
  EXPECT_EQ(app->callWindow()->call().phase, CallPhase(CallReconnecting{}));

  // The system's close on a call in progress shows the confirmation and keeps the window.
  ASSERT_TRUE(self->closeRequest);
  self->closeRequest();
  EXPECT_TRUE(app->callWindow()->confirmingClose());

  ask(QStringLiteral("hide"), bareCallWindowMessage());
  // A hide from the main window takes effect even while the confirmation is open.
  EXPECT_EQ(app->callWindow(), nullptr);
}

}  // namespace
}  // namespace talvio
