// Watches under writes to another chat: 1,000 messages written to chat B, one
// commit each, while a thread watch of chat A and 20 other watches of other
// chats are open. Prints the watches' re-runs during the writes and the write
// throughput against the same writes with no watch open; for contrast, the
// same 21 queries watched over the whole table, as every watch did before
// watches had scopes. Pass another message count as the first argument.
#include "run_secure_store.h"
#include "shared/store/daos/chats_dao.h"
#include "shared/store/daos/group_members_dao.h"
#include "shared/store/daos/messages_dao.h"
#include "shared/store/daos/pins_dao.h"
#include "shared/store/database_opener.h"
#include "core/db/talvio_schema.h"
#include "core/utils/wait_for.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace talvio;

namespace {

using SteadyClock = std::chrono::steady_clock;

const QDateTime kBase = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);

QString chatName(int index) { return QStringLiteral("chat-%1").arg(index); }

Message makeMessage(const QString& chatId, int index) {
  Message message;
  message.clientId = QStringLiteral("%1-m%2").arg(chatId).arg(index);
  message.id = message.clientId;
  message.chatId = chatId;
  message.senderId = QStringLiteral("user-%1").arg(index % 7);
  message.sentAt = kBase.addSecs(index);
  message.status = MessageStatus::sent;
  message.seq = index + 1;
  message.content = TextContent{QStringLiteral("message number %1 about the weekend").arg(index)};
  return message;
}

// A: chat-0; the 20 others watch chats 2..; B (chat-1) is written to.
const QString kChatA = chatName(0);
const QString kChatB = chatName(1);

std::vector<Subscription> openScoped(TalvioDatabase& db) {
  std::vector<Subscription> subs;
  subs.push_back(db.messagesDao().watchMessagesForChat(kChatA).listen([](const auto&) {}));
  for (int i = 2; i < 12; ++i)
    subs.push_back(db.messagesDao().watchMessagesForChat(chatName(i)).listen([](const auto&) {}));
  for (int i = 2; i < 6; ++i) subs.push_back(db.groupMembersDao().watchMembers(chatName(i)).listen([](const auto&) {}));
  for (int i = 2; i < 5; ++i) subs.push_back(db.pinsDao().watchPins(chatName(i)).listen([](const auto&) {}));
  for (int i = 2; i < 4; ++i) subs.push_back(db.chatsDao().watchChat(chatName(i)).listen([](const auto&) {}));
  subs.push_back(db.messagesDao().watchByClientId(makeMessage(chatName(2), 0).clientId).listen([](const auto&) {}));
  return subs;
}

// The same reads, each watched over its whole table.
std::vector<Subscription> openUnscoped(TalvioDatabase& db) {
  std::vector<Subscription> subs;
  auto thread = [](const QString& chatId) {
    return [chatId](SqlConnection& c) {
      return c
          .select(QStringLiteral("SELECT payload FROM cached_messages WHERE chat_id = ? ORDER BY sent_at_ms DESC, "
                                 "coalesce(seq, -1) DESC, local_id DESC LIMIT 50"),
                  {chatId})
          .size();
    };
  };
  auto byChat = [](const QString& table, const QString& chatId) {
    return [table, chatId](SqlConnection& c) {
      return c.select(QStringLiteral("SELECT payload FROM %1 WHERE chat_id = ?").arg(table), {chatId}).size();
    };
  };
  const QSet<QString> messages{TalvioSchema::cachedMessages};
  subs.push_back(db.executor().watch(messages, thread(kChatA)).listen([](const auto&) {}));
  for (int i = 2; i < 12; ++i)
    subs.push_back(db.executor().watch(messages, thread(chatName(i))).listen([](const auto&) {}));
  for (int i = 2; i < 6; ++i) {
    subs.push_back(db.executor()
                       .watch({TalvioSchema::cachedGroupMembers}, byChat(TalvioSchema::cachedGroupMembers, chatName(i)))
                       .listen([](const auto&) {}));
  }
  for (int i = 2; i < 5; ++i) {
    subs.push_back(db.executor()
                       .watch({TalvioSchema::cachedPins}, byChat(TalvioSchema::cachedPins, chatName(i)))
                       .listen([](const auto&) {}));
  }
  for (int i = 2; i < 5; ++i)
    subs.push_back(db.executor().watch(messages, thread(chatName(i))).listen([](const auto&) {}));
  return subs;
}

struct Figures {
  double perSecond = 0;
  std::uint64_t reruns = 0;
};

// Writes `count` messages to B, one commit each, after the watches' first runs.
Figures writeToB(TalvioDatabase& db, int count, int& next) {
  // The watches' first runs are queued before the writes: let them finish.
  waitForTask(db.executor().run([](SqlConnection& c) { return c.userVersion(); }));
  const std::uint64_t before = db.executor().watchRuns();
  const auto start = SteadyClock::now();
  for (int i = 0; i < count; ++i) waitForTask(db.messagesDao().upsertMessages({makeMessage(kChatB, next++)}));
  // Re-runs still queued belong to these writes too.
  waitForTask(db.executor().run([](SqlConnection& c) { return c.userVersion(); }));
  const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
  return Figures{count / ms * 1000, db.executor().watchRuns() - before};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
  QTemporaryDir dir;
  auto db = waitForTask(openTalvioDatabase(dir.path(), std::make_shared<bench::RunSecureStore>()));
  // 22 chats of 200 messages each.
  for (int chat = 0; chat < 22; ++chat) {
    QList<Message> page;
    for (int i = 0; i < 200; ++i) page.append(makeMessage(chatName(chat), i));
    waitForTask(db->messagesDao().upsertMessages(page));
  }
  int next = 1000;
  std::printf("store watches: %d messages written to chat B, one commit each\n", count);

  // Alternating rounds, best of each, so a busy moment of the machine weighs on all alike.
  Figures none, scoped, unscoped;
  for (int round = 0; round < 2; ++round) {
    const Figures idle = writeToB(*db, count, next);
    none.perSecond = std::max(none.perSecond, idle.perSecond);
    {
      const auto subs = openScoped(*db);
      const Figures watched = writeToB(*db, count, next);
      scoped.perSecond = std::max(scoped.perSecond, watched.perSecond);
      scoped.reruns = std::max(scoped.reruns, watched.reruns);
    }
    {
      const auto subs = openUnscoped(*db);
      const Figures watched = writeToB(*db, count, next);
      unscoped.perSecond = std::max(unscoped.perSecond, watched.perSecond);
      unscoped.reruns = std::max(unscoped.reruns, watched.reruns);
    }
  }
  std::printf("%-52s %8.0f msgs/s\n", "no watch open", none.perSecond);
  std::printf("%-52s %8.0f msgs/s   ratio %.2f (target >= 0.9)\n", "A's thread watch + 20 scoped watches open",
              scoped.perSecond, scoped.perSecond / none.perSecond);
  std::printf("%-52s %8llu (target 0: A's watch included)\n", "re-runs of the 21 scoped watches during the writes",
              static_cast<unsigned long long>(scoped.reruns));
  std::printf("%-52s %8.0f msgs/s   ratio %.2f\n", "the same 21 reads watched over whole tables", unscoped.perSecond,
              unscoped.perSecond / none.perSecond);
  std::printf("%-52s %8llu\n", "re-runs of the whole-table watches during the writes",
              static_cast<unsigned long long>(unscoped.reruns));
  waitForTask(db->close());
  return 0;
}
