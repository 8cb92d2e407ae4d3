#pragma once

// The chat screen after the demo sign-in: the app's container over the dev
// backend, the outbox delivering, real widgets offscreen.

#include "core/widgets/snack_bar_messenger.h"
#include "features/messages/application/chat_thread.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/data/outbox_sender.h"
#include "features/conversation/presentation/chat_screen.h"
#include "features/signed_in_screen_test.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace talvio::messagestest {

class ChatScreenFixture : public accounttest::SignedInScreenTest {
 protected:
  void SetUp() override {
    SignedInScreenTest::SetUp();
    if (IsSkipped()) return;
    // What background sync does once signed in: the outbox delivers.
    container->read(outboxSenderProvider)->start();
  }

  // Shows the chat in a window of its own, with a note area when asked for.
  ChatScreen* openScreen(const QString& chatId, int width = 600, bool withNotes = false) {
    newWindow(width, 900);
    notes_ = withNotes ? new SnackBarMessenger(window_.get()) : nullptr;
    screen_ = new ChatScreen(*container, nullptr, chatId, window_.get());
    screen_->resize(window_->size());
    window_->show();
    window_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    return screen_;
  }

  ChatThreadState thread(const QString& chatId) { return container->read(chatThreadProvider(chatId)); }

  // Clicks the control named `key` once it shows.
  void click(const QString& key) {
    QWidget* widget = nullptr;
    ASSERT_TRUE(until([&] { return (widget = find(key)) != nullptr && widget->isVisible(); })) << key.toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }

  // The note on show, when the screen was opened with a note area.
  QString note() const {
    auto* current = notes_ ? notes_->current() : nullptr;
    return current ? current->notice().message : QString();
  }

  // The newest message of `sender` in the chat that the server has numbered.
  Message newestFrom(const QString& chatId, const QString& sender) {
    for (const Message& m : thread(chatId).messages()) {
      if (m.senderId == sender && m.id) return m;
    }
    ADD_FAILURE() << "no message from " << sender.toStdString();
    return {};
  }

  ChatScreen* screen_ = nullptr;
  SnackBarMessenger* notes_ = nullptr;
};

}  // namespace talvio::messagestest
