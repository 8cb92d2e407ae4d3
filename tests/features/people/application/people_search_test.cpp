/*
 * Checks when a people search sends a request, what its state shows in the meantime, and how the
 * list of chosen people keeps its order. Two clocks are at work: settle moves the fake one that
 * the debounce waits on, while answered runs the real event loop until the backend's reply is in.
 * A test therefore sets the query, settles past the debounce and then waits for the answer, since
 * neither step does the other's work.
 */
#include "core/di/api_providers.h"
#include "features/people/application/people_providers.h"
#include "features/people/application/people_search.h"
#include "features/people/application/people_selection.h"
#include "features/people/people_backend.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// A people search over the dev backend; its debounce runs on a fake clock.
class PeopleSearchTest : public peopletest::PeopleBackendTest {
 protected:
  void SetUp() override {
    PeopleBackendTest::SetUp();
    repository = people();
    // A lambda cannot capture a member by name, so the monitor is copied to a local first.
    auto monitorNow = monitor;
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        peopleRepositoryProvider.overrideWithValue(std::shared_ptr<PeopleRepository>(repository)),
        connectionStatusProvider.overrideWith([monitorNow](Ref&) { return monitorNow->watch(); })});
    watching = container->listen(peopleSearchProvider(scope), [this](const PeopleSearchState& s) { states.append(s); });
    settle();
  }

  // Undoes the set-up in reverse: the subscription ends before its container, and the repository
  // outlives the container that hands it out.
  void TearDown() override {
    watching.close();
    container.reset();
    repository->dispose();
    PeopleBackendTest::TearDown();
  }

  std::shared_ptr<PeopleSearch> search() { return container->read(peopleSearchProvider(scope).notifier()); }
  PeopleSearchState now() { return container->read(peopleSearchProvider(scope)); }
  int searches() { return requestsTo(QStringLiteral("/api/v1/mobile/users/search")); }

  // Moves the fake clock first so that due timers can fire, then gives the event loop 30 ms of
  // real time to deliver what they started. With no argument it only does the latter.
  void settle(std::chrono::milliseconds wait = 0ms) {
    time.advance(wait);
    processEventsUntil([] { return false; }, 30ms);
  }
  bool answered() {
    return processEventsUntil([this] { return !now().isLoading(); }, 10s);
  }

  FakeTime time;
  const QString scope = QStringLiteral("newChat");
  std::shared_ptr<ApiPeopleRepository> repository;
  std::unique_ptr<ProviderContainer> container;
  ProviderSubscription watching;
  QList<PeopleSearchState> states;
};

TEST_F(PeopleSearchTest, TypingSendsOneSearchForTheWholeTextAfterThePause) {
  // The empty query ends in results as well, without using the search path: the count is still
  // zero further down.
  ASSERT_TRUE(answered());
  EXPECT_EQ(now().kind, PeopleSearchState::Kind::results);
  EXPECT_EQ(now().query, QString());

  search()->setQuery(QStringLiteral("a"));
  settle(100ms);
  search()->setQuery(QStringLiteral("an"));
  settle(100ms);
  search()->setQuery(QStringLiteral("ann "));
  // Each change starts the wait again. By now 449 ms have passed since "a" but only 249 since the
  // last text, so nothing has been sent; one more millisecond completes the 250. The query is sent
  // without its trailing blank.
  settle(249ms);
  EXPECT_EQ(searches(), 0);
  settle(1ms);
  ASSERT_TRUE(answered());
  EXPECT_EQ(searches(), 1);
  EXPECT_EQ(now().query, QStringLiteral("ann"));
  ASSERT_EQ(now().people().size(), 1);
  EXPECT_EQ(now().people()[0].id, QStringLiteral("user-anna"));

  // While the next search runs, the results stay; blanks around it change nothing.
  search()->setQuery(QStringLiteral(" ann"));
  EXPECT_FALSE(now().isLoading());
  search()->setQuery(QStringLiteral("anna k"));
  // Loading begins with the new text and not with the request, which is still waiting for the
  // debounce.
  EXPECT_TRUE(now().isLoading());
  EXPECT_EQ(now().people().size(), 1);
}

TEST_F(PeopleSearchTest, AnOlderAnswerArrivingLateChangesNothing) {
  ASSERT_TRUE(answered());
  // The scripted answer is used once, so it delays the first search by 600 ms and leaves the
  // second at normal speed.
  ScriptedAnswer slow;
  slow.path = QStringLiteral("/api/v1/mobile/users/search");
  slow.delayMs = 600;
  server().script(slow);
  search()->setQuery(QStringLiteral("bruno"));
  settle(PeopleSearch::debounce);
  search()->setQuery(QStringLiteral("eva"));
  settle(PeopleSearch::debounce);
  // The count is part of the condition so that the wait cannot end before both searches have gone
  // out.
  ASSERT_TRUE(processEventsUntil([&] { return searches() == 2 && !now().isLoading(); }, 10s));
  // Longer than the 600 ms delay, so the older answer has had its chance to overwrite the newer
  // one.
  processEventsUntil([] { return false; }, 800ms);
  EXPECT_EQ(now().query, QStringLiteral("eva"));
  ASSERT_EQ(now().people().size(), 1);
  EXPECT_EQ(now().people()[0].id, QStringLiteral("user-eva"));
}

TEST_F(PeopleSearchTest, OfflineSearchesRepeatWhenTheConnectionReturnsAndFailuresOnTheSameText) {
  ASSERT_TRUE(answered());
  // A gateway without the backend behind it: Qt would resend a dropped request itself.
  ScriptedAnswer drop;
  drop.path = QStringLiteral("/api/v1/mobile/users/search");
  // A 503 with a plain-text body counts as being offline, whereas the 500 with a JSON error
  // further down counts as a failed search.
  drop.status = 503;
  drop.rawBody = QByteArray("Service Unavailable");
  server().script(drop);
  search()->setQuery(QStringLiteral("grace"));
  settle(PeopleSearch::debounce);
  ASSERT_TRUE(answered());
  EXPECT_EQ(now().kind, PeopleSearchState::Kind::offline);
  // While offline, entering the same text again does nothing; the repeat waits for the connection.
  search()->setQuery(QStringLiteral("grace"));
  EXPECT_EQ(now().kind, PeopleSearchState::Kind::offline);

  // No query is set here: the report alone starts the search again, and it now reaches the real
  // backend because the scripted answer is spent.
  monitor->reportReachable();
  settle();
  ASSERT_TRUE(answered());
  EXPECT_EQ(now().kind, PeopleSearchState::Kind::results);
  EXPECT_EQ(now().people().size(), 1);

  ScriptedAnswer broken;
  broken.path = drop.path;
  broken.status = 500;
  broken.body = nlohmann::json{{"code", "ERROR"}, {"message", "broken"}};
  server().script(broken);
  search()->setQuery(QStringLiteral("farid"));
  settle(PeopleSearch::debounce);
  ASSERT_TRUE(answered());
  EXPECT_EQ(now().kind, PeopleSearchState::Kind::failed);
  // After a failure, unlike when offline, the same text is a request to try again, and it goes
  // through the debounce once more.
  search()->setQuery(QStringLiteral("farid"));
  EXPECT_TRUE(now().isLoading());
  settle(PeopleSearch::debounce);
  ASSERT_TRUE(answered());
  EXPECT_EQ(now().kind, PeopleSearchState::Kind::results);
}

TEST(PeopleSelectionTest, TogglesMoveToTheEndAndRemovingTheUnchosenIsSilent) {
  ProviderContainer container;
  int changes = 0;
  auto sub =
      container.listen(peopleSelectionProvider(QStringLiteral("newGroup")), [&](const QList<Person>&) { ++changes; });
  auto selection = container.read(peopleSelectionProvider(QStringLiteral("newGroup")).notifier());
  const Person a{"a", "A", "", "", std::nullopt, AccountStatus::active};
  const Person b{"b", "B", "", "", std::nullopt, AccountStatus::active};
  // Step by step the selection is a; a, b; b; b, a. Choosing someone again puts them at the end
  // and not back in their old place.
  selection->toggle(a);
  selection->toggle(b);
  selection->toggle(a);
  selection->toggle(a);
  EXPECT_EQ(selection->ids(), (QStringList{"b", "a"}));
  const int before = changes;
  // An id that was not chosen leaves the list as it was and tells no listener.
  selection->remove(QStringLiteral("zzz"));
  EXPECT_EQ(changes, before);
  selection->remove(QStringLiteral("b"));
  EXPECT_EQ(selection->ids(), QStringList{"a"});
  // Each key has a selection of its own, so the choices made for the new group do not show up
  // here.
  EXPECT_TRUE(container.read(peopleSelectionProvider(QStringLiteral("addMembers:c1"))).isEmpty());
}

}  // namespace
}  // namespace talvio
