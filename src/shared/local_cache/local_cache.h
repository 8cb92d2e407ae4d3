#pragma once

#include "shared/store/talvio_database.h"
#include "core/domain/result.h"
#include "core/sync/keyed_serial_queue.h"
#include "core/sync/shared_result.h"
#include "core/utils/clock.h"
#include "features/chats/domain/chat.h"
#include "features/messages/domain/message.h"
#include "features/people/domain/person.h"
#include "features/people/domain/person_ref.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

// Yields the signed-in user's id and name, or none without a session.
using OwnPersonLoader = std::function<QCoro::Task<std::optional<PersonRef>>()>;

// The small service every cached repository shares to reach the local store:
// the pending database, who the signed-in user is, the time, display names,
// the people cache and the chat previews kept in step with stored messages.
class LocalCache {
 public:
  LocalCache(std::shared_ptr<SharedResult<std::shared_ptr<TalvioDatabase>>> database, OwnPersonLoader loadOwnPerson,
             Clock& clock);

  // Waits for the database; a failed opening reaches whoever waits.
  QCoro::Task<std::shared_ptr<TalvioDatabase>> database() const { return database_->get(); }
  // The database once open; none once the cache is closed, so that work of a
  // stack that is gone reads and writes nothing.
  QCoro::Task<std::shared_ptr<TalvioDatabase>> openStore() const;
  // Ends the cache with the stack that owns it (before its store closes): the
  // work below still under way answers nothing from its next step on.
  void close() { closed_ = true; }
  bool isClosed() const { return closed_; }

  QCoro::Task<std::optional<PersonRef>> me();
  // The own id without loading: the cached own person's, else the last one loaded.
  std::optional<QString> knownMyId() const;
  QDateTime now() const;

  // Never none; empty when nobody knows the name.
  QCoro::Task<QString> nameOf(QString personId, QString chatId);
  QCoro::Task<QString> nameIn(std::optional<Chat> chat, QString personId);
  // Merges people seen elsewhere into the people cache; never fails.
  QCoro::Task<> rememberPeople(QList<Person> people);

  // `chat` with `message` as its preview, sent by `sender`.
  static Chat preview(const Chat& chat, const Message& message, const PersonRef& sender);
  // None when nothing was completed.
  QCoro::Task<std::optional<Chat>> withKnownVoiceLength(Chat chat);
  // The album or call log the store holds for a preview the backend gives as
  // the album's first photo or video, or as a system line without words.
  QCoro::Task<std::optional<Chat>> withKnownContent(Chat chat);
  // A chat from the server, with the user's own unsent message or known local details as its preview.
  QCoro::Task<Chat> withLocalPreview(Chat chat);
  // withLocalPreview over a whole list, reading the store only for the chats
  // it can change: one read, however long the list.
  QCoro::Task<QList<Chat>> withLocalPreviews(QList<Chat> chats);
  // Recomputes a stored chat's preview from its stored messages; one chat's
  // refreshes run one after another, so none is lost to a concurrent one.
  QCoro::Task<> refreshPreview(QString chatId, bool force = false);

 private:
  QCoro::Task<> refreshPreviewNow(QString chatId, bool force);

  std::shared_ptr<SharedResult<std::shared_ptr<TalvioDatabase>>> database_;
  OwnPersonLoader loadOwnPerson_;
  Clock& clock_;
  std::optional<PersonRef> cachedMe_;
  std::optional<QString> lastMyId_;
  KeyedSerialQueue refreshes_;
  bool closed_ = false;
};

// The own-person loader: the session's user from the people cache, else from
// the backend (stored when found); an empty name when neither knows it.
OwnPersonLoader makeOwnPersonLoader(std::function<QCoro::Task<std::optional<QString>>()> currentUserId,
                                    std::function<QCoro::Task<Result<Person>>(QString)> remotePerson,
                                    std::shared_ptr<SharedResult<std::shared_ptr<TalvioDatabase>>> database,
                                    Clock& clock);

}  // namespace talvio
