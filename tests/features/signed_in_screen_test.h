#pragma once

#include "core/widgets/focus_order.h"
#include "features/signed_in_container.h"
#include "support/event_loop.h"
#include "support/ui_kit.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace talvio::accounttest {

// A test's window orders Tab as the app's window does: by layout, wrapping
// inside the window, whatever order its parts were built in.
class ScreenWindow final : public QWidget {
 public:
  ScreenWindow() { FocusOrder::setRoot(this); }

 protected:
  bool focusNextPrevChild(bool next) override { return FocusOrder::step(this, next); }
};

// Screens over the signed-in container: the UI kit loaded, the demo user signed
// in, and a window of the test's own that the helpers look in.
class SignedInScreenTest : public SignedInContainerTest {
 protected:
  void SetUp() override {
    SignedInContainerTest::SetUp();
    if (IsSkipped()) return;
    ensureUiKit();
    start();
    signIn();
  }

  void TearDown() override {
    window_.reset();
    SignedInContainerTest::TearDown();
  }

  // A new window, empty until the test puts its screen in and shows it.
  QWidget* newWindow(int width, int height) {
    window_ = std::make_unique<ScreenWindow>();
    window_->resize(width, height);
    return window_.get();
  }

  template <class W = QWidget>
  W* find(const QString& key) const {
    return window_->findChild<W*>(key);
  }
  bool shown(const QString& key) const {
    QWidget* widget = find(key);
    return widget && widget->isVisibleTo(window_.get());
  }
  // Generous: a screen over the dev backend on a busy machine.
  bool until(const std::function<bool()>& done) { return processEventsUntil(done, std::chrono::seconds(20)); }

  std::unique_ptr<QWidget> window_;
};

}  // namespace talvio::accounttest
