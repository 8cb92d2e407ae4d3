// Local search reads the time-keyed index and stops early; these tests prove
// its answers equal to the straightforward statements over the full-text
// index of every row, on a generated store with ties and edits.
#include "shared/store/daos/messages_dao.h"
#include "shared/store/message_corpus.h"
#include "shared/store/store_fixture.h"

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// The plain forms: every hit put in full newest-first order, the first 200 kept.
QStringList plainSearchIds(SqlConnection& db, const QString& query, const std::optional<QString>& chatId) {
  const QString trimmed = query.trimmed();
  const QString chat = chatId ? QStringLiteral("AND m.chat_id = ? ") : QString();
  const QString order = QStringLiteral("ORDER BY m.sent_at_ms DESC, coalesce(m.seq, -1) DESC, m.local_id DESC LIMIT 200");
  SqlArgs args;
  QString sql;
  if (trimmed.toUcs4().size() < 3) {
    QString escaped = trimmed;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    sql = QStringLiteral("SELECT m.client_id FROM cached_messages m WHERE m.body LIKE ? ESCAPE '\\' ");
    args.append(QLatin1Char('%') + escaped + QLatin1Char('%'));
  } else {
    QString quoted = trimmed;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    sql = QStringLiteral(
        "SELECT m.client_id FROM message_fts JOIN cached_messages m ON m.local_id = message_fts.rowid "
        "WHERE message_fts MATCH ? ");
    args.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
  }
  if (chatId) args.append(*chatId);
  QStringList ids;
  for (const SqlRow& row : db.select(sql + chat + order, args)) ids.append(row.text(QStringLiteral("client_id")));
  return ids;
}

QStringList searchHitIds(const QList<Message>& messages) {
  QStringList ids;
  for (const Message& m : messages) ids.append(m.clientId);
  return ids;
}

class LocalSearchTest : public StoreTest {
 protected:
  void SetUp() override { db_ = openReady(); }

  void expectSameAsPlain(const QStringList& queries, const std::optional<QString>& chatId, int& withFullPage) {
    for (const QString& query : queries) {
      SCOPED_TRACE(query.toStdString() + (chatId ? " in " + chatId->toStdString() : std::string()));
      const QStringList found = searchHitIds(resultOf(db_->messagesDao().search(query, chatId), 20s));
      const QStringList plain =
          resultOf(db_->executor().run([query, chatId](SqlConnection& c) { return plainSearchIds(c, query, chatId); }));
      EXPECT_EQ(found, plain);
      if (found.size() == 200) ++withFullPage;
    }
  }

  std::shared_ptr<TalvioDatabase> db_;
};

TEST_F(LocalSearchTest, AnswersEqualThePlainQueryOnAGeneratedStoreWithTiesAndEdits) {
  // 6,000 messages over two hours: many hits per step of the index's time key,
  // so the 200th hit's step holds several hits, and some rows share a
  // millisecond. One chat is large enough to fill a page of its own.
  corpus::MessageCorpus corpus({.vocabulary = 3000, .spanSeconds = 7200, .endMs = 1'760'000'000'000LL, .seed = 3});
  for (int chat = 0; chat < 30; ++chat) {
    const QList<Message> messages = corpus.chatMessages(chat, chat == 0 ? 1500 : 160);
    for (qsizetype start = 0; start < messages.size(); start += 50) {
      resultOf(db_->messagesDao().upsertMessages(messages.mid(start, 50)));
    }
  }
  // Rows that lost their seq, a provisional row, texts and times changed
  // after the insert, rows deleted, and a row without searchable text.
  QList<Message> edited;
  for (int i = 0; i < 40; ++i) {
    Message m = corpus.chatMessages(i % 30, 1).front();
    m.clientId = QStringLiteral("srv-%1-%2").arg(i % 30).arg(i * 3);
    m.id = QStringLiteral("m-%1-%2").arg(i % 30).arg(i * 3);
    m.chatId = QStringLiteral("chat-%1").arg(i % 30);
    m.seq = i % 4 == 0 ? std::nullopt : std::optional<qint64>(i * 3 + 1);
    m.sentAt = QDateTime::fromMSecsSinceEpoch(1'760'000'000'000LL - (i % 5) * 400, Qt::UTC);
    edited.append(m);
  }
  Message local = edited.front();
  local.clientId = QStringLiteral("local-1");
  local.id.reset();
  local.seq.reset();
  local.status = MessageStatus::sending;
  edited.append(local);
  Message photo = edited.back();
  photo.clientId = QStringLiteral("local-2");
  photo.content = TextContent{};
  edited.append(photo);
  resultOf(db_->messagesDao().upsertMessages(edited));
  for (int i = 0; i < 30; ++i) {
    resultOf(db_->messagesDao().deleteMessage(QStringLiteral("srv-%1-%2").arg(i).arg(159 - i)));
  }

  QStringList queries = corpus.queries(0, 30, 30) + corpus.queries(30, 400, 25) + corpus.queries(400, 3000, 25);
  queries << corpus.word(0).left(1) << corpus.word(1).left(2) << QStringLiteral("😀") << QStringLiteral("👍🎉")
          << QStringLiteral("ខ្ញុំ") << QStringLiteral("%") << QStringLiteral("_") << QStringLiteral("a\"b")
          << QStringLiteral("  ") + corpus.word(2).toUpper() + QStringLiteral(" ") << QStringLiteral("no such words");
  int fullPages = 0;
  expectSameAsPlain(queries, std::nullopt, fullPages);
  for (const QString& chat : {QStringLiteral("chat-0"), QStringLiteral("chat-7"), QStringLiteral("chat-404")}) {
    expectSameAsPlain(queries.mid(0, 40), chat, fullPages);
  }
  // The store is large enough that the early stop is exercised, not only the small answers.
  EXPECT_GE(fullPages, 15);

  resultOf(db_->executor().run([](SqlConnection& c) {
    c.exec(QStringLiteral("INSERT INTO message_search(message_search) VALUES ('integrity-check')"));
  }));
}

TEST_F(LocalSearchTest, WorstCaseWordsInEveryFifthMessageWithOneMillisecondForMany) {
  // Ten words each in a fifth of all messages, and the newest hundred rows of
  // every chat sharing their times: the 200th hit ties with hundreds.
  const QStringList words{QStringLiteral("meeting"), QStringLiteral("invoice"), QStringLiteral("holiday"),
                          QStringLiteral("release"), QStringLiteral("coffee"),  QStringLiteral("weekend"),
                          QStringLiteral("project"), QStringLiteral("birthday"), QStringLiteral("deadline"),
                          QStringLiteral("garden")};
  std::mt19937 random(5);
  for (int chat = 0; chat < 40; ++chat) {
    QList<Message> page;
    for (int i = 0; i < 100; ++i) {
      Message m;
      m.clientId = QStringLiteral("srv-%1-%2").arg(chat).arg(i);
      m.id = QStringLiteral("%1-%2").arg(chat).arg(i);
      m.chatId = QStringLiteral("chat-%1").arg(chat);
      m.senderId = QStringLiteral("u");
      m.sentAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + (i / 10) * 1000LL, Qt::UTC);
      m.status = MessageStatus::sent;
      m.seq = i / 10 + 1;
      m.content = TextContent{words[random() % 10] + QLatin1Char(' ') + words[random() % 10] +
                              QStringLiteral(" number %1").arg(i)};
      page.append(m);
    }
    resultOf(db_->messagesDao().upsertMessages(page));
  }
  QStringList queries;
  for (int i = 0; i < 30; ++i) queries.append(words[i % 10].mid(i % 3, 4 + i % 3));
  queries << QStringLiteral("number 9") << QStringLiteral("ber 1");
  int fullPages = 0;
  expectSameAsPlain(queries, std::nullopt, fullPages);
  expectSameAsPlain(queries.mid(0, 10), QStringLiteral("chat-3"), fullPages);
  EXPECT_GE(fullPages, 30);
}

TEST_F(LocalSearchTest, APhraseWithOneCommonTripleMatchesOnlyWhereAllItsLettersFollowEachOther) {
  // "es " is in every filler row, the phrase's other triples in a few rows
  // only: rows that hold those triples out of place, apart or in part must
  // not match, and case is ignored as the index ignores it.
  const QStringList texts{QStringLiteral("res zislun"),          QStringLiteral("RES ZISLUN now"),
                          QStringLiteral("xres zislunx"),        QStringLiteral("res res zislun zislun"),
                          QStringLiteral("zislun res"),          QStringLiteral("resx zislun"),
                          QStringLiteral("res  zislun"),         QStringLiteral("res zis lun"),
                          QStringLiteral("res zislu"),           QStringLiteral("es zislun"),
                          QStringLiteral("rés zislun"),          QStringLiteral("res zi res zislu slun"),
                          QStringLiteral("sa \"да\" нет sa da"), QStringLiteral("\"да\" нет sa")};
  QList<Message> page;
  for (int i = 0; i < 300 + texts.size(); ++i) {
    Message m;
    m.clientId = QStringLiteral("srv-%1").arg(i);
    m.id = QString::number(i);
    m.chatId = QStringLiteral("chat-%1").arg(i % 3);
    m.senderId = QStringLiteral("u");
    m.sentAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + i * 100LL, Qt::UTC);
    m.status = MessageStatus::sent;
    m.seq = i + 1;
    m.content = TextContent{i < texts.size() ? texts[i] : QStringLiteral("yes yes yes %1").arg(i)};
    page.append(m);
  }
  resultOf(db_->messagesDao().upsertMessages(page));
  const QStringList hits = searchHitIds(resultOf(db_->messagesDao().search(QStringLiteral("res zislun"))));
  EXPECT_EQ(hits, (QStringList{QStringLiteral("srv-3"), QStringLiteral("srv-2"), QStringLiteral("srv-1"),
                               QStringLiteral("srv-0")}));
  int fullPages = 0;
  expectSameAsPlain({QStringLiteral("res zislun"), QStringLiteral("RES ZISLUN"), QStringLiteral("s zislu"),
                     QStringLiteral("es zislun"), QStringLiteral("zi res zislu"), QStringLiteral("yes yes"),
                     QStringLiteral("s yes ye"), QStringLiteral("sa \"да\" нет"), QStringLiteral("\"да\" нет sa")},
                    std::nullopt, fullPages);
}

TEST_F(LocalSearchTest, AStoreFromBeforeTheTimeKeyedIndexGetsItFilledAndQueuesNewRows) {
  corpus::MessageCorpus corpus({.vocabulary = 500});
  for (int chat = 0; chat < 3; ++chat) resultOf(db_->messagesDao().upsertMessages(corpus.chatMessages(chat, 300)));
  resultOf(db_->messagesDao().indexQueued());
  closeAll();
  {
    auto c = raw(key());
    // As version 4 left it: no time-keyed index, and triggers that index each row as it is written.
    for (const char* name : {"cached_messages_index_insert", "cached_messages_index_delete",
                             "cached_messages_index_update"}) {
      c->exec(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(name)));
    }
    c->exec(QStringLiteral("DROP TABLE message_search"));
    c->exec(QStringLiteral("DROP TABLE message_index_queue"));
    c->exec(QStringLiteral("CREATE TRIGGER cached_messages_fts_insert AFTER INSERT ON cached_messages BEGIN INSERT "
                           "INTO message_fts(rowid, body) VALUES (new.local_id, new.body); END"));
    c->exec(QStringLiteral("CREATE TRIGGER cached_messages_fts_delete AFTER DELETE ON cached_messages BEGIN INSERT "
                           "INTO message_fts(message_fts, rowid, body) VALUES ('delete', old.local_id, old.body); "
                           "END"));
    c->exec(QStringLiteral("CREATE TRIGGER cached_messages_fts_update AFTER UPDATE ON cached_messages BEGIN INSERT "
                           "INTO message_fts(message_fts, rowid, body) VALUES ('delete', old.local_id, old.body); "
                           "INSERT INTO message_fts(rowid, body) VALUES (new.local_id, new.body); END"));
    c->setUserVersion(4);
  }
  db_ = openReady();
  resultOf(db_->messagesDao().upsertMessages(corpus.chatMessages(3, 300)));
  int fullPages = 0;
  expectSameAsPlain(QStringList{corpus.word(1), corpus.word(2), corpus.word(3)} + corpus.queries(0, 100, 20),
                    std::nullopt, fullPages);
  EXPECT_GE(fullPages, 1);
  resultOf(db_->executor().run([](SqlConnection& c) {
    EXPECT_TRUE(c.select(QStringLiteral("SELECT 1 FROM message_index_queue")).empty());
    c.exec(QStringLiteral("INSERT INTO message_search(message_search) VALUES ('integrity-check')"));
  }));
}

}  // namespace
}  // namespace talvio
