/*
 * Exercises the app's providers without widgets, with the demo user signed in on the dev backend:
 * who the local cache says is signed in, and how a direct chat is opened and reaches a listener.
 * The tests wait for tasks and run the event loop until a provider has its value.
 */
#include "shared/local_cache/local_cache_provider.h"
#include "features/chats/application/conversation_actions.h"
#include "features/chats/application/direct_chat_with_provider.h"
#include "features/people/application/person_profile_providers.h"
#include "features/signed_in_container.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// The app's own providers over the dev backend, with the demo user signed in.
class SignedInPeopleTest : public accounttest::SignedInContainerTest {
 protected:
  void SetUp() override {
    SignedInContainerTest::SetUp();
    // A skip in the base set-up does not leave this function, so it has to stop here before
    // starting and signing in.
    if (IsSkipped()) return;
    start();
    signIn();
  }
};

TEST_F(SignedInPeopleTest, TheLocalCacheKnowsWhoIsSignedIn) {
  const auto cache = container->read(localCacheProvider);
  const std::optional<PersonRef> me = waitForTask(cache->me(), 15s);
  ASSERT_TRUE(me.has_value());
  EXPECT_EQ(me->id, QStringLiteral("user-demo"));
  EXPECT_EQ(me->name, QStringLiteral("Alex Morgan"));
  EXPECT_EQ(cache->knownMyId(), QStringLiteral("user-demo"));
}

TEST_F(SignedInPeopleTest, ADirectChatOpensThroughTheBackendAndIsListedAtOnce) {
  // Two layers: the outer optional says whether the provider has answered at all, the inner one
  // whether there is a chat with this person.
  std::optional<std::optional<Chat>> listed;
  auto watching = container->listen(directChatWithProvider(QStringLiteral("user-grace")),
                                    [&](const AsyncValue<std::optional<Chat>>& value) {
                                      // Updates that carry no value, such as loading, leave the
                                      // last answer in place.
                                      if (value.hasValue()) listed = value.value();
                                    });
  ASSERT_TRUE(processEventsUntil([&] { return listed.has_value(); }, 10s));
  // Answered, and no chat yet, so the one that turns up later must come from openDirectChat.
  EXPECT_FALSE(listed->has_value());

  const auto actions = container->read(conversationActionsProvider);
  const Result<Chat> opened = waitForTask(actions->openDirectChat(QStringLiteral("user-grace")), 15s);
  ASSERT_TRUE(opened.ok()) << opened.toString().toStdString();
  const auto* peer = opened.ok()->value.kind.as<DirectChatKind>();
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(peer->peerId, QStringLiteral("user-grace"));
  EXPECT_EQ(peer->peerName, QStringLiteral("Grace Liu"));
  // The listener from the start hears of the new chat without the test reading the provider again.
  ASSERT_TRUE(processEventsUntil([&] { return listed->has_value(); }, 10s));
  EXPECT_EQ((*listed)->id, opened.ok()->value.id);

  // A deactivated person cannot be written to.
  const Result<Chat> refused = waitForTask(actions->openDirectChat(QStringLiteral("user-henrik")), 15s);
  ASSERT_TRUE(refused.err());
  EXPECT_TRUE(refused.err()->failure.is<AppFailureForbidden>());
}

}  // namespace
}  // namespace talvio
