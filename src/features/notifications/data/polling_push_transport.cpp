/*
 * Watches the chat list and the realtime feed and turns what is new in them into pushes on one
 * stream. create() sets up the watchers, update() starts or stops both subscriptions as session
 * and foreground change, onChats() compares each list with the one before, and onLive() handles
 * single events. Both paths meet in recent_, which drops what the other has already announced. The
 * functions at the end turn raw realtime events into notices of the kind onLive() takes, one at a
 * time and in order.
 */
#include "features/notifications/data/polling_push_transport.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/network/connection_monitor.h"
#include "core/network/foreground_signal.h"
#include "shared/realtime/realtime_event.h"
#include "core/utils/clock.h"
#include "core/utils/overloaded.h"
#include "core/domain/call_media.h"
#include "features/messages/data/message_mappers.h"

#include <deque>

namespace talvio {

using namespace Qt::StringLiterals;

namespace {

const QString kPollingPushTransportLog = u"talvio.push"_s;

// System events never notify; call logs only when the call was missed.
bool announces(const MessageContent& content) {
  // The last overload names its kinds one by one, so a new kind of content has to be given an
  // answer here before the visit compiles.
  return content.visit(Overloaded{
      [](const SystemContent&) { return false; },
      [](const CallLogContent& call) { return call.result == CallResult::missed; },
      [](const OneOf<TextContent, ImageContent, VideoContent, AlbumContent, FileContent, VoiceContent, StickerContent,
                     LocationContent> auto&) { return true; },
  });
}

}  // namespace

// The setup is done here and not in the constructor because start() calls shared_from_this(),
// which needs a shared_ptr to own the object already. The listeners hold weak pointers: watches_
// belongs to the transport, so strong ones would keep it alive through itself.
std::shared_ptr<PollingPushTransport> PollingPushTransport::create(Inputs inputs) {
  auto transport = std::make_shared<PollingPushTransport>(std::move(inputs));
  std::weak_ptr<PollingPushTransport> weak = transport;
  auto& in = transport->inputs_;
  if (in.session) {
    transport->watches_ += in.session->changes().listen([weak](const bool&) {
      if (auto self = weak.lock()) self->update();
    });
  }
  if (in.foreground) {
    transport->watches_ += in.foreground->watch().listen([weak](const bool&) {
      if (auto self = weak.lock()) self->update();
    });
  }
  if (in.monitor) {
    transport->watches_ += in.monitor->watch().listen([weak](const ConnectionStatus& status) {
      if (auto self = weak.lock()) self->onStatus(status);
    });
  }
  transport->update();
  return transport;
}

PollingPushTransport::PollingPushTransport(Inputs inputs) : inputs_(std::move(inputs)) {}

PollingPushTransport::~PollingPushTransport() {
  disposed_ = true;
  watches_.cancelAll();
  chatsSubscription_.cancel();
  liveSubscription_.cancel();
}

QDateTime PollingPushTransport::now() const {
  // Serves mutes and reactions without a time. since_ and newestSeen_ come from message times, so
  // a wrong local clock does not shift them.
  return (inputs_.clock ? *inputs_.clock : Clock::current()).now().toUTC();
}

bool PollingPushTransport::shouldRun() const {
  // A missing session source counts as no session; a missing foreground signal leaves the answer
  // to runInBackground.
  if (disposed_ || !inputs_.session || !inputs_.session->value()) return false;
  if (inputs_.foreground && inputs_.foreground->isForeground()) return true;
  return inputs_.runInBackground;
}

void PollingPushTransport::update() {
  if (!shouldRun()) {
    stop();
    return;
  }
  // starting_ covers the wait for the own id, when no subscription shows yet that a start is under
  // way. If following the chats fails, the subscription stays empty and a later session or
  // foreground change tries again.
  if (!chatsSubscription_ && !starting_) spawn(start());
}

QCoro::Task<> PollingPushTransport::start() {
  // Keeps the transport alive across the wait below.
  auto self = shared_from_this();
  // stop() raises the number too, so a start can tell that it was overtaken. Example: this start
  // holds 1, the session ends during the look-up, stop() makes it 2, and the check after the wait
  // gives up.
  const int generation = ++generation_;
  starting_ = true;
  last_.reset();
  std::optional<QString> me;
  if (inputs_.selfId) {
    auto lookup = inputs_.selfId();
    me = co_await std::move(lookup);
  }
  starting_ = false;
  if (generation != generation_ || !shouldRun() || chatsSubscription_) co_return;
  self_ = me;
  since_.reset();
  newestSeen_.reset();
  std::weak_ptr<PollingPushTransport> weak = self;
  try {
    chatsSubscription_ = inputs_.chats().listen(
        [weak](const QList<Chat>& chats) {
          if (auto s = weak.lock()) s->onChats(chats);
        },
        [](std::exception_ptr error) {
          developerLog(kPollingPushTransportLog, LogLevel::warning, u"chat list: "_s, error);
        });
  } catch (const std::exception&) {
    developerLog(kPollingPushTransportLog, LogLevel::warning, u"cannot follow the chats: "_s, std::current_exception());
  }
  try {
    // The feed is optional: without it, or when it fails, the chat lists alone go on giving
    // pushes.
    if (inputs_.liveNotices) {
      if (auto live = inputs_.liveNotices()) {
        liveSubscription_ = live->listen(
            [weak](const LiveNotice& notice) {
              if (auto s = weak.lock()) s->onLive(notice);
            },
            [](std::exception_ptr error) {
              developerLog(kPollingPushTransportLog, LogLevel::warning, u"socket: "_s, error);
            });
      }
    }
  } catch (const std::exception&) {
    developerLog(kPollingPushTransportLog, LogLevel::warning, u"cannot follow the socket: "_s,
                 std::current_exception());
  }
}

// Ends the run but not the transport: the watches stay, so update() can start it again. recent_
// stays as well, so that a restart can still recognise what was announced before it.
void PollingPushTransport::stop() {
  ++generation_;
  starting_ = false;
  last_.reset();
  chatsSubscription_.cancel();
  liveSubscription_.cancel();
  // update() and running() test the subscription itself, so the cancelled one is replaced by an
  // empty one.
  chatsSubscription_ = Subscription();
  liveSubscription_ = Subscription();
  chats_.clear();
  chatsById_.clear();
}

QCoro::Task<> PollingPushTransport::dispose() {
  if (disposed_) co_return;
  disposed_ = true;
  // The watches go first, so that no change of session or foreground calls update() during the
  // teardown. The stream is closed last; onChats() and onLive() check for that before they add to
  // it.
  watches_.cancelAll();
  stop();
  received_.close();
}

void PollingPushTransport::onStatus(ConnectionStatus status) {
  // After an outage the next chat list is only recorded.
  if (status == ConnectionStatus::online && status_ && *status_ != ConnectionStatus::online) last_.reset();
  // Kept for the next call. The first status finds nothing here, so it does not count as the end
  // of an outage.
  status_ = status;
}

qint64 PollingPushTransport::badge() const {
  qint64 sum = 0;
  for (const Chat& chat : chats_) sum += chat.unreadCount;
  return sum;
}

// The order matters: the tables are replaced first, so that badge() and onLive() use this list
// even when it is only recorded, then the time marks move, and pushes are made last. Several
// messages in a chat between two lists give one push at most, for the last of them.
void PollingPushTransport::onChats(const QList<Chat>& chats) {
  std::optional<QDateTime> newest;
  QHash<QString, Seen> snapshot;
  for (const Chat& chat : chats) {
    snapshot.insert(chat.id, Seen::of(chat));
    if (chat.lastMessage && (!newest || chat.lastMessage->sentAt > *newest)) newest = chat.lastMessage->sentAt;
  }
  chats_ = chats;
  chatsById_.clear();
  for (const Chat& chat : chats) chatsById_.insert(chat.id, chat);
  // Until a list holds a chat, nothing is known to compare with: the first
  // one that does is only recorded, as a first list is.
  if (!newestSeen_ && chats.isEmpty()) return;
  // If the newest time seen was 10:05 and the next list brings back unread chats from 10:01 and
  // 10:07, pushForChat() drops the first as old and goes on with the second.
  if (chats.isEmpty()) since_ = newestSeen_;
  auto previous = std::exchange(last_, std::move(snapshot));
  if (!previous) {
    // With no list to compare with, the mark can rise but not fall: a first list whose newest
    // message is from 10:00 sets 10:00, and one recorded after an outage with 10:30 raises it.
    if (!since_ || (newest && *newest > *since_)) since_ = newest;
  }
  if (newest && (!newestSeen_ || *newest > *newestSeen_)) newestSeen_ = newest;
  if (!previous || received_.isClosed()) return;
  const QDateTime at = now();
  const qint64 total = badge();
  for (const Chat& chat : chats) {
    const auto it = previous->constFind(chat.id);
    const std::optional<Seen> seen = it == previous->constEnd() ? std::nullopt : std::optional<Seen>(*it);
    auto push = pushForChat(chat, seen, total, at);
    if (!push) continue;
    // Chat, sender and time identify the message here, because the id built in pushForChat() is
    // not the one the feed carries.
    if (recent_.addFingerprint(push->chatId, push->senderId, push->sentAt)) received_.add(PushPayload(*push));
  }
}

std::optional<PushNewMessage> PollingPushTransport::pushForChat(const Chat& chat, const std::optional<Seen>& previous,
                                                                qint64 badge, const QDateTime& now) const {
  if (!chat.lastMessage) return std::nullopt;
  const MessagePreview& last = *chat.lastMessage;
  // The unread count has to rise: 2 to 3 goes on, 3 to 3 or 3 to 1 gives nothing. A chat without
  // an earlier entry starts from 0.
  if ((previous ? previous->unreadCount : 0) >= chat.unreadCount) return std::nullopt;
  // A count that rises while the last message keeps its time and sender brings no new message to
  // announce.
  if (previous && previous->lastSentAt == last.sentAt && previous->lastSenderId == last.sender.id) return std::nullopt;
  // A chat the list did not hold before: a first sync that comes page by page,
  // or a store built anew. What it holds from before the session was never
  // news of this session; a thousand old unread chats are not a thousand
  // notifications.
  if (!previous && since_ && last.sentAt <= *since_) return std::nullopt;
  if (self_ && last.sender.id == *self_) return std::nullopt;
  if (!announces(last.content)) return std::nullopt;
  PushNewMessage push;
  push.chatId = chat.id;
  push.messageId = u"poll-"_s + chat.id + u'-' + QString::number(microsOf(last.sentAt));
  push.senderId = last.sender.id;
  if (!last.sender.name.trimmed().isEmpty()) push.senderName = last.sender.name;
  push.sentAt = last.sentAt;
  push.isGroup = chat.kind.is<GroupChatKind>();
  // Only a rise counts, say from 0 to 1, so an older unread mention does not mark the next message
  // as one.
  push.mentionsMe = (previous ? previous->mentionCount : 0) < chat.mentionCount;
  push.muted = chat.isMutedAt(now);
  push.badge = badge;
  push.chatTitle = chatTitleOf(chat);
  push.preview = last.content;
  return push;
}

void PollingPushTransport::onLive(const LiveNotice& notice) {
  if (received_.isClosed() || !shouldRun()) return;
  const QDateTime at = now();
  if (const auto* live = std::get_if<LiveMessage>(&notice)) {
    const Message& message = live->message;
    if (!message.id) return;
    if (self_ && message.senderId == *self_) return;
    if (!announces(message.content)) return;
    const auto known = chatsById_.constFind(message.chatId);
    // Points into chatsById_, so it holds only until that table changes; it is last used before
    // the push is handed on. A chat not listed yet gives no title and counts as neither group nor
    // muted.
    const Chat* chat = known == chatsById_.constEnd() ? nullptr : &*known;
    PushNewMessage push;
    push.chatId = message.chatId;
    push.messageId = *message.id;
    push.senderId = message.senderId;
    push.sentAt = message.sentAt;
    push.isGroup = chat && chat->kind.is<GroupChatKind>();
    push.mentionsMe = self_ && message.mentions.count(*self_) > 0;
    push.muted = chat && chat->isMutedAt(at);
    // Summed from the last list, which may not count this message yet.
    push.badge = badge();
    if (chat) push.chatTitle = chatTitleOf(*chat);
    push.senderName = live->senderName;
    push.preview = message.content;
    // The id stops a repeat from the feed; the fingerprint below stops a message that a chat list
    // announced first, and makes onChats() skip it when the feed was first.
    if (!recent_.addMessageId(*message.id)) return;
    if (!recent_.addFingerprint(message.chatId, message.senderId, message.sentAt)) return;
    received_.add(PushPayload(push));
    return;
  }
  const auto& reaction = std::get<LiveReaction>(notice);
  if (!self_) return;
  if (reaction.reactorId == *self_) return;
  // An author that could not be looked up is empty and so never equals self_, which is set at this
  // point: such a reaction is dropped.
  if (reaction.authorId != self_) return;
  // Asked after the filters, so that only reactions to be announced are remembered.
  if (!recent_.addReaction(reaction.messageId, reaction.reactorId, reaction.emoji, reaction.reactedAt)) return;
  const auto known = chatsById_.constFind(reaction.chatId);
  const Chat* chat = known == chatsById_.constEnd() ? nullptr : &*known;
  PushReaction push;
  push.chatId = reaction.chatId;
  push.messageId = reaction.messageId;
  push.reactorId = reaction.reactorId;
  push.emoji = reaction.emoji;
  push.reactedAt = reaction.reactedAt.value_or(at);
  push.isGroup = chat && chat->kind.is<GroupChatKind>();
  push.muted = chat && chat->isMutedAt(at);
  if (chat) {
    push.chatTitle = chatTitleOf(*chat);
    // The notice carries no name for the reactor, so one is known only when the reactor is the
    // peer of a direct chat.
    if (const auto* direct = chat->kind.as<DirectChatKind>(); direct && direct->peerId == reaction.reactorId) {
      push.reactorName = direct->peerName;
    }
  }
  received_.add(PushPayload(push));
}

namespace {

// The events of one listening, handled one at a time.
struct NoticeQueue {
  std::deque<RealtimeEvent> pending;
  bool busy = false;
  bool open = true;
  AuthorLookup authorOf;
  std::function<void(const LiveNotice&)> emit;
};

// Takes the queue by value, which keeps it alive while a look-up is awaited. Events that arrive
// meanwhile are only appended, since busy is set, and this loop picks them up; a second drain
// could overtake the waiting reaction.
QCoro::Task<> drain(std::shared_ptr<NoticeQueue> queue) {
  queue->busy = true;
  while (queue->open && !queue->pending.empty()) {
    const RealtimeEvent event = queue->pending.front();
    queue->pending.pop_front();
    if (const auto* created = event.get<MessageNewEvent>()) {
      const auto message = messageFromDto(created->message);
      if (!message) continue;
      std::optional<QString> name;
      if (created->message.sender) {
        const QString trimmed = created->message.sender->name.trimmed();
        if (!trimmed.isEmpty()) name = trimmed;
      }
      queue->emit(LiveMessage{*message, name});
    } else if (const auto* reacted = event.get<MessageReactionsEvent>()) {
      if (!reacted->emoji || reacted->emoji->isEmpty()) continue;
      std::optional<QString> author;
      try {
        // A failed look-up is logged and the reaction still goes out, without an author.
        auto lookup = queue->authorOf(reacted->messageId);
        author = co_await std::move(lookup);
      } catch (const std::exception&) {
        developerLog(kPollingPushTransportLog, LogLevel::warning, u"no author for a reaction: "_s,
                     std::current_exception());
      }
      // The listening may have been cancelled during the wait, and nothing may be emitted after
      // that.
      if (!queue->open) break;
      queue->emit(LiveReaction{reacted->chatId, reacted->messageId, reacted->userId, *reacted->emoji, author,
                               reacted->updatedAt});
    }
  }
  queue->busy = false;
}

}  // namespace

// Each listening gets its own queue, so cancelling one does not touch the events of another.
Stream<LiveNotice> liveNoticesOf(Stream<RealtimeEvent> events, AuthorLookup authorOf) {
  return Stream<LiveNotice>([events, authorOf](Listener<LiveNotice> out) -> Subscription {
    auto queue = std::make_shared<NoticeQueue>();
    queue->authorOf = authorOf;
    queue->emit = out.onData;
    auto inner = std::make_shared<Subscription>(events.listen(
        [queue](const RealtimeEvent& event) {
          // Other events are left out here, so they neither fill the queue nor start a drain.
          if (!event.get<MessageNewEvent>() && !event.get<MessageReactionsEvent>()) return;
          queue->pending.push_back(event);
          if (!queue->busy) spawn(drain(queue));
        },
        out.onError, out.onDone));
    return Subscription([queue, inner] {
      // Closing the queue stops a running drain as well; cancelling the source alone would leave
      // the pending events to be emitted.
      queue->open = false;
      inner->cancel();
    });
  });
}

}  // namespace talvio
