#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

namespace talvio {

class TalvioDatabase;

// The unsent text of each chat (table chat_drafts), kept in the encrypted
// store so that drafts outlive a restart and go with the user's data.
class DraftsDao {
 public:
  explicit DraftsDao(TalvioDatabase& db) : db_(db) {}

  // Chat id to draft text.
  QCoro::Task<QHash<QString, QString>> all();
  // A text that is blank after trimming removes the chat's draft.
  QCoro::Task<> save(QString chatId, QString text);

 private:
  TalvioDatabase& db_;
};

}  // namespace talvio
