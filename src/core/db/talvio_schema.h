#pragma once

#include "core/db/query_executor.h"

namespace talvio {

// The local store's schema: seven tables, three indexes, and two full-text
// indexes over message texts (message_fts by row id, message_search by sent
// time) that writes reach through a queue of rows waiting to be indexed.
//
// The outbox lives in a file of its own, attached to every connection as
// `outboxStore`: what the user wrote and the server has not taken yet must
// survive whatever befalls the cache (a damaged or unreadable file is rebuilt
// empty) and a power cut (its commits wait for the disk). It holds `outbox`
// and `outbox_rows`, the message row each entry showed when it was queued, so
// that a rebuilt cache gets its unsent messages back.
namespace TalvioSchema {

inline constexpr int version = 9;
inline constexpr int outboxStoreVersion = 1;
// The schema name the outbox file is attached under.
inline const QString outboxStore = QStringLiteral("outbox_store");

// A message_search key from the columns of `row` (a table name or alias): the
// sent time in steps of 4,096 ms (31 bits reach past the year 2200; earlier
// than 1970 counts as 0) above local_id in the low 32 bits. Keys never fall as
// sent time grows, and stay unique while local_id fits in 32 bits.
QString searchKeyOf(const QString& row);
// The low half of a key: local_id.
inline constexpr std::int64_t searchKeyRowMask = 0xFFFFFFFFLL;

// Names used by watched queries.
inline const QString cachedPeople = QStringLiteral("cached_people");
inline const QString cachedChats = QStringLiteral("cached_chats");
inline const QString cachedMessages = QStringLiteral("cached_messages");
inline const QString outbox = QStringLiteral("outbox");
inline const QString cachedGroupMembers = QStringLiteral("cached_group_members");
inline const QString cachedPins = QStringLiteral("cached_pins");
inline const QString syncCursors = QStringLiteral("sync_cursors");
inline const QString messageIndexQueue = QStringLiteral("message_index_queue");
inline const QString outboxRows = QStringLiteral("outbox_rows");

// The cache file's schema (the outbox store must be attached for upgrades
// from files that still held the outbox).
void createAll(SqlConnection& db);
void upgrade(SqlConnection& db, int from);
// Builds the attached outbox store's schema when it is new. A store written by
// a newer version is left as it is.
void prepareOutboxStore(SqlConnection& db);
MigrationStrategy migration();
// How change sets name the rows of each table: messages and outbox entries by
// client id, chats and people by id, the per-chat tables by chat id.
QList<RowTracking> trackedRows();

}  // namespace TalvioSchema

}  // namespace talvio
