// The local store at scale: N messages (1,000,000 by default; pass another
// count as the first argument) across N/100 chats, written chat by chat as a
// sync does, with sent times spread over months. Each text is a sentence of
// the generated corpus (Zipf vocabulary in Latin, Finnish, Cyrillic and Khmer
// script, emoji) followed by two of ten fixed words, so that each of those
// words is in about a fifth of all messages: the worst case.
//
// Prints, each against a baseline measured in the same run:
// - search through MessagesDao::search and through the repository's local
//   search (CachedMessageRepository::searchCached, what it answers offline and
//   for a first page), against the same statements on a raw connection and the
//   straightforward single statement, for common, medium and rare terms and
//   the worst-case words, on SQLCipher and on plain SQLite;
// - ingest of server pages through upsertMessages and through a raw batched
//   insert, on SQLCipher and plain SQLite, and the full-text indexing of the
//   written rows that follows;
// - the time to open the full store.
// Whatever is compared is measured in turn, query by query and page by page,
// so that the ratios hold on a machine whose speed drifts during the run.
#include "run_secure_store.h"
#include "../tests/shared/store/message_corpus.h"
#include "shared/store/daos/messages_dao.h"
#include "core/db/database_key.h"
#include "shared/store/database_opener.h"
#include "core/db/sql_connection.h"
#include "shared/store/talvio_database.h"
#include "core/db/talvio_schema.h"
#include "shared/local_cache/local_cache.h"
#include "core/sync/shared_result.h"
#include "core/utils/clock.h"
#include "core/utils/wait_for.h"
#include "core/security/secure_store_keys.h"
#include "features/messages/data/cached_message_repository.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace talvio;

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kPageSize = 50;

const QStringList kWorstWords{QStringLiteral("meeting"), QStringLiteral("invoice"),  QStringLiteral("holiday"),
                              QStringLiteral("release"), QStringLiteral("coffee"),   QStringLiteral("weekend"),
                              QStringLiteral("project"), QStringLiteral("birthday"), QStringLiteral("deadline"),
                              QStringLiteral("garden")};

double msSince(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// Pages of 50 of chats [first, last), `perChat` messages each.
std::vector<QList<Message>> pages(corpus::MessageCorpus& corpus, int first, int last, int perChat,
                                  std::mt19937& random) {
  std::vector<QList<Message>> result;
  for (int chat = first; chat < last; ++chat) {
    QList<Message> messages = corpus.chatMessages(chat, perChat);
    for (Message& m : messages) {
      m.content = TextContent{*m.content.searchableText() + QLatin1Char(' ') + kWorstWords[random() % 10] +
                              QLatin1Char(' ') + kWorstWords[random() % 10]};
    }
    for (qsizetype start = 0; start < messages.size(); start += kPageSize)
      result.push_back(messages.mid(start, kPageSize));
  }
  return result;
}

const QString kRawInsert = QStringLiteral(
    "INSERT OR REPLACE INTO cached_messages (client_id, server_id, chat_id, seq, sent_at_ms, status, body, payload) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");

void insertRows(SqlConnection& db, const QList<Message>& page) {
  for (const Message& m : page) {
    db.execute(kRawInsert,
               {m.clientId, *m.id, m.chatId, std::int64_t{*m.seq}, m.sentAt.toMSecsSinceEpoch(), QStringLiteral("sent"),
                *m.content.searchableText(), QString::fromStdString(m.toJson().dump())});
  }
}

// The raw form of ingest: one transaction of prepared inserts, timed on the
// store's thread (without the trip there and back that a DAO call makes).
double rawInsert(TalvioDatabase& db, const QList<Message>& page) {
  return waitForTask(db.executor().run([&page](SqlConnection& c) {
    const auto start = SteadyClock::now();
    c.transaction([&] { insertRows(c, page); });
    return msSince(start);
  }));
}

// Loading the bulk of the store, not measured: large transactions.
void bulkLoad(SqlConnection& db, const std::vector<QList<Message>>& batches) {
  for (std::size_t i = 0; i < batches.size(); i += 200) {
    db.transaction([&] {
      for (std::size_t j = i; j < std::min(batches.size(), i + 200); ++j) insertRows(db, batches[j]);
      MessagesDao::indexQueuedIn(db, std::nullopt);
    });
  }
}

double daoInsert(TalvioDatabase& db, const QList<Message>& page) {
  const auto start = SteadyClock::now();
  waitForTask(db.messagesDao().upsertMessages(page));
  return msSince(start);
}

// Timers started while it is installed never fire: the stores' background
// indexing (MessageIndexer) stays out of the ingest it would otherwise land in
// at random, and the queue is indexed afterwards, measured on its own.
class HeldTimersClock final : public Clock {
 public:
  QDateTime now() const override { return system_.now(); }
  std::chrono::nanoseconds monotonicNow() const override { return system_.monotonicNow(); }
  std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds, std::function<void()>, bool) override {
    struct Held final : TimerHandle {
      bool isActive() const override { return true; }
    };
    return std::make_unique<Held>();
  }

 private:
  SystemClock system_;
};

struct Latencies {
  double p50 = 0;
  double p99 = 0;
};

Latencies latencies(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double q) { return samples[std::min(samples.size() - 1, std::size_t(q * samples.size()))]; };
  return {at(0.5), at(0.99)};
}

QString phraseOf(const QString& query) {
  QString text = query.trimmed();
  text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// The DAO's statements run straight on a connection, payloads left as text.
int rawSearch(SqlConnection& db, const QString& query) {
  const QString match = phraseOf(query);
  const SqlValue key = db.scalar(
      QStringLiteral(
          "SELECT rowid FROM message_search WHERE message_search MATCH ? ORDER BY rowid DESC LIMIT 1 OFFSET 199"),
      {match});
  const std::int64_t* found = std::get_if<std::int64_t>(&key);
  const std::int64_t lowest =
      found ? (*found & ~TalvioSchema::searchKeyRowMask) : std::numeric_limits<std::int64_t>::min();
  return int(db.select(QStringLiteral("SELECT m.payload FROM message_search s JOIN cached_messages m ON m.local_id = "
                                      "(s.rowid & 4294967295) WHERE message_search MATCH ? AND s.rowid >= ? ORDER BY "
                                      "m.sent_at_ms DESC, coalesce(m.seq, -1) DESC, m.local_id DESC LIMIT 200"),
                       {match, lowest})
                 .size());
}

// The statements the repository's local search causes: one search per spelling it tries.
int rawRepositorySearch(SqlConnection& db, const QString& query) {
  int rows = 0;
  for (const QString& spelling : CachedMessageRepository::searchSpellings(query)) rows += rawSearch(db, spelling);
  return rows;
}

// The straightforward single statement over the full-text index of every row.
QStringList plainStatement(SqlConnection& db, const QString& query) {
  QStringList ids;
  for (const SqlRow& row :
       db.select(QStringLiteral("SELECT m.client_id FROM message_fts JOIN cached_messages m ON m.local_id = "
                                "message_fts.rowid WHERE message_fts MATCH ? ORDER BY m.sent_at_ms DESC, "
                                "coalesce(m.seq, -1) DESC, m.local_id DESC LIMIT 200"),
                 {phraseOf(query)})) {
    ids.append(row.text(QStringLiteral("client_id")));
  }
  return ids;
}

void verdict(const char* label, double value, const char* unit, double target, bool below) {
  const bool met = below ? value <= target : value >= target;
  std::printf("%-58s %10.2f %-6s (target %s %.2f: %s)\n", label, value, unit, below ? "<=" : ">=", target,
              met ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int total = argc > 1 ? std::max(2000, std::atoi(argv[1])) : 1'000'000;
  const int perChat = 100;
  const int chats = total / perChat;
  const int sampleChats = std::max(4, chats / 50);  // the measured ingest: 2% of the store, in pages of 50
#ifdef NDEBUG
  const char* build = "release";
#else
  const char* build = "debug (figures for a release build are the ones that count)";
#endif
  std::printf("local store: %d messages across %d chats; %s build\n", chats * perChat, chats, build);
  std::mt19937 random(7);
  corpus::MessageCorpus corpus;
  const auto basePages = pages(corpus, 0, chats - 2 * sampleChats, perChat, random);
  const auto sample = pages(corpus, chats - 2 * sampleChats, chats, perChat, random);
  const int sampleRows = sampleChats * perChat;

  QTemporaryDir dir;
  auto secure = std::make_shared<bench::RunSecureStore>();
  auto opening = SteadyClock::now();
  auto db = waitForTask(openTalvioDatabase(dir.path(), secure));
  waitForTask(db->executor().run([](SqlConnection& c) { return c.userVersion(); }));
  std::printf("%-58s %10.1f ms\n", "opening a new store", msSince(opening));

  // The plain store: the same schema and settings without a key, through the same DAO.
  QTemporaryDir plainDir;
  auto plainDb = std::make_shared<TalvioDatabase>(QueryExecutor::create(
      plainDir.filePath(QStringLiteral("plain.sqlite")), [](SqlConnection& c) { applyStoreSettings(c); },
      TalvioSchema::migration(), TalvioSchema::trackedRows()));

  auto loading = SteadyClock::now();
  waitForTask(db->executor().run([&](SqlConnection& c) { bulkLoad(c, basePages); }));
  waitForTask(plainDb->executor().run([&](SqlConnection& c) { bulkLoad(c, basePages); }));
  std::printf("%-58s %10.1f s\n", "loading the bulk of both stores (not a figure)", msSince(loading) / 1000);
  // What the indexer does after a large catch-up: merge the indexes' segments step by step.
  const auto merging = SteadyClock::now();
  int mergeSteps = 0;
  for (TalvioDatabase* store : {db.get(), plainDb.get()}) {
    while (waitForTask(store->messagesDao().mergeIndexSegments())) ++mergeSteps;
  }
  std::printf("%-58s %10.1f s   (%d steps)\n", "merging index segments after the load (not a figure)",
              msSince(merging) / 1000, mergeSteps);

  // Ingest: every page of the sample is written four ways in turn (raw and
  // through the DAO, encrypted and plain; new chats each time, the order
  // rotating), so that a machine that slows down for a while slows all four.
  struct Ingest {
    double rawMs = 0;
    double daoMs = 0;
  };
  Ingest encrypted, plain;
  const auto renamed = [](QList<Message> page, const QString& tag) {
    for (Message& m : page) {
      m.clientId = tag + m.clientId;
      m.id = tag + *m.id;
      m.chatId = tag + m.chatId;
    }
    return page;
  };
  HeldTimersClock heldTimers;
  {
    const ScopedClockOverride holdIndexing(heldTimers);
    for (std::size_t i = 0; i < sample.size(); ++i) {
      const std::array<std::function<void()>, 4> ways{
          [&] { encrypted.rawMs += rawInsert(*db, renamed(sample[i], QStringLiteral("er"))); },
          [&] { encrypted.daoMs += daoInsert(*db, renamed(sample[i], QStringLiteral("ed"))); },
          [&] { plain.rawMs += rawInsert(*plainDb, renamed(sample[i], QStringLiteral("pr"))); },
          [&] { plain.daoMs += daoInsert(*plainDb, renamed(sample[i], QStringLiteral("pd"))); },
      };
      for (std::size_t way = 0; way < ways.size(); ++way) ways[(i + way) % ways.size()]();
    }
  }
  // Writes queue their rows for the full-text indexes, which catch up once
  // writes pause (MessageIndexer); here the rest of the queue is indexed at once.
  struct CatchUp {
    int rows = 0;
    double ms = 0;
  };
  const auto catchUp = [](TalvioDatabase& store) {
    const auto start = SteadyClock::now();
    const int rows = waitForTask(store.messagesDao().indexQueued()).rows;
    return CatchUp{rows, msSince(start)};
  };
  const CatchUp encryptedIndexing = catchUp(*db);
  const CatchUp plainIndexing = catchUp(*plainDb);
  const double rows = 2.0 * sampleRows;
  std::printf("%-58s %10.0f msg/s\n", "raw batched insert, pages of 50 (encrypted)", rows / encrypted.rawMs * 1000);
  std::printf("%-58s %10.0f msg/s\n", "upsertMessages, pages of 50 (encrypted)", rows / encrypted.daoMs * 1000);
  std::printf("%-58s %10.0f msg/s\n", "raw batched insert, pages of 50 (plain SQLite)", rows / plain.rawMs * 1000);
  std::printf("%-58s %10.0f msg/s\n", "upsertMessages, pages of 50 (plain SQLite)", rows / plain.daoMs * 1000);
  std::printf("%-58s %10.0f msg/s   (%d rows)\n", "full-text indexing of the queue (encrypted)",
              encryptedIndexing.rows / std::max(encryptedIndexing.ms, 0.001) * 1000, encryptedIndexing.rows);
  std::printf("%-58s %10.0f msg/s   (%d rows)\n", "full-text indexing of the queue (plain SQLite)",
              plainIndexing.rows / std::max(plainIndexing.ms, 0.001) * 1000, plainIndexing.rows);

  // Search.
  QStringList worst;
  for (int i = 0; i < 100; ++i) worst.push_back(kWorstWords[i % 10].mid(i % 3, 4 + i % 3));
  const QStringList common = corpus.queries(0, 100, 100);
  const QStringList medium = corpus.queries(100, 3000, 100);
  const QStringList rare = corpus.queries(3000, 40'000, 100);
  const QStringList realistic = common + medium + rare;

  auto cache = std::make_shared<LocalCache>(
      SharedResult<std::shared_ptr<TalvioDatabase>>::ready(db),
      []() -> QCoro::Task<std::optional<PersonRef>> { co_return std::nullopt; }, Clock::current());
  CachedMessageRepository::Inputs inputs;
  inputs.cache = cache;
  auto repository = std::make_shared<CachedMessageRepository>(std::move(inputs));

  // The raw statements run on a connection of their own to the encrypted file
  // (same key and settings), so that the DAO's runs and theirs do not warm
  // each other's page cache for the same query.
  const QString keyHex = *waitForTask(secure->read(SecureStoreKeys::dbKey));
  auto rawConnection = QueryExecutor::create(
      QDir(dir.path()).filePath(databaseFileName),
      [keyHex](SqlConnection& c) {
        silenceSqlCipherLog(c.handle());
        applyDatabaseKey(c.handle(), keyHex);
        applyStoreSettings(c);
      },
      TalvioSchema::migration());
  // Warm the page caches of the three connections the same way.
  for (const QString& q : realistic.mid(0, 20) + worst.mid(0, 10)) {
    waitForTask(db->messagesDao().search(q));
    waitForTask(plainDb->messagesDao().search(q));
    waitForTask(rawConnection->run([q](SqlConnection& c) { return rawSearch(c, q); }));
  }
  // Each query is run every way in turn, the order rotating, so that a ratio
  // compares runs made at the same moment. Raw statements are timed on their
  // connection's thread. The repository is measured in a pass of its own: it
  // searches through the same DAO, whose page cache and decoded messages would
  // otherwise serve the DAO's run of the same query.
  const auto timed = [](const std::function<void()>& run) {
    const auto start = SteadyClock::now();
    run();
    return msSince(start);
  };
  const auto onThread = [](QueryExecutor& connection, std::function<void(SqlConnection&)> statements) {
    return waitForTask(connection.run([statements](SqlConnection& c) {
      const auto start = SteadyClock::now();
      statements(c);
      return msSince(start);
    }));
  };
  using Way = std::function<void(const QString&)>;
  const auto inTurn = [](const QStringList& queries, const std::vector<Way>& ways) {
    for (qsizetype i = 0; i < queries.size(); ++i) {
      for (std::size_t way = 0; way < ways.size(); ++way) ways[(std::size_t(i) + way) % ways.size()](queries[i]);
    }
  };
  struct Samples {
    std::vector<double> dao, plainDao, raw;
  };
  const auto daoAgainstRaw = [&](const QStringList& queries) {
    Samples samples;
    inTurn(queries, {
                        [&](const QString& q) {
                          samples.dao.push_back(timed([&] { waitForTask(db->messagesDao().search(q)); }));
                        },
                        [&](const QString& q) {
                          samples.plainDao.push_back(timed([&] { waitForTask(plainDb->messagesDao().search(q)); }));
                        },
                        [&](const QString& q) {
                          samples.raw.push_back(onThread(*rawConnection, [q](SqlConnection& c) { rawSearch(c, q); }));
                        },
                    });
    return samples;
  };
  const Samples real = daoAgainstRaw(realistic);
  const Samples worstCase = daoAgainstRaw(worst);
  std::vector<double> repositorySamples, rawRepositorySamples;
  inTurn(realistic, {
                        [&](const QString& q) {
                          repositorySamples.push_back(
                              timed([&] { waitForTask(repository->searchCached(q, std::nullopt, std::nullopt)); }));
                        },
                        [&](const QString& q) {
                          rawRepositorySamples.push_back(
                              onThread(*rawConnection, [q](SqlConnection& c) { rawRepositorySearch(c, q); }));
                        },
                    });
  const auto part = [](const std::vector<double>& samples, std::size_t from, std::size_t count) {
    return latencies(std::vector<double>(samples.begin() + from, samples.begin() + from + count));
  };
  const Latencies daoReal = latencies(real.dao);
  const Latencies daoCommon = part(real.dao, 0, common.size());
  const Latencies daoMedium = part(real.dao, common.size(), medium.size());
  const Latencies daoRare = part(real.dao, common.size() + medium.size(), rare.size());
  const Latencies daoWorst = latencies(worstCase.dao);
  const Latencies repoReal = latencies(repositorySamples);
  const Latencies plainReal = latencies(real.plainDao);
  const Latencies plainWorst = latencies(worstCase.plainDao);
  struct RawFigures {
    Latencies real, worst, repository;
  };
  const RawFigures rawFigures{latencies(real.raw), latencies(worstCase.raw), latencies(rawRepositorySamples)};
  // The straightforward statement is slow on the worst words: ten of them.
  std::vector<double> straightSamples;
  bool equal = true;
  for (const QString& q : worst.mid(0, 10) + common.mid(0, 10) + rare.mid(0, 10)) {
    const auto t = SteadyClock::now();
    const QStringList expected =
        waitForTask(db->executor().run([q](SqlConnection& c) { return plainStatement(c, q); }));
    straightSamples.push_back(msSince(t));
    QStringList found;
    for (const Message& m : waitForTask(db->messagesDao().search(q))) found.append(m.clientId);
    equal = equal && found == expected;
  }
  const Latencies straight = latencies(straightSamples);

  const auto line = [](const char* label, Latencies l) {
    std::printf("%-58s p50 %8.2f ms   p99 %8.2f ms\n", label, l.p50, l.p99);
  };
  line("search, MessagesDao, realistic (300 queries)", daoReal);
  line("  common terms", daoCommon);
  line("  medium terms", daoMedium);
  line("  rare terms", daoRare);
  line("search, MessagesDao, worst-case words (100 queries)", daoWorst);
  line("search, raw statements (encrypted), realistic", rawFigures.real);
  line("search, raw statements (encrypted), worst-case words", rawFigures.worst);
  line("search, repository's local search, realistic", repoReal);
  line("search, raw statements of the repository's spellings", rawFigures.repository);
  line("search, MessagesDao on plain SQLite, realistic", plainReal);
  line("search, MessagesDao on plain SQLite, worst-case words", plainWorst);
  line("search, the straightforward statement (30 queries)", straight);
  std::printf("%-58s %s\n", "results equal to the straightforward statement's", equal ? "yes" : "NO");

  std::printf("\n");
  verdict("DAO search p50, realistic", daoReal.p50, "ms", 20, true);
  verdict("DAO search p99, realistic", daoReal.p99, "ms", 100, true);
  verdict("DAO search p50, worst-case words", daoWorst.p50, "ms", 100, true);
  verdict("DAO / raw search p50, realistic", daoReal.p50 / rawFigures.real.p50, "x", 1.3, true);
  verdict("DAO / raw search p50, worst-case words", daoWorst.p50 / rawFigures.worst.p50, "x", 1.3, true);
  verdict("repository local search p50, realistic", repoReal.p50, "ms", 20, true);
  verdict("repository local search / raw p50, realistic", repoReal.p50 / rawFigures.repository.p50, "x", 1.3, true);
  verdict("upsertMessages", rows / encrypted.daoMs * 1000, "msg/s", 20'000, false);
  verdict("upsertMessages time / raw insert time", encrypted.daoMs / encrypted.rawMs, "x", 2, true);
  verdict("encrypted / plain ingest time (upsertMessages)", encrypted.daoMs / plain.daoMs, "x", 1.25, true);
  verdict("encrypted / plain ingest time (raw insert)", encrypted.rawMs / plain.rawMs, "x", 1.25, true);
  verdict("encrypted / plain search p50, realistic", daoReal.p50 / plainReal.p50, "x", 1.25, true);
  verdict("encrypted / plain search p50, worst-case words", daoWorst.p50 / plainWorst.p50, "x", 1.25, true);
  std::printf("%-58s %10.2f x      (the single statement's p50 over the DAO's, worst words)\n",
              "speed-up over the straightforward statement", straight.p50 / std::max(daoWorst.p50, 0.001));

  waitForTask(repository->dispose());
  waitForTask(rawConnection->close());
  waitForTask(db->close());
  waitForTask(plainDb->close());
  opening = SteadyClock::now();
  db = waitForTask(openTalvioDatabase(dir.path(), secure));
  waitForTask(db->executor().run([](SqlConnection& c) { return c.userVersion(); }));
  std::printf("%-58s %10.1f ms\n", "opening the full store (probe, key, WAL)", msSince(opening));
  waitForTask(db->close());
  return 0;
}
