// An open chat's polls at sign-out: the wipe rebuilds the store and the
// message repositories, the chat's pollers start again on the new ones, and the
// container goes (a quit right after signing out) while they are in flight.

#include "shared/store/local_data_wiper.h"
#include "features/messages/application/chat_thread.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/application/pinned_message_providers.h"
#include "features/messages/data/api/api_message_repository.h"
#include "features/signed_in_container.h"
#include "support/event_loop.h"
#include "support/eventually.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

const QString kPollsSignOutChat = QStringLiteral("chat-anna");

class MessagePollsAtSignOut : public accounttest::SignedInContainerTest {
 protected:
  // The chat as its screen holds it: the thread (thread and changes pollers) and its pins.
  void openChat() {
    thread = container->listen(chatThreadProvider(kPollsSignOutChat), [](const ChatThreadState&) {});
    pins = container->listen(pinnedMessagesProvider(kPollsSignOutChat), [](const AsyncValue<QList<PinnedMessage>>&) {});
  }

  bool polling() { return container->read(remoteMessageRepositoryProvider)->polling(kPollsSignOutChat); }

  ProviderSubscription thread;
  ProviderSubscription pins;
};

TEST_F(MessagePollsAtSignOut, TheContainerGoesWhileTheReopenedChatPolls) {
  start();
  signIn();
  openChat();
  ASSERT_EVENTUALLY(container->read(chatThreadProvider(kPollsSignOutChat)).loaded());

  {
    // The repositories the wipe builds take this clock; it is gone before the
    // container is, as what a late poll was given may be.
    FakeClock clock;
    const ScopedClockOverride useClock(clock);
    waitForTask(container->read(localDataWiperProvider)->wipe(), 20s);
    // The new store is still opening: the chat's polls wait for it.
    ASSERT_EVENTUALLY(polling());
  }

  // Its end settles the store's load: the waiting polls resume inside it and
  // must end there, not go on with what went.
  container->dispose();
  container.reset();
  processEventsUntil([] { return false; }, 300ms);
}

}  // namespace
}  // namespace talvio

