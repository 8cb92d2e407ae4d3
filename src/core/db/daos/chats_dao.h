#pragma once

#include "core/db/watched.h"
#include "core/utils/reactive/stream.h"
#include "features/chats/domain/chat.h"

#include <QCoroTask>
#include <QList>
#include <QSet>

#include <optional>

namespace talvio {

class SqlConnection;
class TalvioDatabase;

// The chat list as last seen (table cached_chats), pinned chats first, then
// the most recently updated.
class ChatsDao {
 public:
  explicit ChatsDao(TalvioDatabase& db) : db_(db) {}

  QCoro::Task<std::optional<Chat>> chat(QString id);
  Stream<std::optional<Chat>> watchChat(QString id);
  QCoro::Task<QList<Chat>> chats();
  Stream<QList<Chat>> watchChats();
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
  TalvioDatabase& db_;
};

}  // namespace talvio
