/*
 * Applies realtime events to what the repository holds: who is typing, changed and deleted
 * messages, reactions and pins. onRealtime queues the events and drainRealtime applies them one by
 * one, so the awaits of one event finish before the next begins. Edits, reactions and pins carry
 * times, and those older than the state already applied are dropped. Message changes go out
 * through writeOutsideThread and pins through the chat's poller. pinsSaid_ keeps what the last
 * pins event said, so that fetchPins can tell when a read lags behind it.
 */
#include "features/messages/data/api/api_message_repository.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/network/api_client.h"
#include "shared/realtime/realtime_feed.h"
#include "core/utils/clock.h"
#include "features/messages/data/api/dto/pinned_message_dto.h"
#include "features/messages/data/message_mappers.h"

#include <nlohmann/json.hpp>

namespace talvio {

// ---- realtime --------------------------------------------------------------------------

void ApiMessageRepository::onRealtime(const RealtimeEvent& event) {
  if (disposed_) return;
  realtimeQueue_.push_back(event);
  // A running drain picks up the new event itself; a second one would let two events interleave at
  // their awaits.
  if (!realtimeDraining_) spawn(drainRealtime());
}

QCoro::Task<> ApiMessageRepository::drainRealtime() {
  auto self = shared_from_this();
  realtimeDraining_ = true;
  while (!realtimeQueue_.empty() && !disposed_) {
    RealtimeEvent event = realtimeQueue_.front();
    realtimeQueue_.pop_front();
    // A failing event is logged and the loop goes on. If the exception escaped, realtimeDraining_
    // would stay true and later events would sit in the queue unread.
    std::exception_ptr failure;
    try {
      auto applying = applyRealtime(event);
      co_await std::move(applying);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) log(QStringLiteral("realtime ") + event.name() + QStringLiteral(" not applied: "), failure);
  }
  realtimeDraining_ = false;
}

QCoro::Task<> ApiMessageRepository::applyRealtime(RealtimeEvent event) {
  if (disposed_) co_return;
  auto self = shared_from_this();
  if (const auto* typing = event.get<TypingEvent>()) {
    auto asking = viewer();
    const std::optional<QString> me = co_await std::move(asking);
    // The viewer's own typing is not shown to them. While the viewer is unknown, nobody is
    // filtered out.
    if (me && *me == typing->userId) co_return;
    if (typing->isTyping) {
      typingStarted(typing->chatId, typing->userId);
    } else {
      typingStopped(typing->chatId, typing->userId);
    }
  } else if (const auto* pins = event.get<ChatPinsEvent>()) {
    auto applying = applyPins(pins->chatId, pins->pins, pins->pinsUpdatedAt);
    co_await std::move(applying);
  } else if (const auto* read = event.get<ChatReadEvent>()) {
    auto asking = viewer();
    const std::optional<QString> me = co_await std::move(asking);
    // The viewer's own read is skipped; an unknown viewer counts as someone else, so the hint is
    // given rather than missed.
    if (!me || *me != read->userId) hintThread(read->chatId);
  } else if (const auto* reactions = event.get<MessageReactionsEvent>()) {
    auto applying = applyReactions(*reactions);
    co_await std::move(applying);
  } else if (const auto* deleted = event.get<MessageDeletedEvent>()) {
    const auto entry = known(deleted->messageId);
    // A delete names its chat: the id is removed there only.
    if (entry && entry->chatId == deleted->chatId) known_.remove(deleted->messageId);
    // Runs even without an entry in known_, since a stored copy of the message may exist all the
    // same.
    auto writing = writeOutsideThread(deleted->chatId, {deleted->messageId}, {});
    co_await std::move(writing);
  } else if (const auto* updated = event.get<MessageUpdatedEvent>()) {
    auto applying = applyEdited(updated->chatId(), updated->message);
    co_await std::move(applying);
  } else if (const auto* created = event.get<MessageNewEvent>()) {
    // A message ends its sender's typing at once, without waiting for a stop event or the expiry.
    if (created->message.sender) typingStopped(created->chatId(), created->message.sender->id);
    hintThread(created->chatId());
  }
}

// ---- typing ----------------------------------------------------------------------------------

void ApiMessageRepository::typingStarted(const QString& chatId, const QString& personId) {
  // A person's timer is also the record that they are typing. A repeated start replaces the timer,
  // which extends the time, but announces nothing because the set of people stays the same. The
  // expiry covers a stop that never arrives.
  auto& timers = typingTimers_[chatId];
  const bool wasTyping = timers.contains(personId);
  // The repository owns the timer, so a shared pointer in the callback would keep the repository
  // alive through its own timer.
  std::weak_ptr<ApiMessageRepository> weak = weak_from_this();
  timers.insert(personId, std::shared_ptr<TimerHandle>(clock_.startTimer(typingExpiry, [weak, chatId, personId] {
                  if (auto self = weak.lock()) self->typingStopped(chatId, personId);
                })));
  if (!wasTyping) typingChanged(chatId);
}

void ApiMessageRepository::typingStopped(const QString& chatId, const QString& personId) {
  auto it = typingTimers_.find(chatId);
  // A stop for someone not recorded, for instance after their timer ran out, changes nothing and
  // is not announced.
  if (it == typingTimers_.end() || !it->contains(personId)) return;
  it->remove(personId);
  if (it->isEmpty()) typingTimers_.erase(it);
  typingChanged(chatId);
}

void ApiMessageRepository::typingChanged(const QString& chatId) {
  auto controller = typingControllers_.value(chatId);
  // Without a controller the change is not lost: typingTimers_ holds the state, and a later
  // watcher starts from it.
  if (controller && !controller->isClosed()) controller->add(typingIn(chatId));
}

QSet<QString> ApiMessageRepository::typingIn(const QString& chatId) const {
  QSet<QString> people;
  const auto it = typingTimers_.constFind(chatId);
  if (it == typingTimers_.constEnd()) return people;
  for (auto person = it->keyBegin(); person != it->keyEnd(); ++person) people.insert(*person);
  return people;
}

Stream<QSet<QString>> ApiMessageRepository::watchTyping(QString chatId) {
  if (!in_.realtime) return Stream<QSet<QString>>::of({QSet<QString>{}});
  std::weak_ptr<ApiMessageRepository> weak = weak_from_this();
  return Stream<QSet<QString>>([weak, chatId](Listener<QSet<QString>> out) -> Subscription {
    auto self = weak.lock();
    if (!self || self->disposed_) {
      out.onDone();
      return {};
    }
    // The controller passes on only later changes, so a new watcher first gets the people typing
    // now.
    out.onData(self->typingIn(chatId));
    auto& controller = self->typingControllers_[chatId];
    if (!controller) controller = std::make_shared<StreamController<QSet<QString>>>();
    return controller->stream().listen(std::move(out));
  });
}

QCoro::Task<> ApiMessageRepository::setTyping(QString chatId, bool isTyping) {
  if (in_.realtime) in_.realtime->emitTyping(chatId, isTyping);
  co_return;
}

// ---- edits and reactions ----------------------------------------------------------------------

QCoro::Task<> ApiMessageRepository::applyEdited(QString chatId, MessageResponseDto item) {
  auto self = shared_from_this();
  // An update may carry a message that is already deleted; it is then removed rather than patched.
  if (item.deleted || item.deletedAt) {
    auto writing = writeOutsideThread(chatId, {item.id}, {});
    co_await std::move(writing);
    co_return;
  }
  // Only a strictly older time counts as stale; equal or missing times pass.
  const std::optional<KnownMessage> entry = known(item.id);
  // A realtime copy older than the version applied would undo a newer edit.
  if (entry && entry->updatedAt && item.updatedAt && *item.updatedAt < *entry->updatedAt) {
    log(QStringLiteral("a stale message.updated (older than the message): dropped"));
    co_return;
  }
  auto lookup = in_.context->cachedMessage(chatId, item.id);
  const std::optional<Message> stored = co_await std::move(lookup);
  // Only a message held in this very chat is patched.
  if (!stored) co_return;
  // Only the author edits a message: a copy naming someone else is not trusted.
  if (stored && item.sender && !stored->senderId.isEmpty() && item.sender->id != stored->senderId) {
    log(QStringLiteral("a message.updated from another sender than the author: dropped"));
    co_return;
  }
  auto mapping = map({item}, chatId, std::nullopt, true);
  QList<Message> messages = co_await std::move(mapping);
  if (messages.isEmpty()) co_return;
  for (Message& message : messages) {
    // Puts the viewer's marks back on the mapped copy before it is written, so an edit does not
    // make their reaction look like someone else's.
    auto keeping = keepMyReactions(message, stored);
    message = co_await std::move(keeping);
  }
  auto writing = writeOutsideThread(chatId, {}, messages);
  co_await std::move(writing);
}

QCoro::Task<Message> ApiMessageRepository::keepMyReactions(Message message, std::optional<Message> stored) {
  QSet<QString> mine;
  const std::optional<KnownMessage> entry = message.id ? known(*message.id) : std::nullopt;
  // What known_ holds wins over the stored copy, even when it knows that the viewer has no
  // reaction; the stored marks count only if known_ cannot tell.
  if (entry && entry->myReactionKnown) {
    if (entry->myReaction) mine.insert(*entry->myReaction);
  } else if (stored) {
    for (const MessageReaction& reaction : stored->reactions) {
      if (reaction.mine) mine.insert(reaction.emoji);
    }
  }
  if (mine.isEmpty()) co_return message;
  QList<MessageReaction> reactions;
  for (MessageReaction reaction : message.reactions) {
    // Set in both directions: if the viewer's emoji is a heart, the heart count is marked and a
    // mark on another emoji is cleared.
    reaction.mine = mine.contains(reaction.emoji);
    reactions.append(reaction);
  }
  co_return message.withReactions(reactions);
}

QCoro::Task<> ApiMessageRepository::applyReactions(MessageReactionsEvent event) {
  auto self = shared_from_this();
  const std::optional<KnownMessage> entry = known(event.messageId);
  if (entry && entry->updatedAt && event.updatedAt && *event.updatedAt < *entry->updatedAt) {
    log(QStringLiteral("a stale message.reactions (older than the message): dropped"));
    co_return;
  }
  auto lookup = in_.context->cachedMessage(event.chatId, event.messageId);
  const std::optional<Message> stored = co_await std::move(lookup);
  if (!stored) co_return;
  auto asking = viewer();
  const std::optional<QString> me = co_await std::move(asking);
  // The event gives the totals for everybody but names one person and their emoji. For the viewer
  // it decides the mark, and a missing or empty emoji means the reaction was withdrawn. For
  // someone else the viewer's marks come from the stored copy.
  const bool byViewer = me && *me == event.userId;
  const std::optional<QString> emoji = event.emoji && !event.emoji->isEmpty() ? event.emoji : std::optional<QString>();
  QSet<QString> mine;
  if (byViewer) {
    if (emoji) mine.insert(*emoji);
  } else {
    for (const MessageReaction& reaction : stored->reactions) {
      if (reaction.mine) mine.insert(reaction.emoji);
    }
  }
  QList<MessageReaction> reactions;
  for (const RealtimeReactionCount& count : event.reactions) {
    // A count of 0 is left out, so an emoji disappears when its last reaction is withdrawn.
    if (count.count > 0) reactions.append(MessageReaction{count.emoji, count.count, mine.contains(count.emoji)});
  }
  const std::optional<QDateTime> at = newer(entry ? entry->updatedAt : std::nullopt, event.updatedAt);
  Message patched = stored->withReactions(reactions);
  // Stamped with the event's time: a copy read before it is older and keeps these reactions.
  patched.updatedAt = newer(stored->updatedAt, event.updatedAt);
  auto writing = writeOutsideThread(event.chatId, {}, {patched});
  co_await std::move(writing);
  KnownMessage base = entry.value_or(KnownMessage{event.chatId, stored->seq, std::nullopt, true, std::nullopt, {}});
  // Only an event by the viewer says anything about their own reaction. For other people the entry
  // keeps what it knew, and just the time moves on for the next stale check.
  if (byViewer) {
    known_.insert(event.messageId, base.withReaction(emoji, at));
  } else {
    base.updatedAt = at;
    known_.insert(event.messageId, base);
  }
}

// ---- pins --------------------------------------------------------------------------------------

Stream<QList<PinnedMessage>> ApiMessageRepository::watchPinned(QString chatId) { return pinsOf(chatId)->watch(); }

QCoro::Task<Result<QList<PinnedMessage>>> ApiMessageRepository::fetchPins(QString chatId) {
  auto self = shared_from_this();
  auto read = [](const ApiResponse& response) { return readPinPage(response.body()); };
  auto request = in_.client->get(pinsPath(chatId), std::move(read));
  auto answer = co_await std::move(request);
  if (const Err* err = answer.err()) co_return *err;
  const QList<PinnedMessageDto> pins = answer.ok()->value;
  QList<MessageResponseDto> items;
  QSet<QString> pinners;
  for (const PinnedMessageDto& pin : pins) {
    items.append(pin.message);
    if (pin.pinnedById) pinners.insert(*pin.pinnedById);
  }
  auto mapping = map(items, chatId);
  const QList<Message> messages = co_await std::move(mapping);
  // Pins find their message by id, not by position, because mapping may leave some out; a pin
  // without a message is skipped.
  QHash<QString, Message> byId;
  for (const Message& message : messages) {
    if (message.id) byId.insert(*message.id, message);
  }
  auto naming = in_.context->namesOf(pinners);
  const QHash<QString, QString> names = co_await std::move(naming);
  QList<PinnedMessage> list;
  for (const PinnedMessageDto& pin : pins) {
    const auto it = byId.constFind(pin.message.id);
    if (it == byId.constEnd()) continue;
    const QString pinnerId = pin.pinnedById.value_or(QString());
    QString name = pin.pinnedByName.value_or(QString());
    // The name sent with the pin comes first, and the looked-up one only fills a gap.
    if (name.isEmpty()) name = names.value(pinnerId);
    list.append(PinnedMessage{*it, PersonRef{pinnerId, name}, pin.pinnedAt.value_or(it->sentAt)});
  }
  // settlePins may start a timer and change the pin records, which must not happen after disposal,
  // so the list is returned as read.
  if (disposed_) co_return Ok{list};
  co_return Ok{settlePins(chatId, list)};
}

// Decides whether a list just read may be shown, given the last pins event. Without an event the
// read stands, and a pin made after the event proves that the read is newer. Otherwise the ids
// must agree; if they do not, the read may be older than the event, so the list on show stays and
// another read is scheduled.
QList<PinnedMessage> ApiMessageRepository::settlePins(const QString& chatId, QList<PinnedMessage> read) {
  const auto said = pinsSaid_.constFind(chatId);
  if (said == pinsSaid_.constEnd()) return read;
  if (said->at) {
    for (const PinnedMessage& pin : read) {
      if (pin.pinnedAt > *said->at) {
        forgetPinsSaid(chatId);
        return read;
      }
    }
  }
  QSet<QString> ids;
  for (const PinnedMessage& pin : read) {
    if (pin.message.id) ids.insert(*pin.message.id);
  }
  if (ids == said->ids) {
    // Agreement resets the retry count but keeps the event's record, since a slower, older read
    // may still come in.
    pinsRereads_.remove(chatId);
    return read;
  }
  auto poller = pinsPollers_.value(chatId);
  const std::optional<QList<PinnedMessage>> previous = poller ? poller->value() : std::nullopt;
  const int count = pinsRereads_.value(chatId, 0) + 1;
  // The first three mismatches keep the previous list and read again later; the fourth is
  // accepted, so an event that never matches the server cannot hold back the pins for good. With
  // no previous list to show, the read is taken at once.
  if (previous && count <= 3) {
    pinsRereads_.insert(chatId, count);
    log(QStringLiteral("pins: a read older than the socket's (try %1); read again").arg(count));
    std::weak_ptr<ApiMessageRepository> weak = weak_from_this();
    pinsRereadTimers_.insert(chatId, std::shared_ptr<TimerHandle>(clock_.startTimer(pinsRereadDelay, [weak, chatId] {
                               auto self = weak.lock();
                               if (!self) return;
                               self->pinsRereadTimers_.remove(chatId);
                               if (self->disposed_) return;
                               auto poller = self->pinsPollers_.value(chatId);
                               if (poller && poller->hasListener())
                                 spawn([](auto p) -> QCoro::Task<> { co_await p->pollNow(); }(poller));
                             })));
    return *previous;
  }
  forgetPinsSaid(chatId);
  return read;
}

void ApiMessageRepository::forgetPinsSaid(const QString& chatId) {
  // All three go together, because a waiting reread or a count left behind would belong to an
  // event that no longer applies.
  pinsSaid_.remove(chatId);
  pinsRereads_.remove(chatId);
  pinsRereadTimers_.remove(chatId);
}

QCoro::Task<> ApiMessageRepository::applyPins(QString chatId, QList<RealtimePin> pins, std::optional<QDateTime> at) {
  auto self = shared_from_this();
  const auto applied = pinsAppliedAt_.constFind(chatId);
  if (at && applied != pinsAppliedAt_.constEnd() && *at < *applied) {
    log(QStringLiteral("a stale chat.pins (older than the pins applied): dropped"));
    co_return;
  }
  // forgetPinsSaid does not clear this time, so an older event is still refused after the record
  // of a newer one is gone.
  if (at) pinsAppliedAt_.insert(chatId, *at);
  forgetPinsSaid(chatId);
  PinsSaid said{at, {}};
  for (const RealtimePin& pin : pins) said.ids.insert(pin.messageId);
  // Recorded before the awaits below, so a read that ends in the meantime is already judged
  // against this event. Without a listener the record is all that is needed.
  pinsSaid_.insert(chatId, said);
  auto poller = pinsPollers_.value(chatId);
  if (!poller || !poller->hasListener()) co_return;
  QList<Message> stored;
  bool missing = false;
  for (const RealtimePin& pin : pins) {
    auto lookup = in_.context->cachedMessage(chatId, pin.messageId);
    const std::optional<Message> message = co_await std::move(lookup);
    if (!message) {
      missing = true;
      break;
    }
    stored.append(*message);
  }
  // An event names its messages only by id. If one is not in the cache the list cannot be built
  // from it, so the pins are read from the server instead.
  if (missing) {
    auto polling = poller->pollNow();
    co_await std::move(polling);
    co_return;
  }
  QSet<QString> pinners;
  for (const RealtimePin& pin : pins) {
    if (pin.pinnedById) pinners.insert(*pin.pinnedById);
  }
  auto naming = in_.context->namesOf(pinners);
  const QHash<QString, QString> names = co_await std::move(naming);
  QList<PinnedMessage> list;
  for (qsizetype i = 0; i < pins.size(); ++i) {
    const QString pinnerId = pins[i].pinnedById.value_or(QString());
    // stored has one message for each pin in the same order, since a gap has already returned
    // above; the index therefore fits both lists.
    list.append(PinnedMessage{stored[i], PersonRef{pinnerId, names.value(pinnerId)},
                              pins[i].pinnedAt.value_or(stored[i].sentAt)});
  }
  poller->push(list);
}

void ApiMessageRepository::pinsChanged(const QString& chatId, const Result<void>& result) {
  if (!result.ok()) return;
  // The user's own change outdates the last event. Keeping its record would make settlePins hold
  // on to the old list against the fresh read.
  forgetPinsSaid(chatId);
  // The poller is a parameter and not a capture: the coroutine copies its parameters into its
  // frame, while a capture would be destroyed with the temporary lambda before the poll ends.
  if (auto poller = pinsPollers_.value(chatId)) spawn([](auto p) -> QCoro::Task<> { co_await p->pollNow(); }(poller));
}

}  // namespace talvio
