// The local store at scale: a store of N messages across N/100 chats (1,000,000
// and 10,000 by default; pass another message count as the first argument).
// Prints search latency through the DAO and through the same FTS5 query on a
// raw connection, insert throughput of server pages through upsertMessages and
// through a raw batched insert, the same raw workload without encryption, and
// the store's opening time.
#include "run_secure_store.h"
#include "core/db/daos/messages_dao.h"
#include "core/db/database_key.h"
#include "core/db/database_opener.h"
#include "core/db/sql_connection.h"
#include "core/db/talvio_schema.h"
#include "core/utils/wait_for.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace talvio;

namespace {

using SteadyClock = std::chrono::steady_clock;

const QStringList kWords{QStringLiteral("meeting"), QStringLiteral("invoice"),  QStringLiteral("holiday"),
                         QStringLiteral("release"), QStringLiteral("coffee"),   QStringLiteral("weekend"),
                         QStringLiteral("project"), QStringLiteral("birthday"), QStringLiteral("deadline"),
                         QStringLiteral("garden")};

double msSince(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

Message makeMessage(int chat, int index, std::mt19937& random) {
  Message message;
  message.clientId = QStringLiteral("srv-%1-%2").arg(chat).arg(index);
  message.id = QStringLiteral("%1-%2").arg(chat).arg(index);
  message.chatId = QStringLiteral("chat-%1").arg(chat);
  message.senderId = QStringLiteral("user-%1").arg(random() % 50);
  message.sentAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + index * 1000LL, Qt::UTC);
  message.status = MessageStatus::sent;
  message.seq = index + 1;
  message.content = TextContent{kWords[random() % kWords.size()] + QLatin1Char(' ') + kWords[random() % kWords.size()] +
                                QStringLiteral(" number %1").arg(index)};
  return message;
}

// The messages of chats [first, last), `perChat` each, in pages of 50.
std::vector<QList<Message>> pages(int first, int last, int perChat, std::mt19937& random) {
  std::vector<QList<Message>> result;
  for (int chat = first; chat < last; ++chat) {
    for (int start = 0; start < perChat; start += 50) {
      QList<Message> page;
      for (int i = start; i < std::min(perChat, start + 50); ++i) page.append(makeMessage(chat, i, random));
      result.push_back(page);
    }
  }
  return result;
}

// The raw form of the same rows: one transaction per page of prepared inserts.
double rawInsert(SqlConnection& db, const std::vector<QList<Message>>& batches) {
  const auto start = SteadyClock::now();
  for (const QList<Message>& page : batches) {
    db.transaction([&] {
      for (const Message& m : page) {
        db.execute(QStringLiteral("INSERT OR REPLACE INTO cached_messages (client_id, server_id, chat_id, seq, "
                                  "sent_at_ms, status, body, payload) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {m.clientId, *m.id, m.chatId, std::int64_t{*m.seq}, m.sentAt.toMSecsSinceEpoch(),
                    QStringLiteral("sent"), *m.content.searchableText(), QString::fromStdString(m.toJson().dump())});
      }
    });
  }
  return msSince(start);
}

void printLatencies(const char* label, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * samples.size()))]; };
  std::printf("%-44s p50 %8.2f ms   p99 %8.2f ms   (%zu queries)\n", label, at(0.5), at(0.99), samples.size());
}

std::unique_ptr<SqlConnection> rawConnection(const QString& path, const std::optional<QString>& key) {
  auto db = std::make_unique<SqlConnection>(path);
  silenceSqlCipherLog(db->handle());
  if (key) applyDatabaseKey(db->handle(), *key);
  db->select(QStringLiteral("PRAGMA journal_mode = WAL;"));
  return db;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int total = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1'000'000;
  const int chats = std::max(10, total / 100);
  const int perChat = total / chats;
  std::mt19937 random(7);
  QTemporaryDir dir;
  auto secure = std::make_shared<bench::RunSecureStore>();
  std::printf("local store: %d messages across %d chats\n", perChat * chats, chats);

  // Most of the store through a raw batched insert, the last 10% of chats through the DAO.
  auto opening = SteadyClock::now();
  auto db = waitForTask(openTalvioDatabase(dir.path(), secure));
  waitForTask(db->executor().run([](SqlConnection& c) { return c.userVersion(); }));
  std::printf("%-44s %8.1f ms\n", "opening a new store", msSince(opening));
  const QString key = waitForTask(loadOrCreateDatabaseKey(*secure)).hex;

  const int daoChats = std::max(1, chats / 10);
  const auto rawPages = pages(0, chats - daoChats, perChat, random);
  const double rawMs = waitForTask(db->executor().run([&](SqlConnection& c) { return rawInsert(c, rawPages); }));
  const int rawRows = (chats - daoChats) * perChat;
  std::printf("%-44s %8.0f rows/s\n", "raw batched insert (encrypted)", rawRows / rawMs * 1000);

  const auto daoPages = pages(chats - daoChats, chats, perChat, random);
  auto start = SteadyClock::now();
  for (const QList<Message>& page : daoPages) waitForTask(db->messagesDao().upsertMessages(page));
  std::printf("%-44s %8.0f rows/s\n", "upsertMessages of server pages (encrypted)",
              daoChats * perChat / msSince(start) * 1000);

  // Search: 3+ code points through the DAO and the same FTS5 query on a raw connection.
  std::vector<QString> queries;
  for (int i = 0; i < 200; ++i) queries.push_back(kWords[i % kWords.size()].mid(i % 3, 4 + i % 3));
  std::vector<double> daoSamples;
  for (const QString& query : queries) {
    const auto t = SteadyClock::now();
    waitForTask(db->messagesDao().search(query));
    daoSamples.push_back(msSince(t));
  }
  printLatencies("search through MessagesDao::search", daoSamples);
  waitForTask(db->close());

  std::vector<double> rawSamples;
  {
    auto raw = rawConnection(dir.filePath(databaseFileName), key);
    for (const QString& query : queries) {
      const auto t = SteadyClock::now();
      raw->select(QStringLiteral("SELECT m.payload FROM message_fts JOIN cached_messages m ON m.local_id = "
                                 "message_fts.rowid WHERE message_fts MATCH ? ORDER BY m.sent_at_ms DESC LIMIT 200"),
                  {QLatin1Char('"') + query + QLatin1Char('"')});
      rawSamples.push_back(msSince(t));
    }
  }
  printLatencies("search through a raw FTS5 query", rawSamples);

  opening = SteadyClock::now();
  db = waitForTask(openTalvioDatabase(dir.path(), secure));
  waitForTask(db->executor().run([](SqlConnection& c) { return c.userVersion(); }));
  std::printf("%-44s %8.1f ms\n", "opening the full store (probe, key, WAL)", msSince(opening));
  waitForTask(db->close());

  // The same raw workload without encryption (SQLCipher without a key is plain SQLite).
  QTemporaryDir plainDir;
  {
    auto plain = rawConnection(plainDir.filePath(QStringLiteral("plain.sqlite")), std::nullopt);
    plain->transaction([&] { TalvioSchema::createAll(*plain); });
    const double plainMs = rawInsert(*plain, rawPages);
    std::printf("%-44s %8.0f rows/s\n", "raw batched insert (plain SQLite)", rawRows / plainMs * 1000);
    std::vector<double> plainSamples;
    for (const QString& query : queries) {
      const auto t = SteadyClock::now();
      plain->select(QStringLiteral("SELECT m.payload FROM message_fts JOIN cached_messages m ON m.local_id = "
                                   "message_fts.rowid WHERE message_fts MATCH ? ORDER BY m.sent_at_ms DESC LIMIT 200"),
                    {QLatin1Char('"') + query + QLatin1Char('"')});
      plainSamples.push_back(msSince(t));
    }
    printLatencies("search through a raw FTS5 query (plain)", plainSamples);
  }
  return 0;
}
