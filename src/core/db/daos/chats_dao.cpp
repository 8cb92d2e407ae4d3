/*
 * Stores each chat as a JSON payload in cached_chats and rebuilds Chat objects from that payload
 * alone. Single reads, lists and watches share the same query functions, which take a
 * SqlConnection and run as work handed to the database's executor. The public methods await that
 * work or return its stream.
 */
#include "core/db/daos/chats_dao.h"

#include "core/db/daos/dao_support.h"
#include "core/db/daos/payload_json.h"
#include "core/db/talvio_database.h"
#include "core/db/talvio_schema.h"
#include "core/db/tables/cached_chats.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {

// The sort columns only order the rows; the values callers see come from the payload.
const QString kOrdered = QStringLiteral("SELECT payload FROM cached_chats ORDER BY is_pinned DESC, updated_at_ms DESC");
const QString kById = QStringLiteral("SELECT payload FROM cached_chats WHERE id = ?");

// An exception from decoding one payload also fails the whole list that decodeChats() is building.
Chat decodeChat(const SqlRow& row) { return Chat::fromJson(decodePayload(row.text(QStringLiteral("payload")))); }

QList<Chat> decodeChats(const SqlRows& rows) {
  QList<Chat> chats;
  chats.reserve(static_cast<qsizetype>(rows.size()));
  for (const SqlRow& row : rows) chats.append(decodeChat(row));
  return chats;
}

// The pin flag and update time are written twice, as columns for sorting and inside the payload.
// Building both from one Chat keeps them in agreement.
CachedChatsCompanion chatCompanion(const Chat& chat) {
  return CachedChatsCompanion::insert(chat.id, chat.isPinned, toMs(chat.updatedAt), encodePayload(chat.toJson()));
}

QList<Chat> ordered(SqlConnection& db) { return decodeChats(db.select(kOrdered)); }

}  // namespace

std::optional<Chat> ChatsDao::chatIn(SqlConnection& db, const QString& id) {
  const SqlRows rows = db.select(kById, {id});
  if (rows.empty()) return std::nullopt;
  return decodeChat(rows.front());
}

void ChatsDao::upsertChatIn(SqlConnection& db, const Chat& chat) {
  upsertColumns(db, cachedChatsTable(), chatCompanion(chat).toColumns(), QStringLiteral("id"));
}

QCoro::Task<std::optional<Chat>> ChatsDao::chat(QString id) {
  // The lambda holds its own copy of id, so the work does not reach into this coroutine's
  // variables.
  auto work1 = db_.executor().run([id](SqlConnection& db) { return chatIn(db, id); });
  co_return co_await std::move(work1);
}

Stream<std::optional<Chat>> ChatsDao::watchChat(QString id) {
  // The scope names the table and the chat id, so a change to another chat need not run the query
  // again.
  return db_.executor().watch(WatchScope::row(TalvioSchema::cachedChats, id),
                              [id](SqlConnection& db) { return chatIn(db, id); });
}

QCoro::Task<QList<Chat>> ChatsDao::chats() {
  auto work = db_.executor().run(&ordered);
  co_return co_await std::move(work);
}

Stream<QList<Chat>> ChatsDao::watchChats() {
  return db_.executor().watch(WatchScope::table(TalvioSchema::cachedChats), &ordered);
}

Stream<Watched<QList<Chat>>> ChatsDao::watchChatsWithChanges() {
  return db_.executor().watchChanges(WatchScope::table(TalvioSchema::cachedChats), &ordered);
}

QCoro::Task<> ChatsDao::upsertChat(Chat chat) {
  auto work3 = db_.executor().run([chat](SqlConnection& db) { upsertChatIn(db, chat); });
  co_await std::move(work3);
}

QCoro::Task<> ChatsDao::replaceAll(QList<Chat> chats) {
  auto work4 = db_.executor().transaction([chats](SqlConnection& db) {
    QSet<QString> ids;
    for (const Chat& chat : chats) ids.insert(chat.id);
    if (ids.isEmpty()) {
      // WHERE 1 matches every row but keeps SQLite from its shortcut for emptying a table, which
      // would skip the update hook and hide the deletion from the change log.
      db.execute(QStringLiteral("DELETE FROM cached_chats WHERE 1"));
    } else {
      // There must be as many placeholders as bound ids, so both come from the same set.
      db.execute(QStringLiteral("DELETE FROM cached_chats WHERE id NOT IN (%1)").arg(placeholders(ids.size())),
                 idArgs(ids));
    }
    // Rows that stayed are overwritten here, after chats missing from the new list were deleted.
    // Both steps share the transaction, so a failure leaves the old list in place.
    for (const Chat& chat : chats) {
      insertColumns(db, cachedChatsTable(), chatCompanion(chat).toColumns(), OnConflict::replace);
    }
  });
  co_await std::move(work4);
}

QCoro::Task<int> ChatsDao::deleteChats(QSet<QString> ids) {
  // With no ids there is nothing to delete, so no work is queued.
  if (ids.isEmpty()) co_return 0;
  auto work5 = db_.executor().run(
      [ids](SqlConnection& db) { return deleteWhereIn(db, TalvioSchema::cachedChats, QStringLiteral("id"), ids); });
  co_return co_await std::move(work5);
}

}  // namespace talvio
