/*
 * Tests the sticker feature against the dev backend: sets and images are read through
 * ApiStickerRepository, and the answers are compared with what the server counted and logged.
 * Repositories come from makeStickers, which also keeps them so that TearDown can dispose them
 * before the base fixture goes. Two tests put a ProviderContainer over the same repositories to
 * follow a sticker through the recent list and the panel. The image cache and the merging of
 * recent stickers are also tested on their own, without a backend.
 */
#include "core/di/di.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/data/message_backend.h"
#include "features/people/application/current_user_provider.h"
#include "features/stickers/application/sticker_providers.h"
#include "features/stickers/data/api_sticker_repository.h"
#include "features/stickers/data/sticker_image_cache.h"
#include "features/stickers/data/sticker_image_client.h"
#include "features/messages/domain/sticker_image_uri.h"
#include "features/stickers/presentation/sticker_image.h"
#include "features/stickers/presentation/sticker_panel.h"
#include "support/eventually.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using messagestest::kChat;
using messagestest::MessageBackendTest;

// The repositories made here share the client, monitor and feed of the base fixture, so each must
// be disposed while those still exist.
class StickerRepositoryTest : public MessageBackendTest {
 protected:
  // The defaults, 24 MiB for the cache and 1 MiB for one image, are wide enough not to matter. A
  // test about a limit passes its own: one byte less than three images need, or 64 bytes for a
  // single image.
  std::shared_ptr<ApiStickerRepository> makeStickers(qint64 maxCachedBytes = 24 * 1024 * 1024,
                                                     qint64 maxImageBytes = 1024 * 1024) {
    ApiStickerRepository::Inputs inputs;
    inputs.api = client;
    inputs.monitor = monitor;
    // Nothing here changes this signal, so for the repository the app stays in the foreground
    // during the whole test.
    inputs.foreground = std::make_shared<ValueForegroundSignal>(true);
    inputs.realtime = feed;
    // https only: the storage server of the dev backend serves https.
    inputs.storageRule = StorageAddressRule{};
    inputs.maxCachedBytes = maxCachedBytes;
    inputs.maxImageBytes = maxImageBytes;
    auto made = ApiStickerRepository::create(std::move(inputs));
    // Shared ownership keeps a repository alive after the test's own pointer is gone, even one
    // made in an inner block, so that TearDown can still dispose it.
    made_.push_back(made);
    return made;
  }

  void TearDown() override {
    // Disposing is a task, so it is waited for here, before the base class takes down what the
    // repository works with.
    for (const auto& stickers : made_) wait(stickers->dispose());
    made_.clear();
    MessageBackendTest::TearDown();
  }

  // Waits for the first list of the stream and returns it. After 15 seconds without one the answer
  // is an empty list, so a silent backend fails the caller's size check instead of hanging the
  // test. The subscription is declared after the variable its callback writes to and therefore
  // ends before it.
  QList<StickerPack> firstPacks(const std::shared_ptr<ApiStickerRepository>& stickers) {
    std::optional<QList<StickerPack>> packs;
    Subscription watching = stickers->watchPacks().listen([&](const QList<StickerPack>& list) { packs = list; });
    processEventsUntil([&] { return packs.has_value(); }, std::chrono::seconds(15));
    return packs.value_or(QList<StickerPack>{});
  }

  // The server's own count of the stickers it handed out. An image answered from memory leaves it
  // unchanged, which is how the tests tell a cache hit from a load.
  int served() { return server().control("GET", QStringLiteral("/control/stickers/served"))["served"].get<int>(); }
  nlohmann::json storageRequests() { return server().control("GET", QStringLiteral("/control/storage"))["requests"]; }

  static QString uriOf(const QString& pack, const QString& sticker) { return StickerImageUri::of(pack, sticker); }

  std::vector<std::shared_ptr<ApiStickerRepository>> made_;
};

TEST_F(StickerRepositoryTest, PacksListTheCatalogueWithOwnSetsEnabledAndOtherSetsFetchedWhole) {
  const QList<StickerPack> packs = firstPacks(makeStickers());
  // An assertion, not an expectation: the lines below index the list and must not run on a shorter
  // one.
  ASSERT_EQ(packs.size(), 3);
  EXPECT_EQ(packs[0].id, QStringLiteral("set-waves"));
  EXPECT_TRUE(packs[0].isEnabledForMe);
  EXPECT_EQ(packs[0].stickers.size(), 4);
  EXPECT_EQ(packs[0].stickers[0].imageUrl, uriOf(QStringLiteral("set-waves"), QStringLiteral("wave-hi")));
  EXPECT_EQ(packs[0].stickers[0].altText, QStringLiteral("👋"));
  // A catalogue summary comes without stickers: the set's own answer fills them in.
  EXPECT_EQ(packs[1].id, QStringLiteral("set-office"));
  EXPECT_FALSE(packs[1].isEnabledForMe);
  EXPECT_EQ(packs[1].stickers.size(), 3);
  // A set without stickers stays in the repository's list; leaving it out is up to the panel.
  EXPECT_TRUE(packs[2].stickers.isEmpty());
}

TEST_F(StickerRepositoryTest, ImagesComeFromSignedStorageWithoutTheSessionAndOnceFromMemory) {
  auto stickers = makeStickers();
  firstPacks(stickers);
  const QString uri = uriOf(QStringLiteral("set-waves"), QStringLiteral("wave-hi"));
  const Result<QByteArray> first = wait(stickers->stickerImage(uri));
  ASSERT_TRUE(first.ok()) << first.toString().toStdString();
  // The signature's first bytes show that the image itself came back, not an error page. The hex
  // escape ends before P, which is no hex digit.
  EXPECT_TRUE(first.ok()->value.startsWith("\x89PNG"));
  const Result<QByteArray> again = wait(stickers->stickerImage(uri));
  ASSERT_TRUE(again.ok());
  // Two reads and one image served: the second read was answered from memory.
  EXPECT_EQ(served(), 1);
  const nlohmann::json requests = storageRequests();
  ASSERT_EQ(requests.size(), 1u);
  // The signed address has to be enough for storage. The session's token and the device id belong
  // to the API and must not travel to another server.
  EXPECT_FALSE(requests[0]["headers"].contains("authorization"));
  EXPECT_FALSE(requests[0]["headers"].contains("x-device-id"));
}

TEST_F(StickerRepositoryTest, OnlyStickerUrisAreResolvedAndOnlyHttpsStorageAddressesAreFetched) {
  const QUrl storage(server().storageOrigin());
  // Uses the port storage really listens on, so a request sent by mistake could show up in the
  // server's log.
  const QString loopbackHttp =
      QStringLiteral("http://127.0.0.1:%1/stickers/set-waves/wave-hi.png").arg(storage.port());
  // The cases are refused at two points. Without a signedUrl the address passed in is itself no
  // sticker URI; with one, the URI is good but the set's answer names an address that must not be
  // fetched.
  struct Case {
    const char* name;
    QString address;
    std::optional<QString> signedUrl;  // what the set answers for the sticker
  };
  const std::vector<Case> cases{
      {"a web address", QStringLiteral("https://127.0.0.1:%1/stickers/set-waves/wave-hi.png").arg(storage.port()),
       std::nullopt},
      {"a local file", QStringLiteral("file:///etc/passwd"), std::nullopt},
      {"another scheme's path", QStringLiteral("talvio-stickers://sticker/set-waves/wave-hi"), std::nullopt},
      {"a signed address over plain http", uriOf(QStringLiteral("set-waves"), QStringLiteral("wave-hi")),
       QStringLiteral("http://media.example.invalid/wave-hi.png")},
      {"a loopback address over plain http in a build that asks for https",
       uriOf(QStringLiteral("set-waves"), QStringLiteral("wave-hi")), loopbackHttp},
      {"a signed address with user info", uriOf(QStringLiteral("set-waves"), QStringLiteral("wave-hi")),
       QStringLiteral("https://user:pw@127.0.0.1:%1/stickers/set-waves/wave-hi.png").arg(storage.port())},
      {"a signed local file", uriOf(QStringLiteral("set-waves"), QStringLiteral("wave-hi")),
       QStringLiteral("file:///etc/passwd")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new repository for each case, so that no set or image read in an earlier case can answer
    // this one.
    auto stickers = makeStickers();
    if (c.signedUrl) {
      ScriptedAnswer answer;
      // Replaces the server's answer for the whole set, because the image's address is taken from
      // the sticker's url in it.
      answer.path = QStringLiteral("/api/v1/mobile/sticker-sets/set-waves");
      answer.status = 200;
      // The extra pair of braces around the sticker makes the value an array with one object.
      // Without it the JSON library would read the three pairs as the object itself.
      answer.body = nlohmann::json{{"id", "set-waves"},
                                   {"name", "Waves"},
                                   {"stickers", {{{"id", "wave-hi"}, {"setId", "set-waves"},
                                                  {"url", c.signedUrl->toStdString()}}}}};
      server().script(answer);
    }
    const Result<QByteArray> image = wait(stickers->stickerImage(c.address));
    ASSERT_TRUE(image.err());
    // Both kinds of refusal end in the same failure, so a caller needs no special case for a bad
    // address.
    EXPECT_TRUE(image.err()->failure.is<AppFailureNotFound>());
  }
  // The refusal has to come before the request: storage saw nothing in any of the cases.
  EXPECT_TRUE(storageRequests().empty());
}

// Room for 3 images and 100 bytes; whichever bound is reached first evicts.
TEST(StickerImageCacheTest, EvictsTheLeastRecentlyUsedByBytesAndByCount) {
  StickerImageCache cache(3, 100);
  cache.put(QStringLiteral("a"), QByteArray(40, 'a'));
  cache.put(QStringLiteral("b"), QByteArray(40, 'b'));
  // Taking an image counts as using it. Without this line a would be the oldest and would go in
  // place of b.
  ASSERT_TRUE(cache.take(QStringLiteral("a")));
  // 120 bytes would pass the budget: b, the least recently used, goes.
  cache.put(QStringLiteral("c"), QByteArray(40, 'c'));
  EXPECT_TRUE(cache.contains(QStringLiteral("a")));
  EXPECT_FALSE(cache.contains(QStringLiteral("b")));
  EXPECT_TRUE(cache.contains(QStringLiteral("c")));
  EXPECT_EQ(cache.bytes(), 80);
  // Larger than the whole budget: never kept, and nothing else goes for it.
  cache.put(QStringLiteral("huge"), QByteArray(101, 'h'));
  EXPECT_FALSE(cache.contains(QStringLiteral("huge")));
  EXPECT_EQ(cache.count(), 2);
  // The count bound holds too.
  cache.put(QStringLiteral("d"), QByteArray(5, 'd'));
  // a, c and d hold 85 bytes, so e would fit by size, but it would be the fourth image. The least
  // recently used is now a, and it goes.
  cache.put(QStringLiteral("e"), QByteArray(5, 'e'));
  EXPECT_EQ(cache.count(), 3);
  EXPECT_FALSE(cache.contains(QStringLiteral("a")));
  cache.drop(QStringLiteral("e"));
  // 40 for c and 5 for d are left: dropping an image gives its bytes back to the budget.
  EXPECT_EQ(cache.bytes(), 45);
}

TEST_F(StickerRepositoryTest, TheByteBudgetEvictsImagesAndTheyLoadAgainWhenAskedFor) {
  const QStringList ids{QStringLiteral("wave-hi"), QStringLiteral("wave-ok"), QStringLiteral("wave-love")};
  qint64 total = 0;
  {
    // Learns the sizes from the server with a repository of its own, so the one under test starts
    // with an empty cache.
    auto measuring = makeStickers();
    for (const QString& id : ids) {
      const Result<QByteArray> image = wait(measuring->stickerImage(uriOf(QStringLiteral("set-waves"), id)));
      ASSERT_TRUE(image.ok());
      total += image.ok()->value.size();
    }
  }
  // One byte short of all three images. Storing the third pushes out the first, and that is enough
  // whatever its size, so two remain.
  auto stickers = makeStickers(total - 1);
  for (const QString& id : ids) ASSERT_TRUE(wait(stickers->stickerImage(uriOf(QStringLiteral("set-waves"), id))).ok());
  EXPECT_EQ(stickers->imageCache().count(), 2);
  EXPECT_LE(stickers->imageCache().bytes(), total - 1);
  const int before = served();
  // The image stored last is still held, so the server's count stays as it was. The first one was
  // evicted and costs exactly one more load.
  ASSERT_TRUE(wait(stickers->stickerImage(uriOf(QStringLiteral("set-waves"), ids[2]))).ok());
  EXPECT_EQ(served(), before);
  ASSERT_TRUE(wait(stickers->stickerImage(uriOf(QStringLiteral("set-waves"), ids[0]))).ok());
  EXPECT_EQ(served(), before + 1);
}

TEST_F(StickerRepositoryTest, AnImageOverThePerImageCapIsRefused) {
  // The cache keeps its wide default budget, so only the cap of 64 bytes for one image can be the
  // reason for the refusal.
  auto stickers = makeStickers(24 * 1024 * 1024, 64);
  const Result<QByteArray> image =
      wait(stickers->stickerImage(uriOf(QStringLiteral("set-waves"), QStringLiteral("wave-hi"))));
  ASSERT_TRUE(image.err());
  EXPECT_TRUE(image.err()->failure.is<AppFailureNotFound>());
  // A refused image must not take up room in the cache either.
  EXPECT_EQ(stickers->imageCache().count(), 0);
}

TEST_F(StickerRepositoryTest, SendingAStickerReachesTheBackendAndComesBackAsRecent) {
  auto stickers = makeStickers();
  // The notifier and the test work on the same repositories, so what is sent through the container
  // can be checked at the server and in the streams.
  ProviderContainer container({
      messageRepositoryProvider.overrideWithValue(std::shared_ptr<MessageRepository>(repository)),
      stickerRepositoryProvider.overrideWithValue(std::shared_ptr<StickerRepository>(stickers)),
      currentUserIdProvider.overrideWithValue(std::optional<QString>(messagestest::kMe)),
  });
  // Started before the send, so that the message can go out to the backend.
  sender->start();
  // Held to the end of the test, so the provider has a listener through all the separate reads
  // below.
  auto keep = container.listen(recentStickersProvider, [](const QList<Sticker>&) {});
  const Sticker sticker{QStringLiteral("wave-ok"), QStringLiteral("set-waves"),
                        uriOf(QStringLiteral("set-waves"), QStringLiteral("wave-ok")), QStringLiteral("👌")};
  container.read(recentStickersProvider.notifier())->send(kChat, sticker);
  // The panel shows it in front at once.
  ASSERT_FALSE(container.read(recentStickersProvider).isEmpty());
  EXPECT_EQ(container.read(recentStickersProvider).first(), sticker);
  ASSERT_EVENTUALLY(!server().requests(QStringLiteral("POST"), QStringLiteral("/api/v1/mobile/chats/chat-anna/messages"))
                         .empty());
  const auto posted =
      server().requests(QStringLiteral("POST"), QStringLiteral("/api/v1/mobile/chats/chat-anna/messages")).back();
  EXPECT_EQ(posted["body"]["type"], "STICKER");
  EXPECT_EQ(posted["body"]["stickerId"], "wave-ok");
  // The server tells of the change; the recent stickers are read again.
  feed->eventsOut.add(StickersChangedEvent{StickerScope::recent});
  // The server lists it among the recent stickers, with its set.
  std::optional<QList<Sticker>> recent;
  // Collects the server's view directly from the repository, apart from the notifier, whose list
  // already has the sticker in front.
  Subscription watching = stickers->watchRecentStickers().listen([&](const QList<Sticker>& list) { recent = list; });
  ASSERT_EVENTUALLY(recent.has_value() && !recent->isEmpty());
  EXPECT_EQ(recent->first().id, QStringLiteral("wave-ok"));
  EXPECT_EQ(recent->first().packId, QStringLiteral("set-waves"));
  // Once the server's list has it, the panel keeps it once, in the server's order.
  ASSERT_EVENTUALLY(container.read(recentStickersProvider.notifier())->sentHere().isEmpty());
  // The sticker was both sent here and listed by the server; merged, it must not appear twice.
  EXPECT_EQ(container.read(recentStickersProvider).size(), 1);
}

TEST_F(StickerRepositoryTest, ThePanelShowsEnabledPacksAndPicksStickersOnTheirTab) {
  auto stickers = makeStickers();
  ProviderContainer container({
      messageRepositoryProvider.overrideWithValue(std::shared_ptr<MessageRepository>(repository)),
      stickerRepositoryProvider.overrideWithValue(std::shared_ptr<StickerRepository>(stickers)),
      currentUserIdProvider.overrideWithValue(std::optional<QString>(messagestest::kMe)),
  });
  QList<Sticker> picked;
  StickerPanel panel(container, StickerPanelLayout::desktop, [&](const Sticker& s) { picked.append(s); });
  panel.resize(420, 320);
  panel.show();
  // The packs arrive over the network, so the first tab is waited for. Once it is there the list
  // has been laid out, and the tabs that must be missing can be checked without waiting.
  ASSERT_EVENTUALLY(panel.findChild<QWidget*>(QStringLiteral("stickers.tab.set-waves")) != nullptr);
  // Only enabled packs with stickers get a tab; without recent stickers the first pack shows.
  EXPECT_EQ(panel.findChild<QWidget*>(QStringLiteral("stickers.tab.set-office")), nullptr);
  EXPECT_EQ(panel.findChild<QWidget*>(QStringLiteral("stickers.tab.set-empty")), nullptr);
  EXPECT_EQ(panel.shownPackId(), QStringLiteral("set-waves"));
  StickerButton* button = nullptr;
  // The assignment sits inside the condition, so the pointer found by the successful poll is the
  // one used below.
  ASSERT_EVENTUALLY((button = panel.findChild<StickerButton*>(QStringLiteral("stickers.sticker.wave-hi"))) != nullptr);
  EXPECT_EQ(button->accessibleLabel(), QStringLiteral("Send sticker: 👋"));
  // The button exists before its picture does; the image is loaded separately and waited for.
  ASSERT_EVENTUALLY(button->findChild<StickerImage*>()->hasImage());
  // Presses the button as assistive technology would. The callback runs within the call, so the
  // pick can be checked right after it.
  ASSERT_TRUE(button->accessiblePress());
  ASSERT_EQ(picked.size(), 1);
  EXPECT_EQ(picked.first().id, QStringLiteral("wave-hi"));
  // The first pick keeps the panel on the tab it was made on.
  EXPECT_EQ(container.read(stickerPanelTabProvider), (StickerPanelChoice{true, QStringLiteral("set-waves")}));
}

// merged() changes the list it is given: a sticker the server lists is taken out of sentHere, one
// it does not list yet stays there and is shown first.
TEST(RecentStickersTest, MergingKeepsStickersSentHereInFrontUntilTheServerListsThem) {
  auto make = [](const char* id) {
    return Sticker{QString::fromLatin1(id), QStringLiteral("p"), StickerImageUri::of(QStringLiteral("p"), id), {}};
  };
  QList<Sticker> sentHere{make("c")};
  EXPECT_EQ(RecentStickers::merged(sentHere, {make("a"), make("b")}), (QList<Sticker>{make("c"), make("a"), make("b")}));
  EXPECT_EQ(sentHere.size(), 1);
  // Now the server has c, so the result is the server's list as it stands and nothing is left to
  // put in front.
  EXPECT_EQ(RecentStickers::merged(sentHere, {make("c"), make("a"), make("b")}),
            (QList<Sticker>{make("c"), make("a"), make("b")}));
  EXPECT_TRUE(sentHere.isEmpty());
  QList<Sticker> two{make("x"), make("y")};
  QList<Sticker> server;
  // The temporary byte array lives until the end of the full expression, so the pointer passed to
  // make stays valid while it is read.
  for (int i = 0; i < 10; ++i) server.append(make(QByteArray::number(i).constData()));
  const QList<Sticker> shown = RecentStickers::merged(two, server);
  // Two sent here and ten from the server make twelve, cut to ten: x, y and then 0 to 7. The cut
  // falls on the server's end of the list, not on what was just sent.
  ASSERT_EQ(shown.size(), 10);
  EXPECT_EQ(shown[0].id, QStringLiteral("x"));
  EXPECT_EQ(shown[9].id, QStringLiteral("7"));
}

}  // namespace
}  // namespace talvio
