/*
 * Exercises MessagesDao on a database that SetUp opens for each test: which row an upsert merges
 * into, what a page from the server may delete, paging, search, watches, and rows whose payload
 * cannot be read. The tests write through the DAO and read back through it, or with plain SQL on
 * the executor where the stored form itself matters. Calls are asynchronous, and resultOf waits
 * for each one, so the writes happen in the order they are listed.
 */
#include "shared/store/daos/messages_dao.h"
#include "shared/store/store_fixture.h"
#include "support/event_loop.h"

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// A fixed instant; the helpers below place messages by milliseconds before or after it.
const QDateTime kBase = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);

// Everything goes into chat c1. Server id and status are set independently: no server id means the
// server has not named the message, whatever status it carries, and a missing seq is a case of its
// own that several tests use.
Message message(const QString& clientId, std::optional<QString> serverId, qint64 sentOffsetMs,
                MessageStatus status = MessageStatus::sent, QString text = QStringLiteral("hi"),
                std::optional<qint64> seq = std::nullopt, QString sender = QStringLiteral("u1")) {
  Message m;
  m.clientId = clientId;
  m.chatId = QStringLiteral("c1");
  m.senderId = sender;
  m.sentAt = kBase.addMSecs(sentOffsetMs);
  m.status = status;
  m.content = TextContent{std::move(text)};
  m.id = std::move(serverId);
  m.seq = seq;
  return m;
}

// A zero duration and an empty waveform make a copy that does not know the lengths. The attachment
// id follows the client id, so two copies of one voice message name different attachments.
Message voice(const QString& clientId, std::optional<QString> serverId, std::chrono::microseconds duration,
              QList<double> waveform = {}) {
  Message m = message(clientId, std::move(serverId), 0);
  Attachment attachment;
  attachment.id = QStringLiteral("a-") + clientId;
  attachment.mimeType = QStringLiteral("audio/ogg");
  m.content = VoiceContent{attachment, duration, std::move(waveform)};
  return m;
}

class MessagesDaoTest : public StoreTest {
 protected:
  void SetUp() override { db_ = openReady(); }
  MessagesDao& dao() { return db_->messagesDao(); }

  // The local id is part of the comparison because it tells a row updated in place from one
  // deleted and inserted again, which the other two fields cannot show.
  struct Row {
    QString clientId;
    std::optional<QString> serverId;
    std::int64_t localId;
    bool operator==(const Row&) const = default;
  };
  // Reads the table directly, in local id order, so the result does not depend on the DAO's own
  // reading or decoding.
  QList<Row> rows() {
    return resultOf(db_->executor().run([](SqlConnection& c) {
      QList<Row> result;
      for (const SqlRow& row :
           c.select(QStringLiteral("SELECT client_id, server_id, local_id FROM cached_messages ORDER BY local_id"))) {
        result.append(Row{row.text(QStringLiteral("client_id")), row.optionalText(QStringLiteral("server_id")),
                          row.integer(QStringLiteral("local_id"))});
      }
      return result;
    }));
  }
  // Sorted, so that row order plays no part; expected lists have to be written in alphabetical
  // order.
  QStringList clientIds() {
    QStringList ids;
    for (const Row& row : rows()) ids.append(row.clientId);
    ids.sort();
    return ids;
  }

  std::shared_ptr<TalvioDatabase> db_;
};

// Each case stores one message, upserts another in a second call, and compares the whole table.
TEST_F(MessagesDaoTest, UpsertMatchesServerIds) {
  struct Case {
    const char* name;
    QList<Message> stored;
    Message incoming;
    QList<Row> expected;
  };
  const QString own = QStringLiteral("own-1");
  // Copies from the server carry a client id made of "srv-" and the server id, while own is an id
  // the app chose. The cases turn on that difference.
  const QString srv = QStringLiteral("srv-s1");
  // Local id 1 means the first row was kept and updated; 2 means a new row was inserted. When the
  // app's own copy meets a server row, the server row goes and the own one gets 2; the other way
  // round the own row stays at 1 and keeps its client id.
  const std::vector<Case> cases{
      {"same client id updates in place",
       {message(own, std::nullopt, 0, MessageStatus::sending)},
       message(own, QStringLiteral("s1"), 0),
       {{own, QStringLiteral("s1"), 1}}},
      {"server copy of own message keeps the app's row",
       {message(own, QStringLiteral("s1"), 0)},
       message(srv, QStringLiteral("s1"), 0),
       {{own, QStringLiteral("s1"), 1}}},
      {"own copy replaces a server row",
       {message(srv, QStringLiteral("s1"), 0)},
       message(own, QStringLiteral("s1"), 0),
       {{own, QStringLiteral("s1"), 2}}},
      {"no server id is never matched",
       {message(own, QStringLiteral("s1"), 0)},
       message(QStringLiteral("other"), std::nullopt, 0),
       {{own, QStringLiteral("s1"), 1}, {QStringLiteral("other"), std::nullopt, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resultOf(dao().upsertMessages(c.stored));
    resultOf(dao().upsertMessages({c.incoming}));
    EXPECT_EQ(rows(), c.expected);
    // Close, delete, reopen, in this order: the files must not be in use when they go, and a new
    // database starts its local ids at 1 again, which the expected rows rely on.
    closeAll();
    deleteDatabaseFiles(path());
    db_ = openReady();
  }
}

// Batches are written many rows per statement and read back by id in one go
// up to a size: a batch past both, with a repeated message, and its server
// copies, which must find the rows by server id and merge into them.
TEST_F(MessagesDaoTest, ALargeBatchIsStoredWholeAndItsServerCopiesMergeIntoIt) {
  const int count = 613;
  QList<Message> batch;
  for (int i = 0; i < count; ++i) {
    batch.append(message(QStringLiteral("m%1").arg(i), QStringLiteral("s%1").arg(i), i, MessageStatus::sent,
                         QStringLiteral("text %1").arg(i), i + 1));
  }
  // Named twice, the later copy in another statement: it wins.
  batch.append(message(QStringLiteral("m5"), QStringLiteral("s5"), 5, MessageStatus::sent, QStringLiteral("edited")));
  resultOf(dao().upsertMessages(batch));
  QList<Row> stored = rows();
  // The batch has 614 entries for 613 rows, since m5 is in it twice.
  ASSERT_EQ(stored.size(), count);
  EXPECT_EQ(stored.front().clientId, QStringLiteral("m0"));
  EXPECT_EQ(stored.back().clientId, QStringLiteral("m%1").arg(count - 1));
  EXPECT_EQ(resultOf(dao().messageByClientId(QStringLiteral("m5")))->content.searchableText(), QStringLiteral("edited"));

  QList<Message> copies;
  // Walks backwards, so a copy's place in the batch differs from its row's place in the table and
  // only the server id can pair them.
  for (int i = count - 1; i >= 0; --i) {
    Message copy = message(QStringLiteral("srv-s%1").arg(i), QStringLiteral("s%1").arg(i), i, MessageStatus::read,
                           QStringLiteral("text %1").arg(i));
    copy.senderId.clear();  // a partial copy: the stored sender and seq stay
    copies.append(copy);
  }
  resultOf(dao().upsertMessages(copies));
  // Client ids, server ids and local ids are all as before: every copy was merged in place, with
  // none inserted under its srv- id.
  EXPECT_EQ(rows(), stored);
  // Looks at both ends and at two neighbours in the middle of the batch.
  for (const int i : {0, 499, 500, count - 1}) {
    const auto merged = resultOf(dao().messageByClientId(QStringLiteral("m%1").arg(i)));
    ASSERT_TRUE(merged) << i;
    EXPECT_EQ(merged->status, MessageStatus::read) << i;
    EXPECT_EQ(merged->senderId, QStringLiteral("u1")) << i;
    // The copies carried no seq, so this value can only come from the first write: m499 still has
    // 500.
    EXPECT_EQ(merged->seq, i + 1) << i;
  }
}

// The payload is written as text straight from the message: it must be the
// dump of the message's JSON, byte for byte, for every optional part and for
// texts that need escaping.
TEST_F(MessagesDaoTest, TheStoredPayloadIsTheDumpOfTheMessagesJson) {
  Attachment photo;
  photo.id = QStringLiteral("p1");
  photo.mimeType = QStringLiteral("image/jpeg");
  // The negative seq puts a minus sign into the written number.
  Message full = message(QStringLiteral("full"), QStringLiteral("s9"), 0, MessageStatus::read, QStringLiteral("hi"), -12);
  full.editedAt = kBase.addSecs(60);
  full.updatedAt = kBase.addSecs(90);
  // The quotes in the name and the line break in the caption check escaping inside nested objects,
  // not only in the message's own text.
  full.replyTo = QuotedMessage{"s1", {"u2", "Bo \"B\""}, ImageContent{photo, QStringLiteral("look\n")}};
  full.forwardedFrom = PersonRef{"u3", "Cy"};
  full.mentions = {QStringLiteral("u5"), QStringLiteral("u4")};
  // One reaction with the flag true and one with false, so both spellings are written.
  full.reactions = {{QStringLiteral("👍"), 2, true}, {QStringLiteral("🎉"), 1, false}};
  // Mixes characters JSON must escape (quote, backslash, and control characters below 0x20) with
  // some it need not, such as 0x7f, the slash, Khmer letters and an emoji. Escaping too much would
  // change the bytes just as escaping too little would. The client id has control characters of
  // its own.
  Message escaped = message(QStringLiteral("c\u00e9\r\b\f"), std::nullopt, 1, MessageStatus::failed,
                            QStringLiteral("quote \" back \\ tab \t bell ") + QChar(7) + QChar(0x1f) + QChar(0x7f) +
                                QStringLiteral(" ក្ញុំ 🎉 / end"),
                            std::nullopt, QString());
  Message file = message(QStringLiteral("file"), QStringLiteral("s10"), 2);
  file.content = FileContent{photo, std::nullopt};
  const QList<Message> messages{message(QStringLiteral("plain"), std::nullopt, 3), full, escaped, file};
  resultOf(dao().upsertMessages(messages));
  for (const Message& m : messages) {
    const SqlValue payload = resultOf(db_->executor().run([id = m.clientId](SqlConnection& c) {
      // The id is bound as a parameter, so its control characters and the accented letter reach
      // the query unchanged.
      return c.scalar(QStringLiteral("SELECT payload FROM cached_messages WHERE client_id = ?"), {id});
    }));
    // The column has to come back as text; with another type the std::get below would throw
    // instead of failing the check.
    ASSERT_TRUE(std::holds_alternative<QString>(payload)) << m.clientId.toStdString();
    // Compared with the message as the test built it, not with one read back, so an error made
    // alike in writing and reading cannot hide.
    EXPECT_EQ(std::get<QString>(payload).toStdString(), m.toJson().dump());
  }
}

TEST_F(MessagesDaoTest, VoiceLengthsSurviveAnIncomingCopyWithoutThem) {
  resultOf(dao().upsertMessages({voice(QStringLiteral("v"), QStringLiteral("s1"), 3s, {0.5, 0.7})}));
  // The same server id under another client id, with zero duration and no waveform. The copy
  // merges into row v, and its empty values must not replace the three seconds and the two
  // samples.
  resultOf(dao().upsertMessages({voice(QStringLiteral("srv-s1"), QStringLiteral("s1"), 0s)}));
  const auto stored = resultOf(dao().messageByClientId(QStringLiteral("v")));
  ASSERT_TRUE(stored);
  const auto* content = stored->content.as<VoiceContent>();
  ASSERT_TRUE(content);
  EXPECT_EQ(content->duration, 3s);
  EXPECT_EQ(content->waveform, (QList<double>{0.5, 0.7}));
}

// Pending here means a row without a server id: the page cannot know of it, so its absence from
// the page is no reason to delete it.
TEST_F(MessagesDaoTest, RemotePagesNeverRemovePendingRows) {
  struct Case {
    const char* name;
    QList<Message> page;
    bool openEnded;
    QStringList expected;
  };
  // The offsets place the rows around the pages below: old lies before them, gone and sending fall
  // between 1000 and 3000, failed and newer lie after.
  const QList<Message> stored{
      message(QStringLiteral("old"), QStringLiteral("s0"), -5000),
      message(QStringLiteral("gone"), QStringLiteral("s2"), 2000),
      message(QStringLiteral("sending"), std::nullopt, 2500, MessageStatus::sending),
      message(QStringLiteral("failed"), std::nullopt, 9000, MessageStatus::failed),
      message(QStringLiteral("newer"), QStringLiteral("s9"), 9000),
  };
  // An open-ended page reaches from its oldest message onwards, so with 1000 as the oldest both
  // gone (2000) and newer (9000) go and old (-5000) stays. A closed page from 1000 to 3000 removes
  // gone alone. In the last case the pending copy sets no lower bound: old goes as well, as with
  // an empty page, but gone is kept because the page names it.
  const std::vector<Case> cases{
      {"open-ended page clears the window above its oldest",
       {message(QStringLiteral("srv-s1"), QStringLiteral("s1"), 1000)},
       true,
       {QStringLiteral("failed"), QStringLiteral("old"), QStringLiteral("sending"), QStringLiteral("srv-s1")}},
      {"closed page touches only its own range",
       {message(QStringLiteral("srv-s1"), QStringLiteral("s1"), 1000),
        message(QStringLiteral("srv-s3"), QStringLiteral("s3"), 3000)},
       false,
       {QStringLiteral("failed"), QStringLiteral("newer"), QStringLiteral("old"), QStringLiteral("sending"),
        QStringLiteral("srv-s1"), QStringLiteral("srv-s3")}},
      {"closed empty page deletes nothing",
       {},
       false,
       {QStringLiteral("failed"), QStringLiteral("gone"), QStringLiteral("newer"), QStringLiteral("old"),
        QStringLiteral("sending")}},
      {"open-ended empty page clears every synced row",
       {},
       true,
       {QStringLiteral("failed"), QStringLiteral("sending")}},
      {"a page of pending copies stores nothing but keeps their rows",
       {message(QStringLiteral("gone"), std::nullopt, 2000, MessageStatus::sending)},
       true,
       {QStringLiteral("failed"), QStringLiteral("gone"), QStringLiteral("sending")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying the chat is enough between cases, since only client ids are compared and local ids
    // may run on.
    resultOf(dao().deleteForChats({QStringLiteral("c1")}));
    resultOf(dao().upsertMessages(stored));
    // No user id is passed, so the rule that spares the user's own newer rows plays no part here.
    resultOf(dao().applyRemotePage(QStringLiteral("c1"), c.page, std::nullopt, c.openEnded));
    EXPECT_EQ(clientIds(), c.expected);
  }
}

// All three stored rows are newer than the page's only message. mine stays, being sent by the
// given user with seq 5 above the page's 1; theirs has another sender, and noseq has no seq to
// show that it is newer, so both go.
TEST_F(MessagesDaoTest, TheNewestPageKeepsTheUsersOwnNewerRows) {
  resultOf(dao().upsertMessages({
      message(QStringLiteral("mine"), QStringLiteral("s5"), 5000, MessageStatus::sent, QStringLiteral("x"), 5,
              QStringLiteral("me")),
      message(QStringLiteral("theirs"), QStringLiteral("s6"), 6000, MessageStatus::sent, QStringLiteral("x"), 6,
              QStringLiteral("them")),
      message(QStringLiteral("noseq"), QStringLiteral("s7"), 7000, MessageStatus::sent, QStringLiteral("x"),
              std::nullopt, QStringLiteral("me")),
  }));
  resultOf(dao().applyRemotePage(
      QStringLiteral("c1"),
      {message(QStringLiteral("srv-s1"), QStringLiteral("s1"), 1000, MessageStatus::sent, QStringLiteral("x"), 1)},
      QStringLiteral("me")));
  EXPECT_EQ(clientIds(), (QStringList{QStringLiteral("mine"), QStringLiteral("srv-s1")}));
}

// Reads seven rows in pages of two, with four rows at offset 0 and three at 10, so that page
// borders fall between rows of the same millisecond.
TEST_F(MessagesDaoTest, PagingDoesNotSkipRowsThatShareAMillisecond) {
  QList<Message> all;
  for (int i = 0; i < 7; ++i)
    all.append(message(QStringLiteral("m%1").arg(i), QStringLiteral("s%1").arg(i), i < 4 ? 0 : 10));
  resultOf(dao().upsertMessages(all));
  QStringList seen;
  std::optional<MessagesBefore> before;
  // Ends on an empty page: pages of 2, 2, 2 and 1 rows, then one more read that finds nothing.
  for (;;) {
    const auto page = resultOf(dao().messagesForChat(QStringLiteral("c1"), before, 2));
    if (page.isEmpty()) break;
    for (const Message& m : page) seen.append(m.clientId);
    // The cursor needs the client id besides the time. With the time alone, the next page would
    // either skip the remaining rows of that millisecond or repeat those already read.
    before = MessagesBefore{page.last().sentAt, page.last().clientId};
  }
  // Checked before and after duplicates are removed: seven both times means no row was missed and
  // none came twice.
  EXPECT_EQ(seen.size(), 7) << seen.join(QLatin1Char(',')).toStdString();
  seen.removeDuplicates();
  EXPECT_EQ(seen.size(), 7);

  // The scan with a test reads every row too, across full pages of 200 in one millisecond.
  QList<Message> many;
  for (int i = 0; i < 450; ++i) many.append(message(QStringLiteral("n%1").arg(i), QStringLiteral("t%1").arg(i), 20));
  resultOf(dao().upsertMessages(many));
  int tested = 0;
  // The test refuses every message, so no match can end the scan early and the count shows how
  // many rows it visited: the 450 new ones and the 7 from before.
  resultOf(dao().matchingMessages(QStringLiteral("c1"), std::nullopt, [&](const Message&) {
    ++tested;
    return false;
  }));
  EXPECT_EQ(tested, 457);
}

TEST_F(MessagesDaoTest, SearchUsesLikeBelowThreeCodePointsAndTheIndexAbove) {
  resultOf(dao().upsertMessages({
      message(QStringLiteral("a"), QStringLiteral("s1"), 1, MessageStatus::sent, QStringLiteral("100% sure")),
      message(QStringLiteral("b"), QStringLiteral("s2"), 2, MessageStatus::sent, QStringLiteral("a_b and \"quoted\"")),
      message(QStringLiteral("c"), QStringLiteral("s3"), 3, MessageStatus::sent, QStringLiteral("Hello World 😀😀")),
  }));
  auto ids = [&](const QString& query) {
    QStringList result;
    for (const Message& m : resultOf(dao().search(query))) result.append(m.clientId);
    return result;
  };
  // Taken as a wildcard, the percent sign would match all three texts; as a plain character it is
  // only in the first. The underscore below is the same case.
  EXPECT_EQ(ids(QStringLiteral("%")), QStringList{QStringLiteral("a")});
  EXPECT_EQ(ids(QStringLiteral("_")), QStringList{QStringLiteral("b")});
  // Two code points but four UTF-16 units, so the length has to be counted in code points for this
  // query to count as short.
  EXPECT_EQ(ids(QStringLiteral("😀😀")), QStringList{QStringLiteral("c")});
  // Matches across the space between two words and ignores case, so the index works on pieces of
  // text and not on whole words.
  EXPECT_EQ(ids(QStringLiteral("llo w")), QStringList{QStringLiteral("c")});
  // The quotes belong to the text searched for and must not act as query syntax.
  EXPECT_EQ(ids(QStringLiteral("\"quoted\"")), QStringList{QStringLiteral("b")});
  // A query of spaces finds nothing, rather than every text that contains a space.
  EXPECT_TRUE(ids(QStringLiteral("   ")).isEmpty());
  // The word is stored, but in c1, so the chat filter has to leave it out.
  EXPECT_TRUE(resultOf(dao().search(QStringLiteral("hello"), QStringLiteral("other"))).isEmpty());
}

TEST_F(MessagesDaoTest, WatchOfTheThreadEmitsOncePerRealChange) {
  QList<int> sizes;
  Subscription sub = dao().watchMessagesForChat(QStringLiteral("c1")).listen([&](const QList<Message>& list) {
    sizes.append(list.size());
  });
  // Waits for the first, empty answer before writing; otherwise it could come late and already
  // include the first message.
  ASSERT_TRUE(processEventsUntil([&] { return sizes.size() == 1; }));
  resultOf(dao().upsertMessages({message(QStringLiteral("a"), std::nullopt, 1)}));
  resultOf(dao().upsertMessages({message(QStringLiteral("a"), std::nullopt, 1)}));  // same row again
  resultOf(dao().deleteMessage(QStringLiteral("nobody")));
  resultOf(dao().upsertMessages({message(QStringLiteral("b"), std::nullopt, 2)}));
  // Accepts more than three, so that a surplus emission reaches the comparison below and shows up
  // there with its size.
  ASSERT_TRUE(processEventsUntil([&] { return sizes.size() >= 3; }));
  // The condition stays false on purpose: events are processed for the full 50 ms so that a late
  // surplus emission still has time to arrive.
  processEventsUntil([] { return false; }, 50ms);
  EXPECT_EQ(sizes, (QList<int>{0, 1, 2}));
}

// The limit itself is included: 1000 ms away is found and 1001 ms is not. The row at 10 ms comes
// before the one at 1000 ms.
TEST_F(MessagesDaoTest, NearTimeLookupIncludesOneSecondEitherSide) {
  resultOf(dao().upsertMessages({message(QStringLiteral("in"), std::nullopt, 1000),
                                 message(QStringLiteral("out"), std::nullopt, 1001),
                                 message(QStringLiteral("close"), std::nullopt, 10)}));
  QStringList ids;
  for (const Message& m : resultOf(dao().messagesSentNear(QStringLiteral("c1"), kBase))) ids.append(m.clientId);
  EXPECT_EQ(ids, (QStringList{QStringLiteral("close"), QStringLiteral("in")}));
}

// Stores a full message, then a sparse copy under the same ids. Only the new text may come
// through; what the copy lacks has to stay as stored.
TEST_F(MessagesDaoTest, APartialCopyNeverTakesAwayTheSenderTimeQuoteForwardOrStatus) {
  Message full =
      message(QStringLiteral("srv-s1"), QStringLiteral("s1"), 5000, MessageStatus::read, QStringLiteral("original"), 9);
  full.replyTo = QuotedMessage{QStringLiteral("s0"), PersonRef{QStringLiteral("u2"), QStringLiteral("Anna")},
                               TextContent{QStringLiteral("quoted")}};
  full.forwardedFrom = PersonRef{QStringLiteral("u3"), QStringLiteral("Bruno")};
  resultOf(dao().upsertMessages({full}));

  // A patch that knows only the id, the new text and an older status.
  Message partial;
  partial.clientId = QStringLiteral("srv-s1");
  partial.chatId = QStringLiteral("c1");
  // Time zero stands for a time the copy does not know, so it must not move the message to 1970.
  partial.sentAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  partial.status = MessageStatus::sent;
  partial.content = TextContent{QStringLiteral("edited")};
  partial.id = QStringLiteral("s1");
  resultOf(dao().upsertMessages({partial}));

  const auto stored = resultOf(dao().messageByClientId(QStringLiteral("srv-s1")));
  ASSERT_TRUE(stored.has_value());
  // The text is the one thing the patch really brings, so it replaces the stored one.
  EXPECT_EQ(stored->content, MessageContent(TextContent{QStringLiteral("edited")}));
  EXPECT_EQ(stored->senderId, QStringLiteral("u1"));
  EXPECT_EQ(stored->sentAt, full.sentAt);
  EXPECT_EQ(stored->replyTo, full.replyTo);
  EXPECT_EQ(stored->forwardedFrom, full.forwardedFrom);
  // The patch says sent, which comes before read, so the stored status is not set back.
  EXPECT_EQ(stored->status, MessageStatus::read);
  EXPECT_EQ(stored->seq, 9);
}

TEST_F(MessagesDaoTest, AnUnreadableRowIsSkippedInListsAndAbsentAlone) {
  resultOf(dao().upsertMessages(
      {message(QStringLiteral("a"), QStringLiteral("s1"), 1000, MessageStatus::sent, QStringLiteral("hello one")),
       message(QStringLiteral("b"), QStringLiteral("s2"), 2000, MessageStatus::sent, QStringLiteral("hello two")),
       message(QStringLiteral("c"), QStringLiteral("s3"), 3000, MessageStatus::sent, QStringLiteral("hello three"))}));
  // Goes around the DAO to leave a JSON object that is never closed. Only the payload changes; the
  // row's ids, time and searchable body stay, so queries still find it and the failure comes at
  // decoding.
  resultOf(db_->executor().run([](SqlConnection& c) {
    c.execute(QStringLiteral("UPDATE cached_messages SET payload = ? WHERE client_id = 'b'"),
              {QStringLiteral("{\"clientId\": 3")});
  }));
  QStringList listed;
  for (const Message& m : resultOf(dao().messagesForChat(QStringLiteral("c1"), std::nullopt, 50)))
    listed.append(m.clientId);
  // One bad row does not fail the whole list: the other two come back, newest first.
  EXPECT_EQ(listed, (QStringList{QStringLiteral("c"), QStringLiteral("a")}));
  // Asked for by either id, the row counts as absent and raises no error.
  EXPECT_FALSE(resultOf(dao().messageByClientId(QStringLiteral("b"))).has_value());
  EXPECT_FALSE(resultOf(dao().messageById(QStringLiteral("s2"))).has_value());
  // All three bodies contain the word, but the hit for b cannot be decoded and is dropped.
  EXPECT_EQ(resultOf(dao().search(QStringLiteral("hello"))).size(), 2);
  // Writing over it still works.
  resultOf(dao().upsertMessages({message(QStringLiteral("b"), QStringLiteral("s2"), 2000)}));
  EXPECT_TRUE(resultOf(dao().messageByClientId(QStringLiteral("b"))).has_value());
}

// Decoded messages are kept for reads that come back to the same rows; what a
// read answers is still the row as it is now.
TEST_F(MessagesDaoTest, ARowReadBeforeReadsBackAsItIsNow) {
  // The marker keeps a missing message apart from one with empty text.
  const auto text = [&] {
    const std::optional<Message> found = resultOf(dao().messageByClientId(QStringLiteral("a")));
    return found ? found->content.searchableText().value_or(QString()) : QStringLiteral("(absent)");
  };
  resultOf(dao().upsertMessages(
      {message(QStringLiteral("a"), QStringLiteral("s1"), 1000, MessageStatus::sent, QStringLiteral("first words"))}));
  // This read matters beyond its check: it gives the DAO a decoded copy that the next write has to
  // make stale.
  EXPECT_EQ(text(), QStringLiteral("first words"));
  resultOf(dao().upsertMessages(
      {message(QStringLiteral("a"), QStringLiteral("s1"), 1000, MessageStatus::sent, QStringLiteral("second words"))}));
  EXPECT_EQ(text(), QStringLiteral("second words"));
  EXPECT_EQ(resultOf(dao().search(QStringLiteral("second"))).size(), 1);
  resultOf(db_->executor().run([](SqlConnection& c) {
    // Written past the DAO, so a kept copy cannot be dropped by the upsert path. The read has to
    // notice that the row itself has changed, or it would still answer "second words".
    c.execute(QStringLiteral("UPDATE cached_messages SET payload = ? WHERE client_id = 'a'"), {QStringLiteral("{")});
  }));
  EXPECT_EQ(text(), QStringLiteral("(absent)"));
}

TEST_F(MessagesDaoTest, DeletingByServerIdCanBeLimitedToOneChat) {
  resultOf(dao().upsertMessages({message(QStringLiteral("a"), QStringLiteral("s1"), 0)}));
  // The result is the number of rows deleted. With the wrong chat it is 0 and the row stays, which
  // is why the second call can still delete one.
  EXPECT_EQ(resultOf(dao().deleteById(QStringLiteral("s1"), QStringLiteral("other"))), 0);
  EXPECT_EQ(resultOf(dao().deleteById(QStringLiteral("s1"), QStringLiteral("c1"))), 1);
}

}  // namespace
}  // namespace talvio
