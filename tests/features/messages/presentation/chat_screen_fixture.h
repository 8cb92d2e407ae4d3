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

  ChatScreen* screen_ = nullptr;
  SnackBarMessenger* notes_ = nullptr;
};

}  // namespace talvio::messagestest
