/*
 * Turns incoming pushes into chat notifications and takes them away again when chats are read or
 * the session ends. onPush() queues by chat, and one drain() per chat decides, words and shows
 * each push in turn through the presenter. The session counter ties this together: each
 * presentation remembers its value at the start, and onGate() moves it on so that work resumed
 * after a sign-out is dropped or cleared. onChatList() compares unread counts with the previous
 * list to find the chats to clear.
 */
#include "features/notifications/application/notification_center.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/clock.h"

namespace talvio {

using namespace Qt::StringLiterals;

namespace {
const QString kNotificationCenterLog = u"talvio.notifications"_s;
constexpr int fine = 500;
}  // namespace

// A locked app still has a session, so it goes on showing notifications and accepting taps.
bool NotificationCenter::hasSession(const AppGate& gate) {
  return gate.is<AppGateSignedIn>() || gate.is<AppGateAppLockSetup>() || gate.is<AppGateLocked>();
}

void NotificationCenter::onPush(const PushPayload& push) {
  if (const auto* remote = std::get_if<RemotePush>(&push)) {
    Q_UNUSED(remote);
    return;
  }
  const QString chatId = std::holds_alternative<PushNewMessage>(push) ? std::get<PushNewMessage>(push).chatId
                                                                      : std::get<PushReaction>(push).chatId;
  // The push is queued before the busy check, so a drain already running for this chat picks it
  // up. Only the first push of an idle chat starts a new drain.
  queues_[chatId].push_back(push);
  if (busy_.contains(chatId)) return;
  busy_.insert(chatId);
  spawn(drain(chatId));
}

QCoro::Task<> NotificationCenter::drain(QString chatId) {
  // Keeps the center alive across the waits below, which requires it to be owned by a shared_ptr.
  auto self = shared_from_this();
  while (true) {
    // Looked up afresh on each turn, because pushes or a sign-out may change queues_ during a
    // wait. For the same reason the push is copied out and popped before it is presented.
    auto it = queues_.find(chatId);
    if (it == queues_.end() || it->empty()) break;
    const PushPayload next = it->front();
    it->pop_front();
    if (const auto* message = std::get_if<PushNewMessage>(&next)) {
      co_await present(*message);
    } else {
      co_await presentReaction(std::get<PushReaction>(next));
    }
  }
  // Nothing suspends between finding the queue empty and these removals, so on the one UI thread
  // no push can slip in between and be left without a drain.
  queues_.remove(chatId);
  busy_.remove(chatId);
}

NotificationSettings NotificationCenter::currentSettings() const {
  if (inputs_.settings) {
    if (auto settings = inputs_.settings()) return *settings;
  }
  // Until the settings load: shown, with sender and sound, without the text.
  return NotificationSettings{true, true, false, true, false};
}

PushMoment NotificationCenter::momentFor(const QString& chatId, const std::optional<Chat>& chat, bool pushMuted) const {
  const QDateTime now = (inputs_.clock ? *inputs_.clock : Clock::current()).now().toUTC();
  const AppGate gate = inputs_.gate ? inputs_.gate() : AppGate::starting();
  PushMoment moment;
  // Previews count as hidden both when no policy callback is given and while the policy is
  // unknown.
  moment.previewsHiddenByPolicy = inputs_.policyHidesPreviews ? inputs_.policyHidesPreviews().value_or(true) : true;
  moment.hasSession = hasSession(gate);
  // Needs a signed-in gate, not just a session: behind the lock the chat is not on screen even if
  // the location still points to it.
  moment.chatOnScreen = gate.isSignedIn() && inputs_.foreground && inputs_.foreground() && inputs_.location &&
                        isChatPath(inputs_.location(), chatId);
  // A listed chat's own mute state wins over the flag carried by the push, in both directions.
  moment.muted = chat ? chat->isMutedAt(now) : pushMuted;
  moment.paused = inputs_.paused && inputs_.paused(now);
  return moment;
}

QCoro::Task<> NotificationCenter::present(PushNewMessage push) {
  if (!inputs_.texts) co_return;
  // Taken before the first wait, so it names the session the push was handled in.
  const int session = session_;
  const std::optional<Chat> chat = inputs_.chatOf ? inputs_.chatOf(push.chatId) : std::nullopt;
  const PushDecision decision = decidePush(momentFor(push.chatId, chat, push.muted), push, currentSettings());
  const auto* shown = std::get_if<PushShown>(&decision);
  if (!shown) {
    developerLog(kNotificationCenterLog, fine, u"skipped: "_s + toString(decision));
    co_return;
  }
  const PushShown show = *shown;
  std::optional<QString> name;
  if (show.sender) {
    const auto* direct = chat ? chat->kind.as<DirectChatKind>() : nullptr;
    // The name comes from the push, then from the direct chat's peer if that is the sender, and
    // only then from a look-up. The look-up is the one branch that can wait, so only it rechecks
    // the session.
    if (push.senderName) {
      name = push.senderName;
    } else if (direct && direct->peerId == push.senderId) {
      name = direct->peerName;
    } else if (inputs_.personName) {
      auto lookup = inputs_.personName(push.senderId);
      name = co_await std::move(lookup);
      if (session != session_) co_return;
    }
  }
  std::optional<QString> title = push.chatTitle;
  if (!title && chat) title = chatTitleOf(*chat);
  const ChatNotification notification = chatNotificationFor(title, show, *inputs_.texts, push, name, stack_);
  co_await showInSession(notification, session);
}

QCoro::Task<> NotificationCenter::presentReaction(PushReaction push) {
  if (!inputs_.texts) co_return;
  const int session = session_;
  const std::optional<Chat> chat = inputs_.chatOf ? inputs_.chatOf(push.chatId) : std::nullopt;
  const PushDecision decision = decideReaction(momentFor(push.chatId, chat, push.muted), push, currentSettings());
  const auto* shown = std::get_if<PushShown>(&decision);
  if (!shown) {
    developerLog(kNotificationCenterLog, fine, u"reaction skipped: "_s + toString(decision));
    co_return;
  }
  const PushShown show = *shown;
  std::optional<QString> name = push.reactorName;
  if (!name && inputs_.personName) {
    auto lookup = inputs_.personName(push.reactorId);
    name = co_await std::move(lookup);
    if (session != session_) co_return;
  }
  std::optional<QString> title = push.chatTitle;
  if (!title && chat) title = chatTitleOf(*chat);
  const ChatNotification notification = reactionNotificationFor(title, show, *inputs_.texts, push, name);
  co_await showInSession(notification, session);
}

QCoro::Task<> NotificationCenter::showInSession(ChatNotification notification, int session) {
  // Copied because the notification is moved into the presenter before the id is needed again.
  const QString chatId = notification.chatId;
  if (inputs_.announce && inputs_.foreground && inputs_.foreground()) inputs_.announce(notification);
  auto showing = inputs_.presenter->showChat(std::move(notification));
  co_await std::move(showing);
  // The session ended while it was being shown: it goes with the others.
  if (session != session_) {
    auto clearing = inputs_.presenter->clearChat(chatId);
    co_await std::move(clearing);
  }
}

void NotificationCenter::onResponse(const NotificationResponse& response) {
  // A tap leads only into a chat of the session that is signed in now.
  const AppGate gate = inputs_.gate ? inputs_.gate() : AppGate::starting();
  if (!hasSession(gate) || !inputs_.chatOf || !inputs_.chatOf(response.chatId)) {
    developerLog(kNotificationCenterLog, fine, u"tap ignored: not a chat of this session"_s);
    return;
  }
  // Marking as read leaves the stack alone here. onChatList() clears the chat once its unread
  // count falls to zero.
  if (response.action != NotificationAction::markRead) stack_.clear(response.chatId);
  if (inputs_.handleTap) inputs_.handleTap(response);
}

void NotificationCenter::clearChat(const QString& chatId) {
  stack_.clear(chatId);
  spawn(inputs_.presenter->clearChat(chatId));
}

void NotificationCenter::onChatList(const QList<Chat>& chats) {
  QHash<QString, qint64> counts;
  for (const Chat& chat : chats) counts.insert(chat.id, chat.unreadCount);
  // Stores the new counts and hands back the old ones. The first list has nothing to compare with,
  // so every chat without unread messages is cleared.
  auto previous = std::exchange(counts_, counts);
  if (!previous) {
    for (const Chat& chat : chats) {
      if (chat.unreadCount == 0) clearChat(chat.id);
    }
    return;
  }
  // Clears chats that left the list or whose count fell to zero. From a:3, b:0, c:2 to a:0, b:0,
  // it clears a and c, while b was already at zero and is left alone.
  for (auto it = previous->constBegin(); it != previous->constEnd(); ++it) {
    const auto now = counts.constFind(it.key());
    if (now == counts.constEnd() || (*now == 0 && it.value() > 0)) clearChat(it.key());
  }
}

void NotificationCenter::onGate(const std::optional<AppGate>& previous, const AppGate& next) {
  // Acts only on the step from a session to none, and going back to the starting gate does not
  // count as one.
  if (previous && hasSession(*previous) && !hasSession(next) && !next.is<AppGateStarting>()) {
    ++session_;
    // busy_ is left as it is: each running drain finds its queue gone, stops and removes its own
    // entry.
    queues_.clear();
    stack_.clearAll();
    spawn(inputs_.presenter->clearAll());
  }
}

}  // namespace talvio
