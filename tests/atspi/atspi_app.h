#pragma once

#include "core/router/app_router.h"
#include "core/router/router_view.h"
#include "core/utils/reactive/stream_controller.h"
#include "features/calls/application/call_media_providers.h"
#include "features/calls/domain/call_permissions.h"
#include "features/calls/domain/media_devices.h"
#include "features/auth/application/session_controller.h"
#include "features/calls/domain/media_engine.h"
#include "features/signed_in_container.h"
#include "support/atspi_client.h"
#include "core/utils/wait_for.h"
#include "support/event_loop.h"
#include "support/ui_kit.h"
#include "talvio_app.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <map>
#include <memory>

namespace talvio::atspitest {

// Call media that connects at once: the tests here are about what a screen
// reader meets on screen, not about the sound.
class ConnectingMediaEngine final : public MediaEngine {
 public:
  Stream<MediaEvent> events() const override { return events_.stream(); }
  AudioRoutes audioRoutes() const override { return {AudioRoute::speaker}; }
  QCoro::Task<> connect(QString, QString, bool, bool) override {
    events_.add(MediaConnected{});
    co_return;
  }
  QCoro::Task<> disconnect() override { co_return; }
  QCoro::Task<> startPreview(CameraFacing) override { co_return; }
  QCoro::Task<> setMicrophoneEnabled(bool) override { co_return; }
  QCoro::Task<> setCameraEnabled(bool) override { co_return; }
  QCoro::Task<> setCameraFacing(CameraFacing) override { co_return; }
  QCoro::Task<> setAudioRoute(AudioRoute) override { co_return; }
  std::optional<CallVideoView> localView(bool) const override { return std::nullopt; }
  std::optional<CallVideoView> remoteView() const override { return std::nullopt; }
  void dispose() override {}

 private:
  StreamController<MediaEvent> events_;
};

class GrantedPermissions final : public CallPermissions {
 public:
  QCoro::Task<CallPermission> microphone() override { co_return CallPermission::granted; }
  QCoro::Task<CallPermission> requestMicrophone() override { co_return CallPermission::granted; }
  QCoro::Task<CallPermission> camera() override { co_return CallPermission::granted; }
  QCoro::Task<CallPermission> requestCamera() override { co_return CallPermission::granted; }
  QCoro::Task<bool> openMicrophoneSettings() override { co_return true; }
  QCoro::Task<bool> openCameraSettings() override { co_return true; }
};

// Counts key presses as the widgets get them. With a screen reader listening,
// Qt's bridge holds every key event back until the reader has let it through
// (the reader could take it), then sends it again: typed keys arrive later.
class KeyDeliveries final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && !event->spontaneous()) {
      ++delivered[static_cast<QKeyEvent*>(event)->key()];
    }
    return false;
  }
  std::map<int, int> delivered;
};

// The signed-in app on an X server over the dev backend, and a screen
// reader's view of it through the accessibility bus.
class AtSpiAppTest : public accounttest::SignedInContainerTest {
 protected:
  void SetUp() override {
    if (!AtSpiClient::available()) GTEST_SKIP() << "no accessibility bus (run under testing/with-atspi)";
    SignedInContainerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ensureUiKit();
    start({mediaEngineProvider.overrideWith([](Ref&) -> std::shared_ptr<MediaEngine> {
             return std::make_shared<ConnectingMediaEngine>();
           }),
           callPermissionsProvider.overrideWithValue(std::shared_ptr<CallPermissions>(new GrantedPermissions)),
           callMediaDevicesProvider.overrideWithValue(std::shared_ptr<CallMediaDevices>(new AllMediaDevices))});
    reader = std::make_unique<AtSpiClient>();
    ASSERT_TRUE(reader->listen());
    qApp->installEventFilter(&keys);
    auto controller = container->read(sessionControllerProvider.notifier());
    ASSERT_TRUE(processEventsUntil([&] { return container->read(sessionControllerProvider) == AppGate::signedOut(); }));
    app = std::make_unique<TalvioApp>(*container);
    app->resize(1100, 720);
    app->show();
    app->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
    auto signingIn = controller->signIn(QStringLiteral("012 345 678"), QStringLiteral("talvio-demo"));
    ASSERT_FALSE(waitForTask(std::move(signingIn), std::chrono::seconds(15)));
    ASSERT_TRUE(processEventsUntil([&] { return app->routerView()->shell() != nullptr; }, std::chrono::seconds(20)));
  }

  void TearDown() override {
    qApp->removeEventFilter(&keys);
    app.reset();
    reader.reset();
    SignedInContainerTest::TearDown();
  }

  AppRouter& router() { return app->routerView()->router(); }
  template <class W = QWidget>
  W* find(const QString& key) const {
    return app->findChild<W*>(key);
  }
  static QWidget* focus() { return QApplication::focusWidget(); }
  // The key of the focused widget, "" when nothing has the focus.
  static QString focusKey() { return focus() ? focus()->objectName() : QString(); }
  // Where the focus is, for a failure's message: the widget and its ancestors.
  static std::string focusPath() {
    QStringList path;
    for (QWidget* w = focus(); w; w = w->parentWidget()) {
      path.append(QString::fromLatin1(w->metaObject()->className()) + u'#' + w->objectName());
    }
    return path.isEmpty() ? std::string("nothing") : path.join(QStringLiteral(" < ")).toStdString();
  }
  // Presses a key where the focus is and waits until the widget has it.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const int code = key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier) ? int(Qt::Key_Backtab) : int(key);
    const int before = keys.delivered[code] + keys.delivered[int(key)];
    QTest::keyClick(focus() ? focus() : app.get(), key, modifiers);
    processEventsUntil([&] { return keys.delivered[code] + keys.delivered[int(key)] > before; },
                       std::chrono::seconds(10));
  }
  bool until(const std::function<bool()>& done) { return processEventsUntil(done, std::chrono::seconds(20)); }
  // The next focus event's node, as a screen reader hears it ("" when none came).
  QString nextFocus() {
    return focusAfter(reader->events().size());
  }
  // The first focus event's node from the `from`th event on ("" when none came).
  QString focusAfter(size_t from) {
    const auto event = reader->waitFor([](const AtSpiClient::Event& e) { return e.kind == QStringLiteral("focus:"); },
                                       std::chrono::seconds(10), from);
    return event ? event->sourceName : QString();
  }
  // Names of the focus events received so far.
  QStringList focusNames() const {
    QStringList names;
    for (const auto& e : reader->events()) {
      if (e.kind == QStringLiteral("focus:")) names.append(e.sourceName);
    }
    return names;
  }

  KeyDeliveries keys;
  std::unique_ptr<AtSpiClient> reader;
  std::unique_ptr<TalvioApp> app;
};

}  // namespace talvio::atspitest
