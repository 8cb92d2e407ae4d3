/*
 * Stores a list per chat as one JSON payload and reads it back typed through Item's toJson and
 * fromJson. Writes replace the whole list, so there is no merging of single items. One-off reads
 * and watches run the same reader closure on the database executor, so both decode rows alike.
 */
#pragma once

#include "shared/store/daos/dao_support.h"
#include "shared/store/daos/payload_json.h"
#include "shared/store/talvio_database.h"
#include "core/db/table_info.h"

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QList>
#include <QSet>

#include <optional>

namespace talvio {

// One JSON array of `Item`s per chat, in a table (chat_id, payload,
// cached_at_ms): the member lists and the pin lists share this shape. A
// missing row means never fetched; "[]" means known to be empty.
template <typename Item>
class ChatListDao {
 public:
  // Both references are kept, not copied, so the database and the table description must outlive
  // the DAO.
  ChatListDao(TalvioDatabase& db, const TableInfo& table) : db_(db), table_(table) {}

  // Inserts, or overwrites the chat's row in one statement.
  QCoro::Task<> replace(QString chatId, QList<Item> items, QDateTime now) {
    Json array = Json::array();
    // With no items the row still gets "[]", which later reads as an empty list instead of none.
    for (const Item& item : items) array.push_back(item.toJson());
    ColumnValues values{{QStringLiteral("chat_id"), chatId},
                        {QStringLiteral("payload"), encodePayload(array)},
                        {QStringLiteral("cached_at_ms"), toMs(now)}};
    // The job captures this pointer rather than the DAO itself, so only the table description has
    // to live until the job runs.
    const TableInfo* table = &table_;
    auto replacing = db_.executor().run(
        [table, values](SqlConnection& db) { insertColumns(db, *table, values, OnConflict::replace); });
    co_await std::move(replacing);
  }

  QCoro::Task<std::optional<QList<Item>>> read(QString chatId) {
    auto reading = db_.executor().run(reader(chatId));
    co_return co_await std::move(reading);
  }

  Stream<std::optional<QList<Item>>> watch(QString chatId) {
    return db_.executor().watch(WatchScope::chat(table_.name, chatId), reader(chatId));
  }

  QCoro::Task<int> deleteForChats(QSet<QString> chatIds) {
    // Returns without queueing a job, as there would be nothing to match.
    if (chatIds.isEmpty()) co_return 0;
    const QString name = table_.name;
    auto deleting = db_.executor().run(
        [name, chatIds](SqlConnection& db) { return deleteWhereIn(db, name, QStringLiteral("chat_id"), chatIds); });
    co_return co_await std::move(deleting);
  }

 private:
  // The closure owns its SQL and chat id and does not capture the DAO, so a watch can run it
  // repeatedly. Only the table name is put into the text; the chat id is bound as a parameter.
  std::function<std::optional<QList<Item>>(SqlConnection&)> reader(const QString& chatId) const {
    const QString sql = QStringLiteral("SELECT payload FROM %1 WHERE chat_id = ?").arg(table_.name);
    return [sql, chatId](SqlConnection& db) -> std::optional<QList<Item>> {
      const SqlRows rows = db.select(sql, {chatId});
      if (rows.empty()) return std::nullopt;
      const Json array = decodePayload(rows.front().text(QStringLiteral("payload")));
      // Throws rather than returning none, which would make a damaged row look like a list that
      // was never fetched.
      if (!array.is_array()) throw std::runtime_error("the stored list is not a JSON array");
      QList<Item> items;
      for (const Json& element : array) items.append(Item::fromJson(element));
      return items;
    };
  }

  TalvioDatabase& db_;
  const TableInfo& table_;
};

}  // namespace talvio
