/*
 * Drives global search end to end against the dev backend, then checks the pure helpers that shape
 * its result rows. In the backend tests, messages or people are seeded over control requests, a
 * query is typed into the chat list's query notifier, and the search providers publish states that
 * the tests wait for. Scripted answers stand in for the backend where a late or failing reply is
 * needed, and the recorded requests show what was really asked. The row tests need neither a
 * container nor a server: they pass values in and compare what comes back.
 */
#include "core/di/api_providers.h"
#include "core/di/di.h"
#include "features/chats/application/chat_list_providers.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/data/message_backend.h"
#include "features/people/application/current_user_provider.h"
#include "features/people/application/people_providers.h"
#include "features/people/data/api/api_people_repository.h"
#include "features/search/application/global_search.h"
#include "features/search/domain/search_rows.h"
#include "support/eventually.h"

#include <gtest/gtest.h>

#include <set>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using messagestest::kChat;
using messagestest::kMe;
using messagestest::MessageBackendTest;

// Puts a provider container over the message backend fixture, with real repositories for messages
// and people and fixed values for the rest. The chat list is a single default-constructed read, so
// hits come from the repositories and not from loaded chats.
class GlobalSearchTest : public MessageBackendTest {
 protected:
  void SetUp() override {
    // The base has to run first: the client, monitor and message repository used below come from
    // it.
    MessageBackendTest::SetUp();
    ApiPeopleRepository::Inputs inputs;
    inputs.api = client;
    inputs.monitor = monitor;
    inputs.live = std::make_shared<ValueForegroundSignal>(true);
    // The coroutine lambda captures nothing, so it holds no reference to a closure that could be
    // gone when it resumes.
    inputs.myId = []() -> QCoro::Task<std::optional<QString>> { co_return kMe; };
    people = std::make_shared<ApiPeopleRepository>(std::move(inputs));
    // Copied to a local so that the override below captures the monitor itself and not the
    // fixture.
    auto status = monitor;
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        messageRepositoryProvider.overrideWithValue(std::shared_ptr<MessageRepository>(repository)),
        peopleRepositoryProvider.overrideWithValue(std::shared_ptr<PeopleRepository>(people)),
        connectionStatusProvider.overrideWith([status](Ref&) { return status->watch(); }),
        chatListReadProvider.overrideWith([](Ref&) { return Stream<ChatListRead>::of({ChatListRead{}}); }),
        currentUserIdProvider.overrideWithValue(std::optional<QString>(kMe)),
    });
  }

  void TearDown() override {
    // The container goes first because its overrides share the repositories, and the base fixture
    // is taken down last, once nothing here uses what it provides.
    container.reset();
    people.reset();
    MessageBackendTest::TearDown();
  }

  // Sets the whole text at once, as one change of the query; the search providers pick it up from
  // this shared notifier.
  void type(const QString& text) { container->read(chatListQueryProvider.notifier())->set(text); }

  // Seeds `count` messages in the chat on the backend: texts "message N", or files "report-N.pdf".
  void seed(const QString& chatId, int count, const char* kind = "TEXT") {
    server().control("POST", QStringLiteral("/control/messages"),
                     {{"chatId", chatId.toStdString()}, {"count", count}, {"type", kind}});
  }

  // Reads the chat's thread once, so its messages are stored on this device.
  void storeThread(const QString& chatId) {
    // Stays true once a long enough list has been seen, whatever is emitted later. The limit is
    // above the three messages the callers seed, so the chat must hold at least one more for this
    // to be met.
    bool stored = false;
    Subscription watching =
        repository->watchMessages(chatId).listen([&](const QList<Message>& list) { stored = stored || list.size() > 3; });
    processEventsUntil([&] { return stored; }, std::chrono::seconds(15));
  }

  // The log grows over a test, so callers look at its end for the latest request.
  nlohmann::json searchRequests() { return server().requests(QStringLiteral("GET"), QStringLiteral("/api/v1/mobile/search")); }

  std::shared_ptr<ApiPeopleRepository> people;
  std::unique_ptr<ProviderContainer> container;
};

TEST_F(GlobalSearchTest, StoredHitsShowFirstAndTheBackendsAnswerReplacesThem) {
  seed(kChat, 3);
  storeThread(kChat);
  // The backend answers late, and with nothing: what shows before it came from this device.
  ScriptedAnswer late;
  late.path = QStringLiteral("/api/v1/mobile/search");
  // The delay leaves a window in which the stored hits are published while the request is still
  // pending.
  late.delayMs = 1500;
  late.status = 200;
  late.body = nlohmann::json{{"messages", {{"items", nlohmann::json::array()}, {"hasMore", false}}},
                             {"media", {{"items", nlohmann::json::array()}, {"hasMore", false}}},
                             {"files", {{"items", nlohmann::json::array()}, {"hasMore", false}}}};
  server().script(late);
  // Keeps each published state, since the one with local hits has been replaced by the time the
  // test looks for it.
  std::vector<GlobalMessageResults> seen;
  auto keep = container->listen(globalSearchProvider, [&](const GlobalMessageResults& r) { seen.push_back(r); }, true);
  type(QStringLiteral("message"));
  // Comparing the query as well keeps a finished state of the initial empty query from ending the
  // wait early.
  ASSERT_EVENTUALLY(!seen.empty() && !seen.back().loading && seen.back().query == QStringLiteral("message"));
  // Looks through the history for a state that was still loading yet already had hits; only this
  // device could have supplied them.
  const auto local = std::find_if(seen.begin(), seen.end(), [](const GlobalMessageResults& r) {
    return r.loading && r.query == QStringLiteral("message") && !r.hits.isEmpty();
  });
  ASSERT_NE(local, seen.end()) << "no stored hits were shown while the backend was asked";
  EXPECT_FALSE(local->hits.first().isSnippet);
  // The backend's empty answer replaces the stored hits and is not merged with them, although the
  // seeded texts do match.
  EXPECT_TRUE(seen.back().hits.isEmpty());
  EXPECT_FALSE(seen.back().failure.has_value());
}

TEST_F(GlobalSearchTest, ShortQueriesAreAnsweredLocallyAndQueryTextKeepsItsPlusSigns) {
  seed(kChat, 3);
  storeThread(kChat);
  auto keep = container->listen(globalSearchProvider, [](const GlobalMessageResults&) {});
  // One character is below the length at which the backend is asked, so the search finishes with
  // stored hits alone and the request log stays empty.
  type(QStringLiteral("m"));
  ASSERT_EVENTUALLY(container->read(globalSearchProvider).query == QStringLiteral("m") &&
                    !container->read(globalSearchProvider).loading);
  EXPECT_FALSE(container->read(globalSearchProvider).hits.isEmpty());
  EXPECT_TRUE(searchRequests().empty());

  // Each symbol has a meaning in a URL query: a bare plus can be read as a space, while & and =
  // split parameters. The backend must receive the text unchanged.
  type(QStringLiteral("c++ & a=b"));
  // Waits for the request and for the state, because the previous query's finished state would
  // otherwise satisfy the loading check.
  ASSERT_EVENTUALLY(!searchRequests().empty() &&
                    container->read(globalSearchProvider).query == QStringLiteral("c++ & a=b") &&
                    !container->read(globalSearchProvider).loading);
  EXPECT_EQ(searchRequests().back()["query"]["q"], "c++ & a=b");
}

TEST_F(GlobalSearchTest, EmptyingTheQueryResetsTheFilterAndPublishesNothing) {
  auto keep = container->listen(globalSearchProvider, [](const GlobalMessageResults&) {});
  auto keepFilter = container->listen(globalSearchFilterProvider, [](const SearchFilter&) {});
  type(QStringLiteral("message"));
  // Moves the filter away from its default first, so that the reset below is a visible change.
  container->read(globalSearchFilterProvider.notifier())->select(SearchFilter::files);
  // Blanks alone count as an empty query: the filter returns to all and the published query is
  // empty, not three spaces.
  type(QStringLiteral("   "));
  EXPECT_EVENTUALLY(container->read(globalSearchFilterProvider) == SearchFilter::all);
  EXPECT_EVENTUALLY(container->read(globalSearchProvider).query.isEmpty());
  EXPECT_FALSE(container->read(globalSearchProvider).loading);
}

// Drives one tab's pager: first page, a failing next page, then the retry.
template <class T, class Read, class More, class Retry>
void pageWithAFailure(GlobalSearchTest& test, DevServer& server, Read read, More loadMore, Retry retry,
                      std::function<QString(const T&)> keyOf) {
  // A cursor on the first page means more is to come, which the rest of the helper depends on. A
  // failed ASSERT here returns from this helper only, and the calling test goes on.
  ASSERT_EVENTUALLY(!read().loading && read().nextCursor.has_value());
  ASSERT_EQ(read().items.size(), 50);
  ScriptedAnswer failing;
  failing.path = QStringLiteral("/api/v1/mobile/search");
  failing.status = 500;
  failing.body = nlohmann::json{{"statusCode", 500}, {"message", "down"}};
  // Scripted only after the first page has arrived, so the failure meets the next request. It is
  // used up by that one, which is why the retry gets a real page.
  server.script(failing);
  loadMore();
  ASSERT_EVENTUALLY(!read().loadingMore && read().moreFailure.has_value());
  EXPECT_TRUE(read().moreFailure.has_value());
  // A failed page costs nothing already loaded: the 50 items and the cursor stay, so the retry can
  // continue from the same place.
  EXPECT_EQ(read().items.size(), 50);
  EXPECT_TRUE(read().nextCursor.has_value());
  // While the failure stands, scrolling must not ask again by itself; retry is the way on.
  EXPECT_FALSE(read().canLoadMore());
  retry();
  // No cursor left marks the second page as the last one.
  ASSERT_EVENTUALLY(!read().loadingMore && !read().nextCursor.has_value());
  EXPECT_FALSE(read().moreFailure.has_value());
  EXPECT_GT(read().items.size(), 50);
  // A set drops duplicates, so equal sizes prove that no item came back on both pages.
  std::set<QString> keys;
  for (const T& item : read().items) keys.insert(keyOf(item));
  EXPECT_EQ(keys.size(), std::size_t(read().items.size()));
  // The failed page and its retry asked for the same cursor.
  const auto asked = server.requests(QStringLiteral("GET"), QStringLiteral("/api/v1/mobile/search"));
  // At least three requests: the first page, the failed one and its retry. The last two must both
  // carry cursor 50, the number of items already held.
  ASSERT_GE(asked.size(), 3u);
  EXPECT_EQ(asked[asked.size() - 1]["query"]["cursor"], "50");
  EXPECT_EQ(asked[asked.size() - 2]["query"]["cursor"], "50");
  (void)test;
}

TEST_F(GlobalSearchTest, PeopleMessagesAndFilesPageOnAndRecoverFromAFailedPage) {
  nlohmann::json users = nlohmann::json::array();
  // Sixty matches against a page of 50 leave ten for the second page, enough to need exactly one
  // more load.
  for (int i = 0; i < 60; ++i) users.push_back({{"id", "user-zed-" + std::to_string(i)}, {"firstName", "Zed"},
                                                {"lastName", "Tester" + std::to_string(i)}});
  server().control("POST", QStringLiteral("/control/people"), {{"users", users}});
  seed(kChat, 60);
  seed(QStringLiteral("chat-bruno"), 60, "FILE");
  {
    SCOPED_TRACE("people");
    type(QStringLiteral("Zed"));
    auto keep = container->listen(globalPeoplePagesProvider, [](const PagedSearchResults<Person>&) {});
    // The item type is spelled out because it cannot be deduced from a lambda passed as a
    // std::function.
    pageWithAFailure<Person>(
        *this, server(), [&] { return container->read(globalPeoplePagesProvider); },
        [&] { container->read(globalPeoplePagesProvider.notifier())->loadMore(); },
        [&] { container->read(globalPeoplePagesProvider.notifier())->retry(); },
        [](const Person& p) { return p.id; });
  }
  // Messages and files share one provider family, so the same steps run once for each section with
  // a query that fits its seeded texts.
  for (const auto& [section, query] : {std::pair{MessageSearchSection::messages, QStringLiteral("message")},
                                       std::pair{MessageSearchSection::files, QStringLiteral("report")}}) {
    SCOPED_TRACE(nameOf(section).toStdString());
    type(query);
    const auto provider = globalSectionPagesProvider(section);
    auto keep = container->listen(provider, [](const PagedSearchResults<MessageSearchHit>&) {});
    pageWithAFailure<MessageSearchHit>(
        *this, server(), [&] { return container->read(provider); },
        [&] { container->read(provider.notifier())->loadMore(); },
        [&] { container->read(provider.notifier())->retry(); },
        [](const MessageSearchHit& hit) { return searchHitIdentity(hit); });
    // Checked over both pages, so a hit of the wrong kind on the second page is caught too.
    for (const MessageSearchHit& hit : container->read(provider).items) {
      EXPECT_TRUE(GlobalMessageResults::belongsTo(hit.message.content, section));
    }
  }
}

TEST(SearchRowsTest, SnippetsKeepTwelveCharactersBeforeALateFirstMatch) {
  const QString text = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
  // The match starts at 25, so the cut falls at 25 - 12 = 13. The ellipsis adds one character in
  // front, which moves the range to 25 - 13 + 1 = 13 and 28 - 13 + 1 = 16. Range ends are
  // exclusive.
  const SearchSnippet late = searchSnippet(text, {{25, 28}});
  EXPECT_EQ(late.text, QString(QChar(0x2026)) + text.mid(13));
  EXPECT_EQ(late.ranges, (QList<SearchRange>{{13, 16}}));
  // The line break becomes a space of the same length, so ranges need no shift. This range lies
  // past the nine characters and still comes back as given: limiting it is left to
  // clampedSearchRanges.
  const SearchSnippet early = searchSnippet(QStringLiteral("line\nnext"), {{24, 26}});
  EXPECT_EQ(early.text, QStringLiteral("line next"));
  EXPECT_EQ(early.ranges, (QList<SearchRange>{{24, 26}}));
  // With length 8, {3,4} starts inside the previous range, so its start rises to 5 and its end
  // follows. {9,1} is pulled back to 8 and its end raised to match. Overlapping or reversed ranges
  // become empty but are not dropped.
  EXPECT_EQ(clampedSearchRanges({{2, 5}, {3, 4}, {9, 1}}, 8), (QList<SearchRange>{{2, 5}, {5, 5}, {8, 8}}));
}

TEST(SearchRowsTest, ChatsMatchingLeavesOutPeopleListedAboveAndNeedsEveryTerm) {
  Chat abby;
  abby.id = QStringLiteral("c1");
  abby.kind = DirectChatKind{QStringLiteral("u-abby"), QStringLiteral("Abby"), std::nullopt};
  Chat road;
  road.id = QStringLiteral("c2");
  road.kind = GroupChatKind{QStringLiteral("Abbey Road")};
  const QList<Chat> chats{abby, road};
  // Both names match "ab", but the direct chat is left out because its person's id is in the
  // exclusion list. The next line shows it returning once that list is empty.
  EXPECT_EQ(chatsMatching(chats, QStringLiteral("ab"), {QStringLiteral("u-abby")}).size(), 1);
  EXPECT_EQ(chatsMatching(chats, QStringLiteral("ab"), {}).size(), 2);
  // Terms may come in any order and may be the start of a word, but each must match: Abby has no
  // "road".
  EXPECT_EQ(chatsMatching(chats, QStringLiteral("road abb"), {}).first().id, QStringLiteral("c2"));
  // A blank query has no terms and yields no chats, not all of them.
  EXPECT_TRUE(chatsMatching(chats, QStringLiteral("   "), {}).isEmpty());
}

TEST(SearchRowsTest, RepeatedHitsOfOneMessageAreKeyedByAttachment) {
  auto hitWith = [](const char* attachmentId) {
    MessageSearchHit hit;
    hit.message.id = QStringLiteral("m1");
    Attachment attachment;
    attachment.id = QString::fromLatin1(attachmentId);
    hit.message.content = FileContent{attachment, std::nullopt};
    return hit;
  };
  // The first hit of a message is keyed by the message id alone; a repeat adds its attachment id,
  // which keeps the row keys unique.
  const auto keyed = keyedHits({hitWith("a1"), hitWith("a2")});
  ASSERT_EQ(keyed.size(), 2);
  EXPECT_EQ(keyed[0].first, QStringLiteral("search.hit.m1"));
  EXPECT_EQ(keyed[1].first, QStringLiteral("search.hit.m1.a2"));
}

}  // namespace
}  // namespace talvio
