/*
 * Keeps chat previews in step with the messages in the local store, and answers who the signed-in
 * user is and what people are called. Chats from the server pass through withLocalPreviews or
 * withLocalPreview, which return altered copies without saving the chats, while refreshPreview
 * starts from the stored chat and writes its result back. The cache's own store work begins with
 * openStore, which yields a null pointer after close. Since the owner may close the cache while a
 * coroutine is suspended, closed_ is tested again after a number of awaits.
 */
#include "shared/local_cache/local_cache.h"

#include "shared/store/daos/chats_dao.h"
#include "shared/store/daos/messages_dao.h"
#include "shared/store/daos/people_dao.h"
#include "core/diagnostics/developer_log.h"

namespace talvio {

namespace {

// Compares instants in milliseconds, so two values in different time zones match when they mean
// the same moment.
bool sameCachedMoment(const QDateTime& a, const QDateTime& b) { return a.toMSecsSinceEpoch() == b.toMSecsSinceEpoch(); }

// The chat must have a last message, as it is dereferenced here; both callers return early without
// one. Sender, time and status of the preview stay as they were.
Chat withPreviewContent(const Chat& chat, MessageContent content) {
  MessagePreview preview = *chat.lastMessage;
  preview.content = std::move(content);
  return chat.withLastMessage(preview);
}

// The backend previews an album as its first photo or video alone.
bool previewMayStandForAlbum(const MessageContent& content) {
  return content.visit(Overloaded{
      [](const OneOf<ImageContent, VideoContent> auto&) { return true; },
      [](const OneOf<TextContent, AlbumContent, FileContent, VoiceContent, StickerContent, LocationContent,
                     CallLogContent, SystemContent> auto&) { return false; },
  });
}

// The backend lists a call log as a system line without words.
bool previewMayStandForCallLog(const MessageContent& content) {
  return content.visit(Overloaded{
      [](const SystemContent& c) {
        const auto* other = c.event.as<OtherSystemEvent>();
        return other && !other->text;
      },
      [](const OneOf<TextContent, ImageContent, VideoContent, AlbumContent, FileContent, VoiceContent, StickerContent,
                     LocationContent, CallLogContent> auto&) { return false; },
  });
}

// Looks at the content alone, so withLocalPreviews can use it to pass over a chat before reading
// the store for it.
bool previewMayStandForMore(const MessageContent& content) {
  return previewMayStandForAlbum(content) || previewMayStandForCallLog(content);
}

// `known`, what the store holds of the message at the same moment, is what the
// backend's `shown` preview stands for.
bool standsFor(const MessageContent& shown, const MessageContent& known) {
  // The stored kind picks the test. Kinds for which no preview stands in answer false, so a photo
  // known as a photo replaces nothing.
  return known.visit(Overloaded{
      [&](const AlbumContent&) { return previewMayStandForAlbum(shown); },
      [&](const CallLogContent&) { return previewMayStandForCallLog(shown); },
      [](const OneOf<TextContent, ImageContent, VideoContent, FileContent, VoiceContent, StickerContent,
                     LocationContent, SystemContent> auto&) { return false; },
  });
}

}  // namespace

// The clock is held by reference and has to outlive the cache.
LocalCache::LocalCache(std::shared_ptr<SharedResult<std::shared_ptr<TalvioDatabase>>> database,
                       OwnPersonLoader loadOwnPerson, Clock& clock)
    : database_(std::move(database)), loadOwnPerson_(std::move(loadOwnPerson)), clock_(clock) {}

QCoro::Task<std::shared_ptr<TalvioDatabase>> LocalCache::openStore() const {
  auto db = co_await database();
  // Tested after the wait, because close may be called while the database is still opening.
  // Callers take the null pointer as the sign to stop.
  if (closed_) co_return std::shared_ptr<TalvioDatabase>();
  co_return db;
}

QCoro::Task<std::optional<PersonRef>> LocalCache::me() {
  if (cachedMe_) {
    const std::optional<PersonRef> cached = cachedMe_;  // a const copy: never moved from
    co_return cached;
  }
  // Comes after the cached answer, so a closed cache still knows a person it has already loaded
  // but starts no new load.
  if (closed_) co_return std::nullopt;
  std::optional<PersonRef> result = co_await loadOwnPerson_();
  if (result) {
    lastMyId_ = result->id;
    // A person without a name is not cached, only the id is kept. The next call loads again and
    // can pick up a name that has become known since.
    if (!result->name.isEmpty()) cachedMe_ = result;
  }
  co_return result;
}

std::optional<QString> LocalCache::knownMyId() const {
  if (cachedMe_) return cachedMe_->id;
  return lastMyId_;
}

QDateTime LocalCache::now() const { return clock_.now().toUTC(); }

QCoro::Task<QString> LocalCache::nameOf(QString personId, QString chatId) {
  const std::optional<PersonRef> own = co_await me();
  // An own person with an empty name is no answer yet, and the search goes on as for anyone else.
  if (own && own->id == personId && !own->name.isEmpty()) co_return own->name;
  auto db = co_await openStore();
  if (!db) co_return QString();
  // One await per statement: g++ 12 mishandles temporaries nested in an awaited call.
  std::optional<Chat> chat = co_await db->chatsDao().chat(chatId);
  auto named = nameIn(std::move(chat), personId);
  co_return co_await std::move(named);
}

QCoro::Task<QString> LocalCache::nameIn(std::optional<Chat> chat, QString personId) {
  auto db = co_await openStore();
  if (!db) co_return QString();
  const std::optional<Person> person = co_await db->peopleDao().person(personId);
  // The stored person comes first, then the names the chat itself carries: the direct peer's, then
  // the last preview's sender. Each of those counts only if its id matches.
  if (person && !person->name.isEmpty()) co_return person->name;
  if (chat) {
    if (const auto* direct = chat->kind.as<DirectChatKind>(); direct && direct->peerId == personId) {
      co_return direct->peerName;
    }
    if (chat->lastMessage && chat->lastMessage->sender.id == personId) co_return chat->lastMessage->sender.name;
  }
  co_return QString();
}

QCoro::Task<> LocalCache::rememberPeople(QList<Person> people) {
  try {
    auto db = co_await openStore();
    if (!db) co_return;
    co_await db->peopleDao().mergePeople(std::move(people), now());
  } catch (...) {
    // A failure ends here, so the caller's own work goes on. The log gets the error's type name,
    // not its message.
    developerLog(QStringLiteral("talvio.people"), LogLevel::warning,
                 QStringLiteral("could not keep the members seen: ") + errorTypeName(std::current_exception()));
  }
}

Chat LocalCache::preview(const Chat& chat, const Message& message, const PersonRef& sender) {
  MessagePreview preview;
  preview.sender = sender;
  preview.sentAt = message.sentAt;
  preview.status = message.status;
  preview.content = message.content;
  Chat result = chat.withLastMessage(preview);
  // The time only moves forward: a message from 10:00 in a chat updated at 10:05 leaves 10:05 in
  // place.
  if (message.sentAt > chat.updatedAt) result = result.withUpdatedAt(message.sentAt);
  return result;
}

QCoro::Task<std::optional<Chat>> LocalCache::withKnownVoiceLength(Chat chat) {
  if (!chat.lastMessage || !chat.lastMessage->content.isVoiceWithoutLength()) co_return std::nullopt;
  // Refers into the chat parameter, which was taken by value and so lives in the coroutine's frame
  // across the awaits below.
  const MessagePreview& shown = *chat.lastMessage;
  auto db = co_await openStore();
  if (!db) co_return std::nullopt;
  MessageContent content = shown.content;
  for (const Message& message : co_await db->messagesDao().messagesSentNear(chat.id, shown.sentAt)) {
    // The query goes by chat and time, so another sender's message can be among the results, and
    // its length must not be taken.
    if (message.senderId != shown.sender.id) continue;
    content = content.withVoiceLengthOf(message.content);
    if (!content.isVoiceWithoutLength()) break;
  }
  if (closed_) co_return std::nullopt;
  // No stored message gave the length, so the stored chat's own preview is tried. Sender and
  // moment must both agree, or the length could belong to another recording.
  if (content.isVoiceWithoutLength()) {
    const std::optional<Chat> stored = co_await db->chatsDao().chat(chat.id);
    if (stored && stored->lastMessage && stored->lastMessage->sender.id == shown.sender.id &&
        sameCachedMoment(stored->lastMessage->sentAt, shown.sentAt)) {
      content = content.withVoiceLengthOf(stored->lastMessage->content);
    }
  }
  // Nothing was gained. None tells refreshPreviewNow that there is no reason to write.
  if (content == shown.content) co_return std::nullopt;
  co_return withPreviewContent(chat, content);
}

QCoro::Task<std::optional<Chat>> LocalCache::withKnownContent(Chat chat) {
  if (!chat.lastMessage) co_return std::nullopt;
  const MessagePreview& shown = *chat.lastMessage;
  if (!previewMayStandForMore(shown.content)) co_return std::nullopt;
  auto db = co_await openStore();
  if (!db) co_return std::nullopt;
  for (const Message& message : co_await db->messagesDao().messagesSentNear(chat.id, shown.sentAt)) {
    if (message.senderId == shown.sender.id && standsFor(shown.content, message.content)) {
      co_return withPreviewContent(chat, message.content);
    }
  }
  if (closed_) co_return std::nullopt;
  const std::optional<Chat> stored = co_await db->chatsDao().chat(chat.id);
  // The stored preview may still hold the album or call log when no matching message does. Without
  // this step the server's single photo would take its place.
  if (stored && stored->lastMessage && stored->lastMessage->sender.id == shown.sender.id &&
      sameCachedMoment(stored->lastMessage->sentAt, shown.sentAt) &&
      standsFor(shown.content, stored->lastMessage->content)) {
    co_return withPreviewContent(chat, stored->lastMessage->content);
  }
  co_return std::nullopt;
}

QCoro::Task<Chat> LocalCache::withLocalPreview(Chat chat) {
  auto db = co_await openStore();
  if (!db) co_return chat;
  const std::optional<Message> local = co_await db->messagesDao().newestLocalMessage(chat.id);
  // The local message wins unless it is strictly older: with equal times, or with no last message
  // in the chat, it becomes the preview.
  if (local && !(chat.lastMessage && local->sentAt < chat.lastMessage->sentAt)) {
    const std::optional<PersonRef> own = co_await me();
    // Without a known own person there is no sender to show, and the server's preview is completed
    // below instead.
    if (own) co_return preview(chat, *local, *own);
  }
  Chat result = chat;
  // The two steps do not compete: withKnownContent turns down a voice preview, so at most one of
  // them changes the chat.
  if (auto voiced = co_await withKnownVoiceLength(result)) result = *voiced;
  if (auto known = co_await withKnownContent(result)) result = *known;
  co_return result;
}

QCoro::Task<QList<Chat>> LocalCache::withLocalPreviews(QList<Chat> chats) {
  auto db = co_await openStore();
  if (!db) co_return chats;
  const QSet<QString> unsent = co_await db->messagesDao().chatsWithLocalMessages();
  for (Chat& chat : chats) {
    // Has to cover each case in which withLocalPreview can change a chat. A new kind of completion
    // there needs its condition here too, or lists will skip it.
    const bool mayChange =
        unsent.contains(chat.id) ||
        (chat.lastMessage &&
         (chat.lastMessage->content.isVoiceWithoutLength() || previewMayStandForMore(chat.lastMessage->content)));
    if (!mayChange) continue;
    auto local = withLocalPreview(chat);
    chat = co_await std::move(local);
  }
  co_return chats;
}

QCoro::Task<> LocalCache::refreshPreview(QString chatId, bool force) {
  // The turn is held in this coroutine's frame until the refresh is done. Without it two refreshes
  // could read the same stored chat, and the later write would undo the earlier one.
  const KeyedSerialQueue::Turn turn = co_await refreshes_.acquire(chatId);
  co_await refreshPreviewNow(std::move(chatId), force);
}

// Every step asks whether the cache was closed meanwhile: its store may close next.
QCoro::Task<> LocalCache::refreshPreviewNow(QString chatId, bool force) {
  auto db = co_await openStore();
  if (!db) co_return;
  const std::optional<Chat> stored = co_await db->chatsDao().chat(chatId);
  if (!stored || closed_) co_return;
  const std::optional<Message> newest = co_await db->messagesDao().newestMessage(chatId);
  if (closed_) co_return;
  if (!newest) {
    // Without stored messages only a forced refresh clears the preview; otherwise the one already
    // there stays.
    if (force && stored->lastMessage) co_await db->chatsDao().upsertChat(stored->withLastMessage(std::nullopt));
    co_return;
  }
  const std::optional<PersonRef> own = co_await me();
  if (closed_) co_return;
  const bool isOwn = own && newest->senderId == own->id;
  // Equal times count as not older, so an own message is refreshed again when its status or
  // content changes.
  const bool notOlder = !stored->lastMessage || !(newest->sentAt < stored->lastMessage->sentAt);
  std::optional<Chat> result;
  // An unforced refresh rebuilds the preview only for the user's own newest message. In other
  // cases it goes no further than filling in a missing voice length.
  if (force || (isOwn && notOlder)) {
    PersonRef sender;
    if (isOwn) {
      sender = *own;
    } else if (stored->lastMessage && stored->lastMessage->sender.id == newest->senderId &&
               !stored->lastMessage->sender.name.isEmpty()) {
      // The name already shown for the same sender is kept, which saves the lookups in nameIn.
      sender = stored->lastMessage->sender;
    } else {
      sender = PersonRef{newest->senderId, co_await nameIn(stored, newest->senderId)};
    }
    result = preview(*stored, *newest, sender);
    // The rebuilt chat equals the stored one, so the write is skipped.
    if (*result == *stored) co_return;
  } else {
    result = co_await withKnownVoiceLength(*stored);
    if (!result) co_return;
  }
  // Both branches may have waited since the last test, and this is the final one before the write.
  if (closed_) co_return;
  co_await db->chatsDao().upsertChat(*result);
}

namespace {

QCoro::Task<std::optional<PersonRef>> loadOwnPerson(
    std::function<QCoro::Task<std::optional<QString>>()> currentUserId,
    std::function<QCoro::Task<Result<Person>>(QString)> remotePerson,
    std::shared_ptr<SharedResult<std::shared_ptr<TalvioDatabase>>> database, Clock* clock) {
  const std::optional<QString> userId = co_await currentUserId();
  if (!userId) co_return std::nullopt;
  auto db = co_await database->get();
  std::optional<Person> person = co_await db->peopleDao().person(*userId);
  if (!person) {
    const Result<Person> answer = co_await remotePerson(*userId);
    // Only a successful answer is stored. After a failed one the id is still returned with an
    // empty name, which me() does not cache, so a later call asks again.
    if (const auto* ok = answer.ok()) {
      person = ok->value;
      const QList<Person> found{ok->value};
      co_await db->peopleDao().upsertPeople(found, clock->now().toUTC());
    }
  }
  co_return PersonRef{*userId, person ? person->name : QString()};
}

}  // namespace

OwnPersonLoader makeOwnPersonLoader(std::function<QCoro::Task<std::optional<QString>>()> currentUserId,
                                    std::function<QCoro::Task<Result<Person>>(QString)> remotePerson,
                                    std::shared_ptr<SharedResult<std::shared_ptr<TalvioDatabase>>> database,
                                    Clock& clock) {
  // A plain lambda that passes copies on: loadOwnPerson keeps them in its own frame, so a load
  // under way does not depend on the loader object. The clock goes along as a pointer and must
  // outlive both.
  return [currentUserId, remotePerson, database, clock = &clock] {
    return loadOwnPerson(currentUserId, remotePerson, database, clock);
  };
}

}  // namespace talvio
