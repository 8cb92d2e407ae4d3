// The in-app host, its driver and the desktop call window and card, as real
// widgets offscreen.

#include "core/utils/reactive/stream_controller.h"
#include "features/calls/application/desktop_call_windows.h"
#include "features/calls/application/in_app_call_host.h"
#include "features/calls/presentation/desktop/desktop_call_layer.h"
#include "features/calls/presentation/desktop/desktop_call_window.h"
#include "features/calls/presentation/desktop/desktop_incoming_card.h"
#include "features/calls/presentation/widgets/call_video_widget.h"
#include "features/calls/presentation/widgets/call_widgets.h"
#include "support/eventually.h"
#include "support/painted_rows.h"

#include <QLabel>
#include <map>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

class CountingMainWindow final : public CallMainWindow {
 public:
  QCoro::Task<> showAndFocus() override {
    ++focused;
    co_return;
  }
  QCoro::Task<> showInactive() override {
    ++shownInactive;
    co_return;
  }
  QCoro::Task<bool> isVisible() override {
    ++visibilityAsked;
    co_return visible;
  }
  int focused = 0;
  int shownInactive = 0;
  int visibilityAsked = 0;
  bool visible = true;
};

Call callIn(CallPhase phase, CallMedia media = CallMedia::voice, CallDirection direction = CallDirection::outgoing) {
  Call call;
  call.peer = CallPeer{QStringLiteral("user-anna"), QStringLiteral("Anna Keller"), QStringLiteral("chat-anna")};
  call.media = media;
  call.direction = direction;
  call.phase = std::move(phase);
  call.id = QStringLiteral("c1");
  call.flags.routes = {AudioRoute::speaker};
  return call;
}

TEST(InAppCallHostTest, SurfacesFocusAndMinimisingFollowTheCall) {
  auto windows = std::make_shared<CountingMainWindow>();
  InAppCallHost host(windows);
  std::vector<CallWindowAction> actions;
  Subscription listening = host.actions().listen([&](CallWindowAction a) { actions.push_back(a); });

  // The card comes back quietly: only visibility is asked of a visible window.
  host.show(CallWindowSurface::card, callIn(CallIncomingRinging{}), false);
  EXPECT_EVENTUALLY_EQ(windows->visibilityAsked, 1);
  EXPECT_EQ(windows->focused, 0);
  EXPECT_EQ(host.view().focusRequests, 0);
  host.focusWindow();
  EXPECT_EQ(host.view().focusRequests, 0);

  // Minimising a call that cannot be minimised dismisses it instead.
  host.show(CallWindowSurface::window, callIn(CallIncomingRinging{}), true);
  EXPECT_EQ(host.view().focusRequests, 1);
  EXPECT_EVENTUALLY_EQ(windows->focused, 1);
  host.minimise();
  EXPECT_FALSE(host.view().minimised);
  EXPECT_EVENTUALLY_EQ(actions, std::vector<CallWindowAction>{CallWindowAction::dismiss});

  host.update(callIn(CallConnected{}));
  host.toggleMaximise();
  host.minimise();
  host.minimise();
  EXPECT_TRUE(host.view().minimised);
  // The call ends while minimised: the panel comes back by itself.
  host.update(callIn(CallEnded{CallEndReason::hungUp}));
  EXPECT_FALSE(host.view().minimised);
  // Shown again as a window, it stays maximised; after a hide it does not.
  host.show(CallWindowSurface::window, callIn(CallConnected{}), true);
  EXPECT_TRUE(host.view().maximised);
  host.hide();
  EXPECT_EQ(host.view().focusRequests, 2);
  host.show(CallWindowSurface::window, callIn(CallConnected{}), true);
  EXPECT_FALSE(host.view().maximised);
  EXPECT_EQ(host.view().focusRequests, 3);
}

// A host that records what the driver asks of it.
class RecordingHost final : public CallWindowHost {
 public:
  Stream<CallWindowAction> actions() const override { return actions_.stream(); }
  void show(CallWindowSurface surface, const Call&, bool focus) override {
    log.push_back(QStringLiteral("show %1 %2").arg(nameOf(surface)).arg(focus));
  }
  void update(const Call&) override { log.push_back(QStringLiteral("update")); }
  void hide() override { log.push_back(QStringLiteral("hide")); }
  void focusWindow() override { log.push_back(QStringLiteral("focus")); }
  void dispose() override {}
  void act(CallWindowAction action) { actions_.add(action); }
  std::vector<QString> log;

 private:
  StreamController<CallWindowAction> actions_;
};

TEST(DesktopCallWindowsTest, TheDriverPicksTheSurfaceForEachPhase) {
  auto host = std::make_shared<RecordingHost>();
  std::optional<CallPeer> messaged;
  DesktopCallWindows driver([] { return nullptr; }, host, [&](const CallPeer& p) { messaged = p; }, nullptr);
  // Outgoing: the window with focus from preparing on, then updates.
  driver.onCallChanged(callIn(CallPreparing{}));
  driver.onCallChanged(callIn(CallOutgoingRinging{}));
  driver.onCallChanged(callIn(CallConnected{}));
  driver.onCallChanged(callIn(CallEnded{CallEndReason::hungUp}));
  driver.onCallChanged(std::nullopt);
  EXPECT_EQ(host->log, (std::vector<QString>{QStringLiteral("show window 1"), QStringLiteral("update"),
                                             QStringLiteral("update"), QStringLiteral("update"),
                                             QStringLiteral("hide")}));
  host->log.clear();
  // Incoming: the card without focus; answering moves to the window; a missed
  // call's card goes at once.
  driver.onCallChanged(callIn(CallIncomingRinging{}, CallMedia::voice, CallDirection::incoming));
  driver.onCallChanged(callIn(CallConnecting{}, CallMedia::voice, CallDirection::incoming));
  EXPECT_EQ(host->log, (std::vector<QString>{QStringLiteral("show card 0"), QStringLiteral("show window 1")}));
  host->log.clear();
  driver.onCallChanged(std::nullopt);
  driver.onCallChanged(callIn(CallIncomingRinging{}, CallMedia::voice, CallDirection::incoming));
  driver.onCallChanged(callIn(CallEnded{CallEndReason::missed}, CallMedia::voice, CallDirection::incoming));
  EXPECT_EQ(host->log.back(), QStringLiteral("hide"));
}

QWidget* keyed(QWidget& root, const QString& key) { return root.findChild<QWidget*>(key); }

TEST(DesktopCallWindowTest, TheBodyAndItsControlsFollowThePhase) {
  std::vector<CallWindowAction> actions;
  Call call = callIn(CallOutgoingRinging{});
  call.flags.muted = true;
  DesktopCallWindow window(call, [&](CallWindowAction a) { actions.push_back(a); }, {}, nullptr);
  window.resize(480, 560);
  EXPECT_TRUE(keyed(window, QStringLiteral("call.window.outgoing")));
  // Muted while calling a voice call: no pill yet; once connected, the pill.
  EXPECT_FALSE(keyed(window, QStringLiteral("call.pill.muted")));
  call.phase = CallConnected{};
  call.elapsed = 65s;
  window.setCall(call);
  EXPECT_TRUE(keyed(window, QStringLiteral("call.window.voice")));
  EXPECT_TRUE(keyed(window, QStringLiteral("call.pill.muted")));
  auto* status = qobject_cast<QLabel*>(keyed(window, QStringLiteral("call.status")));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text(), QStringLiteral("01:05"));
  call.elapsed = 66s;
  window.setCall(call);
  EXPECT_EQ(status->text(), QStringLiteral("01:06"));

  // No microphone: the mute control is disabled.
  call.flags.microphoneAvailable = false;
  window.setCall(call);
  EXPECT_TRUE(keyed(window, QStringLiteral("call.pill.noMicrophone")));
  auto* mute = qobject_cast<CallControlButton*>(keyed(window, QStringLiteral("call.mute")));
  ASSERT_TRUE(mute);
  EXPECT_FALSE(mute->enabledControl());

  // Closing while the call runs asks first; the call ending drops the question.
  window.close();
  EXPECT_TRUE(window.confirmingClose());
  EXPECT_TRUE(actions.empty());
  call.phase = CallEnded{CallEndReason::busy};
  window.setCall(call);
  EXPECT_FALSE(window.confirmingClose());
  EXPECT_TRUE(actions.empty());
  EXPECT_TRUE(keyed(window, QStringLiteral("call.window.ended")));
  for (const QString& key : {QStringLiteral("call.close"), QStringLiteral("call.message"), QStringLiteral("call.callAgain")}) {
    EXPECT_TRUE(keyed(window, key)) << key.toStdString();
  }
  window.close();
  EXPECT_EQ(actions, std::vector<CallWindowAction>{CallWindowAction::dismiss});

  // Hung up: the duration and no controls.
  call.phase = CallEnded{CallEndReason::hungUp};
  window.setCall(call);
  auto* ended = qobject_cast<QLabel*>(keyed(window, QStringLiteral("call.status")));
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->text(), QStringLiteral("Call ended · 01:06"));
  EXPECT_FALSE(keyed(window, QStringLiteral("call.callAgain")));

  // The camera-denied page offers three buttons.
  call.phase = CallPreparing{CallPreparation::cameraDenied};
  window.setCall(call);
  EXPECT_TRUE(keyed(window, QStringLiteral("call.window.permission.cameraDenied")));
  EXPECT_TRUE(keyed(window, QStringLiteral("call.permission.voiceOnly")));
}

TEST(DesktopCallWindowTest, TheEndConfirmationHangsUp) {
  std::vector<CallWindowAction> actions;
  DesktopCallWindow window(callIn(CallConnected{}, CallMedia::video), [&](CallWindowAction a) { actions.push_back(a); },
                           {}, nullptr);
  window.resize(880, 560);
  EXPECT_TRUE(keyed(window, QStringLiteral("call.window.video")));
  window.close();
  auto* end = keyed(window, QStringLiteral("call.window.closeConfirm.end"));
  ASSERT_TRUE(end);
  QMetaObject::invokeMethod(end, [end] {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(end, &press);
    QCoreApplication::sendEvent(end, &release);
  });
  EXPECT_EVENTUALLY_EQ(actions, std::vector<CallWindowAction>{CallWindowAction::hangUp});
  EXPECT_FALSE(window.confirmingClose());
}

// Views a test hands in: none until set; listeners hear every change.
class HandCallVideo final : public CallVideo {
 public:
  std::optional<CallVideoView> localView(bool) const override { return local; }
  std::optional<CallVideoView> remoteView() const override { return remote; }
  bool remoteStalled() const override { return stalled; }
  int addVideoListener(std::function<void()> changed) override {
    listeners[++next] = std::move(changed);
    return next;
  }
  void removeVideoListener(int id) override { listeners.erase(id); }
  void setRemote(std::optional<CallVideoView> view) {
    remote = std::move(view);
    tell();
  }
  void setStalled(bool value) {
    stalled = value;
    tell();
  }
  void tell() {
    const auto all = listeners;
    for (const auto& [id, listener] : all) listener();
  }
  bool stalled = false;
  std::optional<CallVideoView> local;
  std::optional<CallVideoView> remote;
  std::map<int, std::function<void()>> listeners;
  int next = 0;
};

// The text a placeholder shows: its labels joined, top to bottom.
QString shownText(QWidget* root) {
  QStringList texts;
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->isHidden()) texts << label->text();
  }
  return texts.join(u'|');
}

TEST(DesktopCallWindowTest, VideoPlaceholdersStandInForCamerasThatAreOffOrNotThereYet) {
  auto video = std::make_shared<HandCallVideo>();
  Call call = callIn(CallConnected{}, CallMedia::video);
  call.peer.name = QStringLiteral("  Ana Maria ");
  call.flags.localCamera = true;
  call.flags.cameraAvailable = true;
  DesktopCallWindow window(call, [](CallWindowAction) {}, {}, video);
  window.resize(880, 560);

  // The peer's camera off: the avatar and the first name alone.
  QWidget* off = keyed(window, QStringLiteral("call.remoteCameraOff"));
  ASSERT_TRUE(off);
  EXPECT_EQ(shownText(off), QStringLiteral("Ana turned off the camera"));
  EXPECT_FALSE(keyed(window, QStringLiteral("call.remoteVideo")));

  // On, before the view exists: the named placeholder; then the video itself.
  call.peer.name = QStringLiteral("Ana Maria");
  call.flags.remoteCamera = true;
  window.setCall(call);
  auto* remote = qobject_cast<CallVideoPane*>(keyed(window, QStringLiteral("call.remoteVideo")));
  ASSERT_TRUE(remote);
  EXPECT_EQ(remote->accessibleName(), QStringLiteral("Video of Ana Maria"));
  EXPECT_FALSE(remote->placeholder()->isHidden());
  EXPECT_EQ(shownText(remote->placeholder()), QStringLiteral("Ana Maria video"));
  video->setRemote(CallVideoView{nullptr, false, QStringLiteral("call.remoteTrack")});
  EXPECT_TRUE(remote->placeholder()->isHidden());
  EXPECT_FALSE(remote->videoWidget()->isHidden());

  // The self view: "You" until the own view exists; off; no camera at all.
  struct Case {
    bool localCamera;
    bool cameraAvailable;
    const char* label;
    const char* text;
  };
  for (const Case& c : {Case{true, true, "Your camera", "You"}, Case{false, true, "Your camera is off", "Camera off"},
                        Case{false, false, "No camera found", "No camera found"}}) {
    call.flags.localCamera = c.localCamera;
    call.flags.cameraAvailable = c.cameraAvailable;
    window.setCall(call);
    QWidget* self = keyed(window, QStringLiteral("call.selfView"));
    ASSERT_TRUE(self) << c.label;
    EXPECT_EQ(self->accessibleName(), QString::fromUtf8(c.label));
    EXPECT_EQ(shownText(self), QString::fromUtf8(c.text));
  }

  // While calling, the own camera fills the body: a placeholder until its view exists, or says why it cannot.
  call.phase = CallOutgoingRinging{};
  for (const Case& c : {Case{true, true, "Your camera preview", "Your camera"},
                        Case{false, true, "Your camera is off", "Camera off"},
                        Case{true, false, "No camera found", "No camera found"}}) {
    call.flags.localCamera = c.localCamera;
    call.flags.cameraAvailable = c.cameraAvailable;
    window.setCall(call);
    QWidget* preview = keyed(window, QStringLiteral("call.preview"));
    ASSERT_TRUE(preview) << c.label;
    EXPECT_EQ(preview->accessibleName(), QString::fromUtf8(c.label));
    EXPECT_EQ(shownText(preview), QString::fromUtf8(c.text));
  }
}

// Frames a test hands in one by one.
class HandFrames final : public VideoFrames {
 public:
  QImage latest() const override { return image; }
  std::uint64_t frameCount() const override { return count; }
  int addListener(std::function<void()> changed) override {
    listeners[++next] = std::move(changed);
    return next;
  }
  void removeListener(int id) override { listeners.erase(id); }
  void push(const QColor& colour) {
    image = QImage(320, 180, QImage::Format_RGB32);
    image.fill(colour);
    ++count;
    const auto all = listeners;
    for (const auto& [id, listener] : all) listener();
  }
  void clear() {
    image = QImage();
    const auto all = listeners;
    for (const auto& [id, listener] : all) listener();
  }
  QImage image;
  std::uint64_t count = 0;
  std::map<int, std::function<void()>> listeners;
  int next = 0;
};

TEST(DesktopCallWindowTest, AStoppedPictureKeepsItsLastFrameWithReconnectingOverIt) {
  auto video = std::make_shared<HandCallVideo>();
  auto frames = std::make_shared<HandFrames>();
  video->remote = CallVideoView{frames, false, QStringLiteral("call.remoteVideo.live")};
  Call call = callIn(CallConnected{}, CallMedia::video);
  call.flags.remoteCamera = true;
  call.flags.cameraAvailable = true;
  DesktopCallWindow window(call, [](CallWindowAction) {}, {}, video);
  window.resize(880, 560);
  window.show();
  frames->push(QColor(0, 200, 0));
  // A point of the peer's picture clear of the names, the pill and the controls.
  const QPoint inPicture(120, 300);
  auto shown = [&] { return window.grab().toImage().pixelColor(inPicture); };
  auto green = [](const QColor& c) { return c.green() > 40 && c.green() > c.red() + 30 && c.green() > c.blue() + 30; };
  auto noteShown = [&] {
    QWidget* note = keyed(window, QStringLiteral("call.remoteVideo.reconnecting"));
    return note && note->isVisible();
  };
  // The note's text fits inside the picture, unclipped.
  auto noteFits = [&] {
    QWidget* text = keyed(window, QStringLiteral("call.remoteVideo.reconnecting.text"));
    QWidget* pane = keyed(window, QStringLiteral("call.remoteVideo"));
    if (!text || !pane || !text->isVisible()) return false;
    const QRect inPane(text->mapTo(pane, QPoint(0, 0)), text->size());
    return pane->rect().contains(inPane) && text->width() >= text->sizeHint().width();
  };
  ASSERT_TRUE(green(shown()));
  EXPECT_FALSE(noteShown());

  // The frames stop (the media server went, say): the last one stays, dimmed,
  // with "Reconnecting" over it; nothing says the camera was turned off.
  video->setStalled(true);
  EXPECT_TRUE(green(shown())) << shown().name().toStdString();
  EXPECT_TRUE(noteShown());
  EXPECT_TRUE(noteFits());

  // The call reconnects and the picture goes with the peer (the view is gone,
  // its frames cleared): still the last frame, under the note.
  frames->clear();
  video->setRemote(std::nullopt);
  call.phase = CallReconnecting{};
  window.setCall(call);
  // The new body shows at the next turn of the event loop.
  EXPECT_EVENTUALLY(green(shown()));
  EXPECT_TRUE(noteShown());
  EXPECT_TRUE(noteFits());
  EXPECT_FALSE(keyed(window, QStringLiteral("call.remoteCameraOff")));

  // Back with new frames: the live picture, no note.
  video->setStalled(false);
  video->setRemote(CallVideoView{frames, false, QStringLiteral("call.remoteVideo.live")});
  call.phase = CallConnected{};
  window.setCall(call);
  frames->push(QColor(0, 0, 200));
  EXPECT_EVENTUALLY(shown().blue() > 150 && shown().green() < 50);
  EXPECT_FALSE(noteShown());

  // A call that ended forgets the frame: the next one starts without it.
  call.phase = CallEnded{CallEndReason::hungUp};
  window.setCall(call);
  frames->clear();
  video->setRemote(std::nullopt);
  call.phase = CallReconnecting{};
  window.setCall(call);
  EXPECT_EVENTUALLY(keyed(window, QStringLiteral("call.remoteVideo")) &&
                    keyed(window, QStringLiteral("call.remoteVideo"))->isVisible());
  EXPECT_FALSE(green(shown()));
}

TEST(DesktopCallWindowTest, TheTextsOverAVideoReadOnAWhiteOrABlackPicture) {
  auto video = std::make_shared<HandCallVideo>();
  auto frames = std::make_shared<HandFrames>();
  video->remote = CallVideoView{frames, false, QStringLiteral("call.remoteVideo.live")};
  struct Case {
    const char* name;
    int width;
  };
  // A name that wraps to two lines in a narrow panel takes the shade down with it.
  for (const Case& c : {Case{"Anna Keller", 880}, Case{"Maximiliane Alexandrina von Hohenberg-Schwarzenfeld", 480}}) {
    Call call = callIn(CallConnected{}, CallMedia::video);
    call.peer.name = QString::fromUtf8(c.name);
    call.flags.remoteCamera = true;
    call.flags.cameraAvailable = true;
    call.flags.muted = true;
    call.elapsed = 22s;
    DesktopCallWindow window(call, [](CallWindowAction) {}, {}, video);
    window.resize(c.width, 560);
    window.show();
    auto* name = qobject_cast<QLabel*>(keyed(window, QStringLiteral("call.name")));
    auto* timer = qobject_cast<QLabel*>(keyed(window, QStringLiteral("call.status")));
    QWidget* pill = keyed(window, QStringLiteral("call.pill.muted"));
    ASSERT_TRUE(name && timer && pill);
    auto* pillText = pill->findChild<QLabel*>();
    ASSERT_TRUE(pillText);
    EXPECT_EQ(timer->text(), QStringLiteral("00:22"));
    for (QWidget* text : {static_cast<QWidget*>(name), static_cast<QWidget*>(timer), static_cast<QWidget*>(pillText)}) {
      EXPECT_TRUE(shownWhole(*text, window));
    }
    for (const QColor& picture : {QColor(Qt::white), QColor(Qt::black)}) {
      SCOPED_TRACE(c.name + std::string(" over ") + picture.name().toStdString());
      frames->push(picture);
      const QImage shot = window.grab().toImage();
      // The middle of the picture is left as it is.
      EXPECT_LT(contrastRatio(shot.pixelColor(c.width / 2, 330), picture), 1.1);
      for (QLabel* text : {name, timer, pillText}) {
        EXPECT_TRUE(legibleIn(shot, window, *text, text->palette().color(QPalette::WindowText)));
      }
      // The controls' labels under their circles.
      for (CallControlButton* control : window.findChildren<CallControlButton*>()) {
        const QRect label(0, CallControlButton::diameter + 8, control->width(), 18);
        EXPECT_TRUE(legibleIn(shot, window, *control, Qt::white, 4.5, label)) << control->objectName().toStdString();
      }
    }
  }
}

TEST(DesktopIncomingCardTest, AVideoCallOffersVoiceOnly) {
  for (const CallMedia media : {CallMedia::voice, CallMedia::video}) {
    DesktopIncomingCard card(callIn(CallIncomingRinging{}, media, CallDirection::incoming), [](CallWindowAction) {});
    EXPECT_EQ(card.width(), media == CallMedia::video ? 380 : 340);
    EXPECT_EQ(static_cast<bool>(keyed(card, QStringLiteral("call.card.voiceOnly"))), media == CallMedia::video);
    EXPECT_TRUE(keyed(card, QStringLiteral("call.card.accept")));
  }
}

TEST(DesktopCallLayerTest, ThePanelFitsTheWindow) {
  EXPECT_EQ(DesktopCallLayer::panelSize({880, 560}, {1200, 800}, false), QSize(880, 560));
  EXPECT_EQ(DesktopCallLayer::panelSize({880, 560}, {700, 500}, false), QSize(652, 452));
  EXPECT_EQ(DesktopCallLayer::panelSize({480, 560}, {40, 500}, false), QSize(0, 452));
  EXPECT_EQ(DesktopCallLayer::panelSize({480, 560}, {1200, 800}, true), QSize(1200, 800));
}

}  // namespace
}  // namespace talvio
