#pragma once

#include "core/db/query_executor.h"

namespace talvio {

// The local store's schema: seven tables, two indexes and the full-text index
// over message texts with its three triggers.
namespace TalvioSchema {

inline constexpr int version = 4;

// Names used by watched queries.
inline const QString cachedPeople = QStringLiteral("cached_people");
inline const QString cachedChats = QStringLiteral("cached_chats");
inline const QString cachedMessages = QStringLiteral("cached_messages");
inline const QString outbox = QStringLiteral("outbox");
inline const QString cachedGroupMembers = QStringLiteral("cached_group_members");
inline const QString cachedPins = QStringLiteral("cached_pins");
inline const QString syncCursors = QStringLiteral("sync_cursors");

void createAll(SqlConnection& db);
void upgrade(SqlConnection& db, int from);
MigrationStrategy migration();
// How change sets name the rows of each table: messages and outbox entries by
// client id, chats and people by id, the per-chat tables by chat id.
QList<RowTracking> trackedRows();

}  // namespace TalvioSchema

}  // namespace talvio
