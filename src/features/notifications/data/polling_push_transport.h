#pragma once

#include "core/utils/reactive/stream_controller.h"
#include "core/utils/reactive/subscription.h"
#include "core/utils/reactive/value_stream.h"
#include "features/notifications/domain/notification_services.h"

#include <QHash>

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class Clock;
class ConnectionMonitor;
class ForegroundSignal;
class RealtimeEvent;
enum class ConnectionStatus;

// Turns what is new in successive chat lists and in the realtime feed's
// message and reaction events into pushes. Each message and each reaction is
// announced at most once, whichever source saw it first. UI thread only.
class PollingPushTransport final : public PushTransport, public std::enable_shared_from_this<PollingPushTransport> {
 public:
  struct Inputs {
    std::shared_ptr<ConnectionMonitor> monitor;
    std::function<QCoro::Task<std::optional<QString>>()> selfId;
    std::shared_ptr<ForegroundSignal> foreground;
    bool runInBackground = true;
    // Called at each start; none without a realtime feed.
    std::function<std::optional<Stream<LiveNotice>>()> liveNotices;
    // True while the app gate has a session.
    std::shared_ptr<ValueStream<bool>> session;
    // Called at each start.
    std::function<Stream<QList<Chat>>()> chats;
    Clock* clock = nullptr;
  };

  static std::shared_ptr<PollingPushTransport> create(Inputs inputs);
  explicit PollingPushTransport(Inputs inputs);
  ~PollingPushTransport() override;

  Stream<PushPayload> received() const override { return received_.stream(); }
  Stream<PushPayload> opened() const override { return Stream<PushPayload>::empty(); }
  Stream<QString> tokenRefreshes() const override { return Stream<QString>::empty(); }
  QCoro::Task<std::optional<QString>> token() override { co_return std::nullopt; }
  QCoro::Task<std::optional<PushPayload>> launchPayload() override { co_return std::nullopt; }
  PushProvider provider() const override { return PushProvider::fcm; }
  QCoro::Task<> dispose() override;

  bool running() const { return static_cast<bool>(chatsSubscription_); }

 private:
  bool shouldRun() const;
  void update();
  QCoro::Task<> start();
  void stop();
  void onStatus(ConnectionStatus status);
  void onChats(const QList<Chat>& chats);
  void onLive(const LiveNotice& notice);
  std::optional<PushNewMessage> pushForChat(const Chat& chat, const std::optional<Seen>& previous, qint64 badge,
                                            const QDateTime& now) const;
  QDateTime now() const;
  qint64 badge() const;

  Inputs inputs_;
  StreamController<PushPayload> received_;
  Subscription chatsSubscription_;
  Subscription liveSubscription_;
  SubscriptionBag watches_;
  QList<Chat> chats_;
  QHash<QString, Chat> chatsById_;
  std::optional<QHash<QString, Seen>> last_;
  // A chat new to a later list is announced only for a message after this: the
  // newest last message in the first list that held any chat, raised
  // to the newest seen so far when the list empties (a store built anew).
  // Times are the server's, as the messages carry them.
  std::optional<QDateTime> since_;
  std::optional<QDateTime> newestSeen_;
  Recent recent_;
  std::optional<QString> self_;
  bool starting_ = false;
  int generation_ = 0;
  std::optional<ConnectionStatus> status_;
  bool disposed_ = false;
};

// One notice per message and reaction event, in the order of the events; a
// reaction waits for the look-up of its message's author.
using AuthorLookup = std::function<QCoro::Task<std::optional<QString>>(QString messageId)>;
Stream<LiveNotice> liveNoticesOf(Stream<RealtimeEvent> events, AuthorLookup authorOf);

}  // namespace talvio
