/*
 * Builds the store's data-access objects on first use over one shared executor and runs the
 * message indexer beside them. Each accessor goes through the same helper, so repeated calls
 * return the same object.
 */
#include "shared/store/talvio_database.h"

#include "shared/store/daos/chats_dao.h"
#include "shared/store/daos/group_members_dao.h"
#include "shared/store/daos/messages_dao.h"
#include "shared/store/daos/outbox_dao.h"
#include "shared/store/daos/people_dao.h"
#include "shared/store/daos/pins_dao.h"
#include "shared/store/daos/sync_cursors_dao.h"
#include "shared/store/message_indexer.h"

namespace talvio {

// The indexer takes a half-built database: executor_ is declared first and is already set, and the
// empty DAO slots exist too.
TalvioDatabase::TalvioDatabase(std::shared_ptr<QueryExecutor> executor)
    : executor_(std::move(executor)), indexer_(std::make_unique<MessageIndexer>(*this)) {}

// Defined here because unique_ptr needs the complete DAO types to delete them.
TalvioDatabase::~TalvioDatabase() = default;

namespace {
template <typename Dao>
Dao& lazy(std::unique_ptr<Dao>& slot, TalvioDatabase& db) {
  if (!slot) slot = std::make_unique<Dao>(db);
  return *slot;
}
}  // namespace

ChatsDao& TalvioDatabase::chatsDao() { return lazy(chatsDao_, *this); }
MessagesDao& TalvioDatabase::messagesDao() { return lazy(messagesDao_, *this); }
OutboxDao& TalvioDatabase::outboxDao() { return lazy(outboxDao_, *this); }
PeopleDao& TalvioDatabase::peopleDao() { return lazy(peopleDao_, *this); }
GroupMembersDao& TalvioDatabase::groupMembersDao() { return lazy(groupMembersDao_, *this); }
PinsDao& TalvioDatabase::pinsDao() { return lazy(pinsDao_, *this); }
SyncCursorsDao& TalvioDatabase::syncCursorsDao() { return lazy(syncCursorsDao_, *this); }

QCoro::Task<> TalvioDatabase::close() {
  // This is no coroutine, so the indexer is stopped before the caller gets the task.
  indexer_->stop();
  return executor_->close();
}

}  // namespace talvio
