/*
 * Builds chats, messages and a drivable transport for notification tests, all on one fixed time
 * line. Times are given as seconds after a common start, so a test orders events with small
 * numbers. TransportRig runs a real PollingPushTransport over two streams; what a test adds to
 * them comes out as pushes.
 */
#pragma once

#include "core/utils/reactive/stream_controller.h"
#include "features/chats/domain/chat.h"
#include "features/notifications/data/polling_push_transport.h"
#include "support/fake_clock.h"

#include <QList>

#include <memory>

namespace talvio::notificationstest {

using namespace Qt::StringLiterals;

inline const QString me = u"user-demo"_s;

// Counts from a fixed instant in UTC, so results do not depend on the day or time zone: at(5) is
// 5000 ms after at(0).
inline QDateTime at(int second) {
  return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + second * 1000LL, Qt::UTC);
}

// The last message and the update time share lastSecond. A group is titled "Team " plus its id, a
// direct chat "Peer " plus the sender's id.
inline Chat chat(const QString& id, qint64 unread, int lastSecond, const QString& sender, const QString& text,
                 bool group = false) {
  Chat c;
  c.id = id;
  if (group) {
    c.kind = GroupChatKind{u"Team "_s + id};
  } else {
    c.kind = DirectChatKind{sender, u"Peer "_s + sender, std::nullopt};
  }
  c.updatedAt = at(lastSecond);
  c.unreadCount = unread;
  MessagePreview preview;
  preview.sender = PersonRef{sender, u"Peer "_s + sender};
  preview.sentAt = at(lastSecond);
  preview.content = TextContent{text};
  c.lastMessage = preview;
  return c;
}

inline Message liveMessage(const QString& chatId, const QString& id, const QString& sender, int second,
                           const QString& text) {
  Message m;
  // Derived from the id, so distinct messages also differ here.
  m.clientId = u"client-"_s + id;
  m.chatId = chatId;
  m.senderId = sender;
  m.sentAt = at(second);
  m.status = MessageStatus::sent;
  m.content = TextContent{text};
  m.id = id;
  return m;
}

// The transport over sources a test drives: a chat list and live notices.
struct TransportRig {
  // The transport keeps a pointer to this clock, so the clock is declared before it.
  FakeClock clock{at(0)};
  StreamController<QList<Chat>> chats;
  StreamController<LiveNotice> live;
  std::shared_ptr<ValueStream<bool>> session = std::make_shared<ValueStream<bool>>(true);
  std::shared_ptr<PollingPushTransport> transport;
  QList<PushPayload> pushes;
  Subscription listening;

  TransportRig() {
    PollingPushTransport::Inputs inputs;
    inputs.selfId = []() -> QCoro::Task<std::optional<QString>> { co_return me; };
    inputs.session = session;
    // This callback and the next hold the rig's address, so a rig must stay where it was built.
    inputs.chats = [this] { return chats.stream(); };
    inputs.liveNotices = [this]() -> std::optional<Stream<LiveNotice>> { return live.stream(); };
    inputs.clock = &clock;
    transport = PollingPushTransport::create(std::move(inputs));
    // Records pushes for tests that check the transport alone; other listeners can subscribe
    // beside it.
    listening = transport->received().listen([this](const PushPayload& push) { pushes.append(push); });
  }
  // Ends the listener, which writes to pushes, before any member is destroyed.
  ~TransportRig() { listening.cancel(); }
};

}  // namespace talvio::notificationstest
