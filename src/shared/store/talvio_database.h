#pragma once

#include "core/db/query_executor.h"
#include "core/db/talvio_schema.h"

#include <QCoroTask>

#include <memory>

namespace talvio {

class ChatsDao;
class GroupMembersDao;
class MessageIndexer;
class MessagesDao;
class OutboxDao;
class PeopleDao;
class PinsDao;
class SyncCursorsDao;

// The local store: one SQLCipher file with the tables of TalvioSchema, reached
// through its data-access objects. Every statement runs on the executor's
// worker; the connection opens (and migrates) at the first statement. New
// message texts are indexed for search in the background (MessageIndexer).
class TalvioDatabase {
 public:
  explicit TalvioDatabase(std::shared_ptr<QueryExecutor> executor);
  ~TalvioDatabase();
  TalvioDatabase(const TalvioDatabase&) = delete;
  TalvioDatabase& operator=(const TalvioDatabase&) = delete;

  static constexpr int schemaVersion = TalvioSchema::version;

  QueryExecutor& executor() const { return *executor_; }

  ChatsDao& chatsDao();
  MessagesDao& messagesDao();
  OutboxDao& outboxDao();
  PeopleDao& peopleDao();
  GroupMembersDao& groupMembersDao();
  PinsDao& pinsDao();
  SyncCursorsDao& syncCursorsDao();

  // Ends the connection once the queued statements have run.
  QCoro::Task<> close();

 private:
  std::shared_ptr<QueryExecutor> executor_;
  std::unique_ptr<ChatsDao> chatsDao_;
  std::unique_ptr<MessagesDao> messagesDao_;
  std::unique_ptr<OutboxDao> outboxDao_;
  std::unique_ptr<PeopleDao> peopleDao_;
  std::unique_ptr<GroupMembersDao> groupMembersDao_;
  std::unique_ptr<PinsDao> pinsDao_;
  std::unique_ptr<SyncCursorsDao> syncCursorsDao_;
  std::unique_ptr<MessageIndexer> indexer_;
};

}  // namespace talvio
