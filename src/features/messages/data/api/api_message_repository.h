#pragma once

#include "core/network/api_client.h"
#include "core/network/poller.h"
#include "shared/realtime/realtime_event.h"
#include "core/utils/reactive/stream_controller.h"
#include "core/utils/reactive/subscription.h"
#include "features/messages/domain/last_message_change.h"
#include "features/messages/data/api/dto/message_response_dto.h"
#include "features/messages/data/api/message_api_context.h"
#include "features/messages/domain/message_repository.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace talvio {

class ApiClient;
class Clock;
class ConnectionMonitor;
class ForegroundSignal;
class RealtimeFeed;
class SocketSignal;
class ThreadWatermarks;

// What the repository knows of one message id beyond the store.
struct KnownMessage {
  QString chatId;
  std::optional<qint64> seq;
  // The viewer's own reaction as last learned.
  std::optional<QString> myReaction;
  // False only for an entry first made from a realtime copy.
  bool myReactionKnown = true;
  // The newest version applied.
  std::optional<QDateTime> updatedAt;
  // Who wrote it, when an answer said so.
  std::optional<QString> senderId;

  KnownMessage withReaction(std::optional<QString> emoji, std::optional<QDateTime> at) const;
};

// The later of two optional times.
std::optional<QDateTime> newer(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b);

// The messages of the backend: REST reads and commands, per-chat pollers of the
// thread, its changes and its pins, and the realtime feed merged in. A poll
// reads the truth; realtime events patch stored messages or make a poll come
// sooner. It reaches the local store only through its cache context.
class ApiMessageRepository final : public MessageRepository, public std::enable_shared_from_this<ApiMessageRepository> {
 public:
  static constexpr std::chrono::milliseconds threadInterval{3000};
  static constexpr std::chrono::milliseconds changesInterval{30000};
  static constexpr std::chrono::milliseconds pinsInterval{30000};
  static constexpr std::chrono::milliseconds hintDelay{300};
  static constexpr std::chrono::milliseconds typingExpiry{6000};
  static constexpr std::chrono::milliseconds pinsRereadDelay{1000};
  static constexpr int newestPage = 50;
  static constexpr int gapPage = 100;
  static constexpr int gapRounds = 100;
  static constexpr int lookBackRounds = 5;
  static constexpr int olderPage = 50;
  static constexpr int changesPage = 500;
  static constexpr int changesRounds = 50;

  struct Inputs {
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<ConnectionMonitor> monitor;
    std::shared_ptr<MessageApiContext> context;
    std::function<QCoro::Task<std::optional<QString>>()> viewerLookup;
    std::shared_ptr<ForegroundSignal> foreground;
    std::optional<Stream<LastMessageChange>> lastMessageChanges{};
    std::optional<Stream<QString>> pinChanges{};
    std::shared_ptr<RealtimeFeed> realtime{};
    std::shared_ptr<SocketSignal> socket{};
    std::shared_ptr<ThreadWatermarks> watermarks{};
    Clock* clock = nullptr;
  };

  static std::shared_ptr<ApiMessageRepository> create(Inputs inputs);
  ~ApiMessageRepository() override;

  static QString messagesPath(const QString& chatId);
  static QString messagePath(const QString& chatId, const QString& messageId);
  static QString pinsPath(const QString& chatId);
  static QString pinPath(const QString& chatId, const QString& messageId);
  static QString reactionPath(const QString& chatId, const QString& messageId);
  static QString forwardPath(const QString& chatId, const QString& messageId);
  static QString chatSearchPath(const QString& chatId);
  static QString mediaPath(const QString& chatId);

  Stream<QList<Message>> watchMessages(QString chatId) override;
  QCoro::Task<Result<QList<Message>>> loadEarlier(QString chatId, MessageCursor before) override;
  // The failures of the chat's thread poller.
  Stream<AppFailure> threadFailures(QString chatId);

  Stream<Message> send(OutgoingMessage message) override;
  Stream<Message> retry(QString clientId) override;
  QCoro::Task<Result<void>> discard(QString clientId) override;
  QCoro::Task<Result<void>> edit(QString messageId, QString text, std::optional<std::set<QString>> mentions) override;
  QCoro::Task<Result<void>> remove(QString messageId) override;
  QCoro::Task<Result<void>> forward(QStringList messageIds, QSet<QString> chatIds) override;
  QCoro::Task<Result<void>> react(QString messageId, QString emoji) override;
  QCoro::Task<Result<void>> unreact(QString messageId, QString emoji) override;
  QCoro::Task<Result<QList<MessageReactor>>> reactors(QString messageId) override;
  QCoro::Task<Result<void>> pin(QString messageId) override;
  QCoro::Task<Result<void>> unpin(QString messageId) override;
  QCoro::Task<Result<void>> unpinAll(QString chatId) override;
  Stream<QList<PinnedMessage>> watchPinned(QString chatId) override;
  QCoro::Task<Result<MessageSearchPage>> search(QString query, std::optional<QString> chatId,
                                                std::optional<QString> cursor) override;
  QCoro::Task<Result<MessageSearchPage>> searchSection(MessageSearchSection section, QString query,
                                                       std::optional<QString> cursor) override;
  QCoro::Task<Result<QList<Message>>> sharedMessages(QString chatId, SharedKind kind,
                                                     std::optional<QString> before) override;
  QCoro::Task<> setTyping(QString chatId, bool isTyping) override;
  Stream<QSet<QString>> watchTyping(QString chatId) override;

  // Drops everything held for chats that vanished.
  void forgetChats(const QSet<QString>& chatIds);
  QCoro::Task<> dispose();

  // For tests and the cached repository: what is known of a message id.
  std::optional<KnownMessage> known(const QString& messageId) const;
  // For tests: whether a poll of the chat (its thread, changes or pins) is running.
  bool polling(const QString& chatId) const;
  // For tests: how many ids of the chat are held as deleted.
  qsizetype heldDeleted(const QString& chatId) const { return deleted_.value(chatId).size(); }

 private:
  using ThreadPoller = Poller<QList<Message>>;
  using ChangesPoller = Poller<QDateTime>;
  using PinsPoller = Poller<QList<PinnedMessage>>;

  struct PinsSaid {
    std::optional<QDateTime> at;
    QSet<QString> ids;
  };

  struct LookBack {
    QList<MessageResponseDto> items;
    QList<Message> messages;
  };

  explicit ApiMessageRepository(Inputs inputs);
  void init();

  // Threads.
  // One poller per chat and kind, made on first use; it stops asking once the repository is disposed.
  template <class T>
  using Fetch = QCoro::Task<Result<T>> (ApiMessageRepository::*)(QString chatId);
  template <class T>
  std::shared_ptr<Poller<T>> pollerOf(QHash<QString, std::shared_ptr<Poller<T>>>& pollers, const QString& chatId,
                                      const QString& name, Fetch<T> fetch, std::chrono::milliseconds interval);
  std::shared_ptr<ThreadPoller> threadOf(const QString& chatId);
  std::shared_ptr<ChangesPoller> changesOf(const QString& chatId);
  std::shared_ptr<PinsPoller> pinsOf(const QString& chatId);
  PollerOptions pollerOptions() const;
  QCoro::Task<Result<QList<Message>>> fetchNewest(QString chatId);
  QCoro::Task<Result<QList<MessageResponseDto>>> catchUp(QString chatId, QList<MessageResponseDto> page);
  QCoro::Task<Result<LookBack>> visibleBefore(QString chatId, QList<MessageResponseDto> page, int size,
                                              quint64 read);
  QCoro::Task<Result<QList<MessageResponseDto>>> page(QString chatId, QString path, ApiQuery query);
  QCoro::Task<> forgetDeleted(QString chatId, QList<MessageResponseDto> items);
  void noteDeleted(const QString& chatId, const QSet<QString>& ids);
  QCoro::Task<Result<QDateTime>> fetchChanges(QString chatId);
  // A thread read saw every message of its span: from the lowest seq of
  // `items` (or the chat's first one) up to `upTo` (or the highest seq).
  void noteRead(const QString& chatId, const QList<MessageResponseDto>& items, bool reachesStart,
                std::optional<qint64> upTo = {});
  void hintThread(const QString& chatId);
  QCoro::Task<> onLastMessage(LastMessageChange change);
  void refreshOpen();

  // Known messages and mapping.
  // `read` numbers the read the items came from (see beginRead): a copy read
  // before the user's own change of a message was answered keeps the store's.
  QCoro::Task<QList<Message>> map(QList<MessageResponseDto> items, QString chatId, std::optional<QString> clientId = {},
                                  bool fromSocket = false, std::optional<quint64> read = {});
  void remember(const MessageResponseDto& item, const QString& chatId, bool fromSocket);
  QCoro::Task<Message> newerFromCache(Message message, QString id);
  QCoro::Task<> writeOutsideThread(QString chatId, QSet<QString> removedIds, QList<Message> messages);
  QCoro::Task<std::optional<QString>> viewer();
  QCoro::Task<std::optional<QString>> chatOf(QString messageId);
  QCoro::Task<std::optional<qint64>> seqOf(QString messageId);
  QCoro::Task<Result<void>> inChatOf(QString messageId,
                                     std::function<QCoro::Task<Result<void>>(QString chatId)> action);
  void log(const QString& text, std::exception_ptr error = {}) const;

  // Realtime, typing and pins.
  void onRealtime(const RealtimeEvent& event);
  QCoro::Task<> drainRealtime();
  QCoro::Task<> applyRealtime(RealtimeEvent event);
  void typingStarted(const QString& chatId, const QString& personId);
  void typingStopped(const QString& chatId, const QString& personId);
  void typingChanged(const QString& chatId);
  QSet<QString> typingIn(const QString& chatId) const;
  QCoro::Task<> applyEdited(QString chatId, MessageResponseDto item);
  QCoro::Task<Message> keepMyReactions(Message message, std::optional<Message> stored);
  QCoro::Task<> applyReactions(MessageReactionsEvent event);
  QCoro::Task<Result<QList<PinnedMessage>>> fetchPins(QString chatId);
  QList<PinnedMessage> settlePins(const QString& chatId, QList<PinnedMessage> read);
  void forgetPinsSaid(const QString& chatId);
  QCoro::Task<> applyPins(QString chatId, QList<RealtimePin> pins, std::optional<QDateTime> at);
  void pinsChanged(const QString& chatId, const Result<void>& result);

  // Commands.
  struct SendRun;
  QCoro::Task<> runSend(OutgoingMessage outgoing, std::shared_ptr<SendRun> run);
  QCoro::Task<Result<MessageSearchPage>> searchRequest(ApiQuery query, QString path, std::optional<QString> chatId,
                                                       std::optional<MessageSearchSection> section, QString q);
  void setMyReaction(const QString& messageId, std::optional<QString> emoji);
  // A read of a chat's messages under way, numbered when it starts. The user's
  // own change of a message (a reaction) makes copies from the reads that may
  // predate it older: while it is under way, and once answered every read
  // numbered up to its answer. While a read of a chat is under way, or its
  // thread is watched, the chat's deleted ids stay.
  class ReadTurn {
   public:
    ReadTurn(ApiMessageRepository& owner, QString chatId);
    ~ReadTurn();
    ReadTurn(const ReadTurn&) = delete;
    ReadTurn& operator=(const ReadTurn&) = delete;
    quint64 number() const { return number_; }

   private:
    ApiMessageRepository& owner_;
    QString chatId_;
    quint64 number_;
  };
  // Forgets the chat's deleted ids once nothing that could bring one back is left.
  void settleDeleted(const QString& chatId);
  void beginOwnChange(const QString& messageId);
  void endOwnChange(const QString& messageId, bool applied);
  bool predatesOwnChange(const QString& messageId, quint64 read);
  void rememberHits(const Result<MessageSearchPage>& result);
  QCoro::Task<Result<void>> forwardSlice(QString messageId, QString chatId, QStringList slice);

  Inputs in_;
  Clock& clock_;
  SubscriptionBag subscriptions_;
  std::deque<RealtimeEvent> realtimeQueue_;
  bool realtimeDraining_ = false;
  std::optional<QString> viewerId_;
  bool disposed_ = false;
  QHash<QString, std::shared_ptr<TimerHandle>> hintTimers_;
  QHash<QString, QHash<QString, std::shared_ptr<TimerHandle>>> typingTimers_;
  QHash<QString, PinsSaid> pinsSaid_;
  QHash<QString, int> pinsRereads_;
  QHash<QString, std::shared_ptr<TimerHandle>> pinsRereadTimers_;
  QHash<QString, std::shared_ptr<StreamController<QSet<QString>>>> typingControllers_;
  QHash<QString, std::shared_ptr<ThreadPoller>> threadPollers_;
  QHash<QString, std::shared_ptr<ChangesPoller>> changesPollers_;
  QHash<QString, ChangesCursor> changesCursors_;
  QHash<QString, std::shared_ptr<PinsPoller>> pinsPollers_;
  QHash<QString, KnownMessage> known_;
  struct OwnChange {
    int underWay = 0;
    // Reads numbered up to this began before the last change was answered.
    quint64 fence = 0;
  };
  quint64 reads_ = 0;
  QHash<QString, OwnChange> ownChanges_;
  // Server ids learned deleted, per chat: a deletion is final, so a read
  // answered before it (a thread page, a change, a realtime copy) never
  // brings the message back. Held while the chat's thread is watched or a
  // read of it is under way (settleDeleted).
  QHash<QString, QSet<QString>> deleted_;
  QHash<QString, int> readsUnderWay_;
  std::map<std::pair<QString, QString>, QString> forwardIds_;
  std::map<std::pair<QString, QString>, QString> mediaCursors_;
  QHash<QString, QDateTime> pinsAppliedAt_;
};

}  // namespace talvio
