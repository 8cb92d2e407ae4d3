#pragma once

#include "core/utils/wait_for.h"
#include "features/auth/application/session_controller.h"
#include "features/signed_in_container.h"
#include "support/event_loop.h"
#include "support/ui_kit.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace talvio::accounttest {

// Header-only: the suite builds only its *_test.cpp files.
// The signed-in container with the session controller at hand and a window
// for screens and dialogs.
class SignedInApp : public SignedInContainerTest {
 protected:
  static inline const QString demoPhone = QStringLiteral("012 345 678");
  static inline const QString demoPassword = QStringLiteral("talvio-demo");

  void SetUp() override {
    SignedInContainerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ensureUiKit();
    start();
    controller = container->read(sessionControllerProvider.notifier());
    ASSERT_TRUE(processEventsUntil([&] { return gate() == AppGate::signedOut(); }));
    window.resize(1000, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  // Signs the demo user in through the session controller, as the screens do;
  // false when the gate did not end signed in.
  bool signIn() {
    auto signingIn = controller->signIn(demoPhone, demoPassword);
    const auto error = waitForTask(std::move(signingIn), std::chrono::seconds(15));
    return !error && gate() == AppGate::signedIn();
  }

  AppGate gate() { return container->read(sessionControllerProvider); }

  void updateDemoUser(const nlohmann::json& fields) {
    server().control("POST", QStringLiteral("/control/users/update"), {{"userId", "user-demo"}, {"fields", fields}});
  }

  void revokeSessions() {
    server().control("POST", QStringLiteral("/control/sessions/revoke"), {{"userId", "user-demo"}});
  }

  // The next request to `path` waits `delayMs` before the real handler answers.
  void delay(const QString& method, const QString& path, int delayMs) {
    ScriptedAnswer answer;
    answer.method = method;
    answer.path = path;
    answer.delayMs = delayMs;
    server().script(answer);
  }

  // The session controller goes away, as when the auth stack is rebuilt.
  void replaceController() { container->invalidate(sessionControllerProvider); }

  std::shared_ptr<SessionController> controller;
  QWidget window;
};

}  // namespace talvio::accounttest
