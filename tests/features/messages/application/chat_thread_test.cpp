// The chat thread and the drafts over the dev backend and a real encrypted store.

#include "features/messages/data/message_backend.h"

#include "core/diagnostics/uncaught_errors.h"
#include "shared/local_cache/local_cache_provider.h"
#include "features/messages/application/chat_thread.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/message_providers.h"
#include "support/eventually.h"

#include <QSet>

namespace talvio::messagestest {
namespace TALVIO_FILE_LOCAL {

// Puts a provider container on top of the backend fixture, so the tests reach the thread and the
// drafts through providers, as the app does, while the repository and cache come from the base
// class.
class ChatThreadTest : public MessageBackendTest {
 protected:
  void SetUp() override {
    MessageBackendTest::SetUp();
    makeContainer();
  }

  // Goes from the outside in: the subscription ends before its container, and the container before
  // the base class takes down what the overrides refer to.
  void TearDown() override {
    subscription = {};
    container.reset();
    MessageBackendTest::TearDown();
  }

  // The overrides hold the repository and cache as they are at the time of the call, so a test
  // that calls restart() has to call this again afterwards.
  void makeContainer() {
    subscription = {};
    container.reset();
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        messageRepositoryProvider.overrideWithValue(std::shared_ptr<MessageRepository>(repository)),
        localCacheProvider.overrideWithValue(cache),
    });
  }

  // Watches the chat's thread, as the open screen does.
  std::shared_ptr<ChatThread> open(const QString& chatId = kChat) {
    // The listener does nothing. The subscription is there to keep the thread in use, and storing
    // it drops the one held before.
    subscription = container->listen(chatThreadProvider(chatId), [](const ChatThreadState&) {});
    auto thread = container->read(chatThreadProvider(chatId).notifier());
    // Running out of time is not reported here, so a thread that never loads shows up in the
    // checks of the test that opened it.
    processEventsUntil([&] { return container->read(chatThreadProvider(chatId)).loaded(); }, std::chrono::seconds(20));
    return thread;
  }

  // Returns the state as it is now. Call it again after events have run instead of keeping the
  // result.
  ChatThreadState state(const QString& chatId = kChat) { return container->read(chatThreadProvider(chatId)); }

  // Has the server add count messages to the chat and returns the sequence number of the newest
  // one.
  qint64 seed(int count) {
    const auto added = server().control("POST", QStringLiteral("/control/messages"),
                                        {{"chatId", kChat.toStdString()}, {"count", count}});
    return added.at("last").get<qint64>();
  }

  std::unique_ptr<ProviderContainer> container;
  // Declared after the container so that it is also destroyed before it.
  ProviderSubscription subscription;
};

// Pages back to the start and then compares all sequence numbers with an unbroken countdown.
TEST_F(ChatThreadTest, PagingBackHasNoGapsOrDuplicates) {
  const qint64 last = seed(130);
  auto thread = open();
  ASSERT_FALSE(state().messages().isEmpty());
  while (!state().reachedStart()) {
    const int before = int(state().messages().size());
    waitForTask(thread->loadEarlier(), std::chrono::seconds(20));
    // The finished task need not mean that the new page is in the state yet, so the state gets up
    // to ten more seconds.
    processEventsUntil([&] { return state().reachedStart() || state().messages().size() > before; },
                       std::chrono::seconds(10));
    ASSERT_FALSE(state().isLoadingEarlier());
    // Also keeps the loop from running forever: a round that neither grows the list nor reaches
    // the start ends the test.
    ASSERT_TRUE(state().reachedStart() || state().messages().size() > before) << "a page added nothing";
  }
  QList<qint64> seqs;
  // A message without a sequence number counts as -1, which cannot fit the countdown below.
  for (const Message& message : state().messages()) seqs.append(message.seq.value_or(-1));
  ASSERT_EQ(seqs.size(), last);
  // Newest first: if last were 140, index 0 must hold 140 and index 139 must hold 1. A gap or a
  // duplicate shifts every later entry.
  for (qsizetype i = 0; i < seqs.size(); ++i) EXPECT_EQ(seqs[i], last - i);
}

TEST_F(ChatThreadTest, JumpsFindOldMessagesAndRefuseGoneOnes) {
  seed(150);
  auto thread = open();
  const QString oldest = QStringLiteral("msg-chat-anna-8");
  // Makes sure that the first jump has to page back and does not find the message already loaded.
  ASSERT_FALSE(state().holds(oldest));
  EXPECT_EQ(waitForTask(thread->loadUntil(oldest), std::chrono::seconds(60)), JumpOutcome::found);
  EXPECT_TRUE(state().holds(oldest));
  // Held already: no request needed.
  EXPECT_EQ(waitForTask(thread->loadUntil(oldest)), JumpOutcome::found);
  // A seq above one already held, yet not held itself: gone without paging.
  EXPECT_EQ(waitForTask(thread->loadUntil(QStringLiteral("nope"), 200)), JumpOutcome::gone);
  // Unknown id: pages to the start, then gone.
  EXPECT_EQ(waitForTask(thread->loadUntil(QStringLiteral("nope")), std::chrono::seconds(60)), JumpOutcome::gone);
}

TEST_F(ChatThreadTest, ClosingTheThreadFailsAWaitingJump) {
  seed(150);
  auto thread = open();
  bool finished = false;
  // Starts as another outcome than the expected one, so the final check passes only if the jump
  // really returned failed.
  JumpOutcome outcome = JumpOutcome::found;
  // The captures by reference are fine because run is a named local that stays alive while the
  // coroutine is waiting.
  auto run = [&]() -> QCoro::Task<> {
    auto jumping = thread->loadUntil(QStringLiteral("msg-chat-anna-1"));
    outcome = co_await std::move(jumping);
    finished = true;
  };
  spawn(run());
  // The jump is still waiting when the watcher goes and the provider is invalidated. It must end
  // with a result, because a coroutine left hanging would never set finished.
  subscription = {};
  container->invalidate(chatThreadProvider(kChat));
  ASSERT_EVENTUALLY(finished);
  EXPECT_EQ(outcome, JumpOutcome::failed);
}

TEST_F(ChatThreadTest, SendsTrimmedTextAndRefusesBlankAndUnsentEdits) {
  // Without the sender running, the message would appear in the thread but not get the server id
  // awaited below.
  sender->start();
  auto thread = open();
  const int before = int(state().messages().size());
  thread->sendText(QStringLiteral("   \n "), {}, std::nullopt);
  thread->sendText(QStringLiteral("  hello there  "), {}, std::nullopt);
  // Two texts went in and one message comes out: the blank one is dropped.
  ASSERT_EVENTUALLY(state().messages().size() == before + 1);
  const Message sent = state().messages().front();
  EXPECT_EQ(sent.content, MessageContent(TextContent{QStringLiteral("hello there")}));
  ASSERT_EVENTUALLY(state().messages().front().id.has_value());

  // Clearing the id turns the copy into a message the server does not know yet, which edit refuses
  // with not found.
  Message unsent = sent;
  unsent.id.reset();
  const Result<void> edited = waitForTask(thread->edit(unsent, QStringLiteral("x"), {}));
  ASSERT_TRUE(edited.err());
  EXPECT_TRUE(edited.err()->failure.is<AppFailureNotFound>());
}

TEST_F(ChatThreadTest, DraftsSurviveARestart) {
  auto drafts = container->read(chatDraftsProvider.notifier());
  ASSERT_EVENTUALLY(drafts->restored());
  drafts->save(kChat, QStringLiteral("  half a thought "));
  drafts->save(QStringLiteral("chat-other"), QStringLiteral("gone soon"));
  // Saving only blanks removes the draft, while the other draft keeps its outer spaces exactly as
  // typed.
  drafts->save(QStringLiteral("chat-other"), QStringLiteral("   "));
  // The condition is never true, so this simply runs events for 300 ms and gives the drafts time
  // to reach the store before the restart.
  processEventsUntil([] { return false; }, std::chrono::milliseconds(300));

  restart();
  // The new container shares no provider state with the old one, so the drafts read below must
  // come from the store.
  makeContainer();
  auto again = container->read(chatDraftsProvider.notifier());
  ASSERT_EVENTUALLY(again->restored());
  EXPECT_EQ(again->of(kChat), QStringLiteral("  half a thought "));
  EXPECT_EQ(again->of(QStringLiteral("chat-other")), QString());
}

}  // namespace
}  // namespace talvio::messagestest
