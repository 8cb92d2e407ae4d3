/*
 * Runs the local cache over an opened test database and checks what it answers and what it writes
 * back. Tests store chats and messages through the DAOs, call the cache, then look at its result
 * or at the stored row. The fixture's session and remote person feed the loader of the user's own
 * identity, and a counter shows when that loader went to the backend. The last test covers, apart
 * from the cache, the queue that runs work for one key in turn.
 */
#include "shared/store/daos/chats_dao.h"
#include "shared/store/daos/messages_dao.h"
#include "shared/store/daos/people_dao.h"
#include "shared/store/store_fixture.h"
#include "core/sync/keyed_serial_queue.h"
#include "shared/local_cache/local_cache.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// Offsets in the helpers are milliseconds from this instant, and the fake clock starts here too.
const QDateTime kBase = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);

Attachment attachment(const QString& id, const QString& mime) {
  Attachment a;
  a.id = id;
  a.mimeType = mime;
  return a;
}

Message message(const QString& clientId, const QString& sender, qint64 offsetMs, MessageContent content,
                MessageStatus status = MessageStatus::sent) {
  Message m;
  m.clientId = clientId;
  m.chatId = QStringLiteral("c1");
  m.senderId = sender;
  m.sentAt = kBase.addMSecs(offsetMs);
  m.status = status;
  m.content = std::move(content);
  return m;
}

MessagePreview previewOf(const QString& senderId, const QString& name, qint64 offsetMs, MessageContent content) {
  MessagePreview p;
  p.sender = PersonRef{senderId, name};
  p.sentAt = kBase.addMSecs(offsetMs);
  p.content = std::move(content);
  return p;
}

// Sets updatedAt to the base time whatever the preview holds, so a later value on a returned chat
// comes from the cache.
Chat directChat(std::optional<MessagePreview> last) {
  DirectChatKind kind;
  kind.peerId = QStringLiteral("peer");
  kind.peerName = QStringLiteral("Peer Name");
  Chat c;
  c.id = QStringLiteral("c1");
  c.kind = kind;
  c.updatedAt = kBase;
  c.lastMessage = std::move(last);
  return c;
}

MessageContent text(const QString& t) { return TextContent{t}; }
// The attachment id is the same for all recordings, so a match by id alone would show up in the
// tests.
MessageContent voice(std::chrono::microseconds duration) {
  return VoiceContent{attachment(QStringLiteral("v"), QStringLiteral("audio/ogg")), duration, {}};
}

class LocalCacheTest : public StoreTest {
 protected:
  void SetUp() override {
    db_ = openReady();
    auto database = SharedResult<std::shared_ptr<TalvioDatabase>>::ready(db_);
    cache_ = std::make_unique<LocalCache>(database,
                                          makeOwnPersonLoader(
                                              [this]() -> QCoro::Task<std::optional<QString>> {
                                                const std::optional<QString> session = session_;
                                                co_return session;
                                              },
                                              [this](QString id) -> QCoro::Task<Result<Person>> {
                                                // Counted before the outcome is decided, so lookups
                                                // that find nobody count too.
                                                ++remoteLookups_;
                                                if (remote_ && remote_->id == id) co_return Ok<Person>{*remote_};
                                                co_return Err{AppFailure::notFound()};
                                              },
                                              database, clock_),
                                          clock_);
  }

  void store(const Chat& chat) { resultOf(db_->chatsDao().upsertChat(chat)); }
  void store(const QList<Message>& messages) { resultOf(db_->messagesDao().upsertMessages(messages)); }
  std::optional<MessagePreview> storedPreview() {
    return resultOf(db_->chatsDao().chat(QStringLiteral("c1")))->lastMessage;
  }

  // Declared before the cache, which was given this clock, so it is destroyed after it.
  FakeClock clock_{kBase};
  std::shared_ptr<TalvioDatabase> db_;
  std::unique_ptr<LocalCache> cache_;
  std::optional<QString> session_ = QStringLiteral("me");
  std::optional<Person> remote_;
  int remoteLookups_ = 0;
};

// Without a stored name me() asks the backend again, so two calls make two lookups. Once the
// backend knows a name, the third lookup stores it and the next call is answered locally, which
// leaves the counter at 3. The id is known even while the name is missing.
TEST_F(LocalCacheTest, OwnIdentityComesFromTheCacheOrTheBackendAndIsKeptOnlyWithAName) {
  EXPECT_EQ(resultOf(cache_->me()), (PersonRef{QStringLiteral("me"), QString()}));
  EXPECT_EQ(cache_->knownMyId(), QStringLiteral("me"));
  resultOf(cache_->me());
  EXPECT_EQ(remoteLookups_, 2);  // an empty name is not kept

  Person me;
  me.id = QStringLiteral("me");
  me.name = QStringLiteral("Mia");
  remote_ = me;
  EXPECT_EQ(resultOf(cache_->me()), (PersonRef{QStringLiteral("me"), QStringLiteral("Mia")}));
  resultOf(cache_->me());
  EXPECT_EQ(remoteLookups_, 3);
  EXPECT_EQ(resultOf(db_->peopleDao().person(QStringLiteral("me")))->name, QStringLiteral("Mia"));
  EXPECT_EQ(resultOf(cache_->nameOf(QStringLiteral("nobody"), QStringLiteral("c1"))), QString());
  EXPECT_EQ(resultOf(cache_->nameOf(QStringLiteral("peer"), QStringLiteral("c1"))), QString());
  // No person is stored for the peer; the name can now come from the chat row alone.
  store(directChat(std::nullopt));
  EXPECT_EQ(resultOf(cache_->nameOf(QStringLiteral("peer"), QStringLiteral("c1"))), QStringLiteral("Peer Name"));
}

TEST_F(LocalCacheTest, RefreshPreviewFollowsTheNewestStoredMessage) {
  struct Case {
    const char* name;
    QList<Message> messages;
    // Without force, a stored message replaces the preview only if it is the user's own and newer
    // than the one shown. With force the newest stored message wins, and having none clears the
    // preview.
    bool force;
    std::optional<QString> expectedText;  // none: no preview
  };
  const auto shown =
      previewOf(QStringLiteral("peer"), QStringLiteral("Peer Name"), 5000, text(QStringLiteral("shown")));
  const std::vector<Case> cases{
      {"forced without messages clears", {}, true, std::nullopt},
      {"unforced without messages leaves", {}, false, QStringLiteral("shown")},
      {"someone else's newer message waits for force",
       {message(QStringLiteral("a"), QStringLiteral("peer"), 9000, text(QStringLiteral("newer")))},
       false,
       QStringLiteral("shown")},
      {"own newer message replaces",
       {message(QStringLiteral("a"), QStringLiteral("me"), 9000, text(QStringLiteral("mine")))},
       false,
       QStringLiteral("mine")},
      {"own older message only when forced",
       {message(QStringLiteral("a"), QStringLiteral("me"), 1000, text(QStringLiteral("old")))},
       false,
       QStringLiteral("shown")},
      {"forced takes the newest whatever it is",
       {message(QStringLiteral("a"), QStringLiteral("peer"), 1000, text(QStringLiteral("old")))},
       true,
       QStringLiteral("old")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one database, so the messages of the case before must go and the chat must
    // get its shown preview back.
    resultOf(db_->messagesDao().deleteForChats({QStringLiteral("c1")}));
    store(directChat(shown));
    store(c.messages);
    resultOf(cache_->refreshPreview(QStringLiteral("c1"), c.force));
    const auto preview = storedPreview();
    if (!c.expectedText) {
      EXPECT_EQ(preview, std::nullopt);
    } else {
      ASSERT_TRUE(preview);
      EXPECT_EQ(preview->content, text(*c.expectedText));
    }
  }
}

TEST_F(LocalCacheTest, ServerPreviewsGetKnownVoiceLengthsAlbumsAndOwnUnsentMessages) {
  // The server previews at 0 carry no length. The peer's recording is 900 ms away and lends its 4
  // s. The other sender's is 1100 ms away, too far, and that preview keeps 0 although the peer's
  // recording is nearer, so the sender counts as well.
  store({message(QStringLiteral("near"), QStringLiteral("peer"), 900, voice(4s)),
         message(QStringLiteral("far"), QStringLiteral("other"), -1100, voice(9s))});
  Chat voiced = resultOf(cache_->withLocalPreview(directChat(previewOf(QStringLiteral("peer"), {}, 0, voice(0s)))));
  EXPECT_EQ(voiced.lastMessage->content.as<VoiceContent>()->duration, 4s);

  Chat far = resultOf(cache_->withLocalPreview(directChat(previewOf(QStringLiteral("other"), {}, 0, voice(0s)))));
  EXPECT_EQ(far.lastMessage->content.as<VoiceContent>()->duration, 0s);

  // The server preview shows one image, i1, which is the first item of this album. Stored 500 ms
  // from the preview, the album takes its place.
  const MessageContent album = AlbumContent{{attachment(QStringLiteral("i1"), QStringLiteral("image/jpeg")),
                                             attachment(QStringLiteral("i2"), QStringLiteral("image/jpeg"))},
                                            std::nullopt};
  store({message(QStringLiteral("album"), QStringLiteral("peer"), 10'500, album)});
  const MessageContent oneImage = ImageContent{attachment(QStringLiteral("i1"), QStringLiteral("image/jpeg")), {}};
  Chat albumChat =
      resultOf(cache_->withLocalPreview(directChat(previewOf(QStringLiteral("peer"), {}, 10'000, oneImage))));
  EXPECT_EQ(albumChat.lastMessage->content, album);

  // Stored last because, at 20 s, it is newer than the previews checked above and would take their
  // place. It beats the preview at 15 s, and the chat's updatedAt moves from the base time to the
  // message's time.
  store({message(QStringLiteral("mine"), QStringLiteral("me"), 20'000, text(QStringLiteral("unsent")),
                 MessageStatus::failed)});
  Chat own = resultOf(cache_->withLocalPreview(directChat(previewOf(QStringLiteral("peer"), {}, 15'000, oneImage))));
  EXPECT_EQ(own.lastMessage->content, text(QStringLiteral("unsent")));
  EXPECT_EQ(own.lastMessage->sender.id, QStringLiteral("me"));
  EXPECT_EQ(own.updatedAt, kBase.addMSecs(20'000));
}

TEST_F(LocalCacheTest, RememberPeopleNeverFails) {
  // The throw is kept in the task and comes out again where the database is awaited, as if opening
  // it had failed.
  auto failing =
      SharedResult<std::shared_ptr<TalvioDatabase>>::of([]() -> QCoro::Task<std::shared_ptr<TalvioDatabase>> {
        throw std::runtime_error("no database");
        co_return std::shared_ptr<TalvioDatabase>();  // a coroutine, so the failure lands in the task
      }());
  LocalCache broken(
      failing, []() -> QCoro::Task<std::optional<PersonRef>> { co_return std::nullopt; }, clock_);
  LogCapture log;
  Person p;
  p.id = QStringLiteral("p");
  p.name = QStringLiteral("Ann");
  resultOf(broken.rememberPeople({p}));
  EXPECT_EQ(log.matching(QStringLiteral("talvio.people"), LogLevel::warning,
                         QStringLiteral("could not keep the members seen: "))
                .size(),
            1);
}

TEST(KeyedSerialQueue, OneKeyRunsOneTurnAtATimeInOrder) {
  KeyedSerialQueue queue;
  QStringList events;
  // Takes its arguments by value, since a coroutine keeps copies of those in its frame while it is
  // suspended; references could dangle there.
  auto turn = [&](QString key, QString name, std::shared_ptr<detail::PendingCall> hold) -> QCoro::Task<> {
    // Held until the coroutine ends, which is what lets in the next turn for the same key.
    auto t = co_await queue.acquire(key);
    events.append(name + QStringLiteral(" in"));
    if (hold) co_await hold->wait();
    events.append(name + QStringLiteral(" out"));
  };
  // Keeps a inside its turn. Tasks start at once, so b is left waiting for c1 while x, on another
  // key, runs to its end.
  auto gate = std::make_shared<detail::PendingCall>();
  auto first = turn(QStringLiteral("c1"), QStringLiteral("a"), gate);
  auto second = turn(QStringLiteral("c1"), QStringLiteral("b"), nullptr);
  auto other = turn(QStringLiteral("c2"), QStringLiteral("x"), nullptr);
  EXPECT_EQ(events, (QStringList{QStringLiteral("a in"), QStringLiteral("x in"), QStringLiteral("x out")}));
  // Resumes a on the spot; its turn ends and b runs through before finish returns, so the three
  // new events are there without an event loop.
  gate->finish({});
  EXPECT_EQ(events.mid(3), (QStringList{QStringLiteral("a out"), QStringLiteral("b in"), QStringLiteral("b out")}));
}

}  // namespace
}  // namespace talvio
