#pragma once

#include "core/db/watched.h"
#include "core/utils/reactive/stream.h"
#include "features/chats/domain/chat.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>

#include <memory>
#include <optional>

namespace talvio {

class SqlConnection;
class TalvioDatabase;

// The chat list as last seen (table cached_chats), pinned chats first, then
// the most recently updated.
class ChatsDao {
 public:
  // The chat list screen's first page.
  static constexpr int firstPageSize = 50;

  explicit ChatsDao(TalvioDatabase& db);
  ~ChatsDao();

  QCoro::Task<std::optional<Chat>> chat(QString id);
  Stream<std::optional<Chat>> watchChat(QString id);
  QCoro::Task<QList<Chat>> chats();
  // Whole lists only.
  Stream<QList<Chat>> watchChats();
  // The same list, the first `firstPage` chats read and delivered first
  // (incomplete, unless they are all there are), then every whole list.
  // Listeners share one series of reads (per page size): the list is read
  // and decoded once per change however many screens and services follow
  // it, a listener that comes later starts from the last read, and the
  // first page is never queued behind another listener's whole read.
  // watchChats() shares it too.
  Stream<ChatListRead> watchChatsFromTop(int firstPage = firstPageSize);
  // The same, each list with the chats (by id) changed since the previous one.
  Stream<Watched<QList<Chat>>> watchChatsWithChanges();
  // Inserts, or overwrites every column of the row with the same id.
  QCoro::Task<> upsertChat(Chat chat);
  // In one transaction: the table holds exactly `chats` afterwards.
  QCoro::Task<> replaceAll(QList<Chat> chats);
  QCoro::Task<int> deleteChats(QSet<QString> ids);

  // The same steps on the worker, for callers composing a transaction.
  static std::optional<Chat> chatIn(SqlConnection& db, const QString& id);
  static void upsertChatIn(SqlConnection& db, const Chat& chat);

 private:
  struct SharedReads;
  // One listener's own reads: the page job, then the watched whole list.
  Stream<ChatListRead> readFromTop(int firstPage);

  TalvioDatabase& db_;
  QHash<int, std::shared_ptr<SharedReads>> shared_;
};

}  // namespace talvio
