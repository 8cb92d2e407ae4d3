// Realtime message ingest: message.new payloads, as the socket hands them over,
// into the encrypted store through the path the repositories take: the realtime
// event reader, the message mapper, then the thread mirrors' writes through the
// repository's page writer (the page and the chat preview refresh, in pages of
// the thread's newest-page size; each chat's pages one after another, all chats
// at once). Against it, the same rows through a raw batched insert on the same
// machine in the same run. Pass another message count as the first argument
// (default 20,000).
#include "run_secure_store.h"
#include "shared/store/daos/messages_dao.h"
#include "shared/store/database_opener.h"
#include "core/db/sql_connection.h"
#include "shared/store/talvio_database.h"
#include "shared/realtime/realtime_event.h"
#include "shared/realtime/realtime_event_parser.h"
#include "shared/local_cache/local_cache.h"
#include "core/sync/shared_result.h"
#include "core/utils/clock.h"
#include "core/utils/wait_for.h"
#include "features/messages/data/api/api_message_repository.h"
#include "features/messages/data/message_mappers.h"
#include "features/messages/data/thread_page_writer.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace talvio;

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kChats = 20;
constexpr int kPage = ApiMessageRepository::newestPage;

double msSince(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

QString chatName(const char* prefix, int chat) { return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(chat); }

// One message.new payload as the backend sends it, serialised as on the wire.
std::string frame(const QString& chatId, int seq) {
  const std::string at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + seq * 1000LL, Qt::UTC)
                             .toString(Qt::ISODateWithMs)
                             .toStdString();
  nlohmann::json message = {
      {"id", QStringLiteral("m-%1-%2").arg(chatId).arg(seq).toStdString()},
      {"chatId", chatId.toStdString()},
      {"seq", seq},
      {"type", "TEXT"},
      {"text", QStringLiteral("realtime message number %1 about the weekend release").arg(seq).toStdString()},
      {"sender", {{"id", "user-anna"}, {"name", "Anna"}}},
      {"replyTo", nullptr},
      {"media", nlohmann::json::array()},
      {"reactions", nlohmann::json::array()},
      {"mentions", nlohmann::json::array()},
      {"forwarded", false},
      {"forwardedFrom", nullptr},
      {"editedAt", nullptr},
      {"deletedAt", nullptr},
      {"deleted", false},
      {"createdAt", at},
      {"updatedAt", at},
      {"status", "sent"},
  };
  return nlohmann::json{{"message", message}}.dump();
}

// Frames round-robin over the chats, as a busy account receives them.
std::vector<std::pair<QString, std::string>> frames(const char* prefix, int total) {
  std::vector<std::pair<QString, std::string>> out;
  out.reserve(total);
  for (int i = 0; i < total; ++i) {
    const QString chatId = chatName(prefix, i % kChats);
    out.emplace_back(chatId, frame(chatId, i / kChats + 1));
  }
  return out;
}

// Wire text to a message, through the realtime reader and the mapper.
std::optional<Message> decode(const std::string& text) {
  const Json payload = Json::parse(text);
  const std::optional<RealtimeEvent> event =
      parseRealtimeEvent(QStringLiteral("message.new"), payload, [](const QString&, int) {});
  if (!event) return std::nullopt;
  const auto* created = event->get<MessageNewEvent>();
  if (!created) return std::nullopt;
  return messageFromDto(created->message);
}

// Pages of up to kPage messages per chat, in arrival order.
std::vector<std::pair<QString, QList<Message>>> paged(const std::vector<Message>& messages) {
  std::vector<std::pair<QString, QList<Message>>> pages;
  std::map<QString, QList<Message>> open;
  for (const Message& message : messages) {
    QList<Message>& page = open[message.chatId];
    page.append(message);
    if (page.size() == kPage) {
      pages.emplace_back(message.chatId, page);
      page.clear();
    }
  }
  for (auto& [chatId, page] : open) {
    if (!page.isEmpty()) pages.emplace_back(chatId, page);
  }
  return pages;
}

// One chat's mirror: its pages one after another, each waiting for the one before.
QCoro::Task<> mirrorWrites(std::shared_ptr<ThreadPageWriter> writer, QString chatId, QList<QList<Message>> pages) {
  for (const QList<Message>& page : pages) {
    auto writing = writer->write(chatId, page);
    co_await std::move(writing);
  }
}

// The repository path: decode every frame, then write page by page, every
// chat's mirror at once through the writer the repository shares between them.
double repositoryIngest(const std::shared_ptr<LocalCache>& cache,
                        const std::vector<std::pair<QString, std::string>>& in, int& written,
                        double* decodeMs = nullptr) {
  const auto start = SteadyClock::now();
  std::vector<Message> messages;
  messages.reserve(in.size());
  for (const auto& [chatId, text] : in) {
    if (auto message = decode(text)) messages.push_back(std::move(*message));
  }
  if (decodeMs) *decodeMs = msSince(start);
  std::map<QString, QList<QList<Message>>> byChat;
  for (auto& [chatId, page] : paged(messages)) byChat[chatId].append(std::move(page));
  auto writer = ThreadPageWriter::create(cache);
  std::vector<QCoro::Task<>> mirrors;
  for (auto& [chatId, pages] : byChat) mirrors.push_back(mirrorWrites(writer, chatId, std::move(pages)));
  for (QCoro::Task<>& mirror : mirrors) waitForTask(std::move(mirror));
  written = int(messages.size());
  return msSince(start);
}

// The raw form: the same rows, already built, one transaction per page of prepared inserts.
double rawIngest(SqlConnection& db, const std::vector<std::pair<QString, QList<Message>>>& pages) {
  const auto start = SteadyClock::now();
  for (const auto& [chatId, page] : pages) {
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

int storedIn(TalvioDatabase& db, const char* prefix) {
  return waitForTask(db.executor().run([prefix](SqlConnection& c) {
    const SqlValue count = c.scalar(QStringLiteral("SELECT COUNT(*) FROM cached_messages WHERE chat_id LIKE ?"),
                                    {QStringLiteral("%1-%").arg(QLatin1String(prefix))});
    return int(std::get<std::int64_t>(count));
  }));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int total = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 20'000;
  QTemporaryDir dir;
  auto secure = std::make_shared<bench::RunSecureStore>();
  auto db = waitForTask(openTalvioDatabase(dir.path(), secure));
  auto cache = std::make_shared<LocalCache>(
      SharedResult<std::shared_ptr<TalvioDatabase>>::ready(db),
      []() -> QCoro::Task<std::optional<PersonRef>> {
        co_return PersonRef{QStringLiteral("user-demo"), QStringLiteral("Alex")};
      },
      Clock::current());
#ifdef NDEBUG
  const char* build = "release";
#else
  const char* build = "debug (figures for a release build are the ones that count)";
#endif
  std::printf("message ingest: %d realtime messages across %d chats, pages of %d, encrypted store; %s build\n", total,
              kChats, kPage, build);

  // Warm both paths (statement caches, the first pages of the WAL) on chats of their own.
  int warmed = 0;
  repositoryIngest(cache, frames("warm", 500), warmed);
  waitForTask(db->messagesDao().indexQueued());

  // Raw first, over rows built outside the timing.
  std::vector<Message> rawRows;
  for (const auto& [chatId, text] : frames("raw", total)) {
    if (auto message = decode(text)) rawRows.push_back(std::move(*message));
  }
  const auto rawPages = paged(rawRows);
  const double rawMs = waitForTask(db->executor().run([&](SqlConnection& c) { return rawIngest(c, rawPages); }));

  // The raw rows' index work is done before the timing, not inside it.
  waitForTask(db->messagesDao().indexQueued());
  const auto repoFrames = frames("repo", total);
  int written = 0;
  double decodeMs = 0;
  const double repoMs = repositoryIngest(cache, repoFrames, written, &decodeMs);

  const int rawStored = storedIn(*db, "raw");
  const int repoStored = storedIn(*db, "repo");
  const double rawRate = rawStored / rawMs * 1000;
  const double repoRate = repoStored / repoMs * 1000;
  const double ratio = repoMs / std::max(rawMs, 0.001) * rawStored / std::max(repoStored, 1);
  std::printf("%-52s %10.0f messages/s  (%d stored, %.0f ms)\n", "raw batched insert", rawRate, rawStored, rawMs);
  std::printf("%-52s %10.0f messages/s  (%d stored, %.0f ms)\n", "realtime frames -> reader -> mapper -> mirror write",
              repoRate, repoStored, repoMs);
  std::printf("%-52s %10.0f ms of it reading and mapping, %.0f ms writing\n", "  of which", decodeMs,
              repoMs - decodeMs);
  std::printf("%-52s %10.2f x        (target at most 2.00: %s)\n", "repository time per message / raw", ratio,
              ratio <= 2.0 ? "met" : "missed");
  std::printf("%-52s %10.0f messages/s  (target at least 20,000: %s)\n", "repository throughput", repoRate,
              repoRate >= 20000 ? "met" : "missed");
  if (repoStored != total || rawStored != total) {
    std::printf("warning: expected %d rows on each path\n", total);
    return 1;
  }
  waitForTask(db->close());
  return 0;
}
