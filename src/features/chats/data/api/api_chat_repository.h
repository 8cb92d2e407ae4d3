#pragma once

#include "core/domain/app_failure.h"
#include "core/utils/reactive/stream_controller.h"
#include "core/utils/reactive/subscription.h"
#include "features/chats/data/api/dto/chat_detail_dto.h"
#include "features/chats/data/api/dto/chat_list_dto.h"
#include "features/messages/domain/last_message_change.h"
#include "features/chats/domain/chat_repository.h"
#include "features/messages/domain/message_content.h"
#include "features/messages/domain/message_status.h"
#include "features/people/domain/person.h"

#include <QHash>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace talvio {

class ApiClient;
class Clock;
class ConnectionMonitor;
class ForegroundSignal;
class RealtimeEvent;
class RealtimeFeed;
class SocketSignal;
class TimerHandle;
template <class T>
class Poller;

// One poll of the chat list, with what it says about the chats it lacks.
struct ChatListSnapshot {
  QList<Chat> chats;
  // Paging ended on an empty cursor and every item of every page could be
  // read: a chat missing from it is no longer the user's.
  bool complete = false;
  // Chats whose item arrived but could not be mapped: never taken as gone.
  QSet<QString> unmapped;
  // Monotonic time at which the poll's first request went out.
  std::chrono::nanoseconds requestedAt{};

  // The request time does not count: an equal list at a later time is no news.
  bool operator==(const ChatListSnapshot& other) const {
    return chats == other.chats && complete == other.complete && unmapped == other.unmapped;
  }
};

// The chat list and the per-chat commands on the REST backend: polls the
// paged list, completes groups with member counts, and polls early when
// realtime events say the list changed.
class ApiChatRepository final : public ChatRepository, public std::enable_shared_from_this<ApiChatRepository> {
 public:
  using CachedChat = std::function<QCoro::Task<std::optional<Chat>>(QString)>;
  using Viewer = std::function<QCoro::Task<std::optional<QString>>()>;
  using NewestSeq = std::function<QCoro::Task<std::optional<qint64>>(QString)>;
  using RememberPeople = std::function<QCoro::Task<>(QList<Person>)>;

  struct Dependencies {
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<ConnectionMonitor> monitor;
    std::shared_ptr<ForegroundSignal> foreground;
    std::shared_ptr<SocketSignal> socket;
    // May be null.
    std::shared_ptr<RealtimeFeed> feed;
    CachedChat cachedChat;
    Viewer viewer;
    NewestSeq newestSeq;
    RememberPeople rememberPeople;
    // Clock::current() when null.
    Clock* clock = nullptr;
  };

  static constexpr std::chrono::seconds pollInterval{5};
  static constexpr std::chrono::milliseconds hintDelay{300};
  static constexpr int pageLimit = 100;
  static constexpr std::chrono::milliseconds pagePushInterval{400};
  static constexpr int maxPages = 100;
  static constexpr int maxCountRequests = 4;

  static std::shared_ptr<ApiChatRepository> create(Dependencies deps);
  ~ApiChatRepository() override;

  static QString detailPath(const QString& chatId);
  static QString settingsPath(const QString& chatId);
  static QString readPath(const QString& chatId);

  Stream<QList<Chat>> watchChats() override;
  Stream<std::optional<Chat>> watchChat(QString chatId) override;
  // The polled lists with their completeness, for the store's mirror.
  Stream<ChatListSnapshot> watchSnapshots();
  QCoro::Task<Result<void>> markRead(QString chatId) override;
  QCoro::Task<Result<void>> markUnread(QString chatId) override;
  QCoro::Task<Result<void>> mute(QString chatId, QDateTime until) override;
  QCoro::Task<Result<void>> unmute(QString chatId) override;
  QCoro::Task<Result<void>> pin(QString chatId) override;
  QCoro::Task<Result<void>> unpin(QString chatId) override;
  QCoro::Task<Result<Chat>> getOrCreateDirectChat(QString userId) override;
  void dispose() override;

  // Polls now (sharing a poll under way) and completes when it has finished.
  QCoro::Task<> refresh();
  void rememberMemberCount(const QString& chatId, qint64 count);
  void rememberGroupSettings(const QString& chatId, bool onlyAdminsCanAddMembers, bool onlyAdminsCanPin);
  Stream<QString> pinsChanges() const { return pinsChanges_.stream(); }
  Stream<LastMessageChange> lastMessageChanges() const { return lastMessageChanges_.stream(); }
  Stream<AppFailure> listFailures() const;

  // Pinned chats first, then the latest activity first; no further tie-break.
  static void listOrder(QList<Chat>& chats);
  // True only when both are known and `seq` is at least the last listed one.
  bool isLastMessage(const QString& chatId, std::optional<qint64> seq) const;
  // A read by another user can turn my last message from sent to read.
  bool awaitsRead(const QString& chatId, const std::optional<QString>& myId, qint64 readSeq) const;
  int watchers() const noexcept { return watchers_; }

 private:
  explicit ApiChatRepository(Dependencies deps);
  void start();

  QCoro::Task<Result<ChatListSnapshot>> fetch();
  // The chat a list item updates: the last poll's, else a stored group's.
  QCoro::Task<std::optional<Chat>> priorOf(ChatListItemDto item, QHash<QString, Chat> previous);
  // The pages of a poll made before any list was known, shown as they come:
  // each push is an incomplete list of the chats of the pages read since the
  // last one, so a first load shows every chat in its place (the pinned ones
  // on top) long before its last page. Pushes come at most every
  // pagePushInterval, and never after the poll ended.
  struct PagePushes;
  void queuePages(const std::shared_ptr<PagePushes>& pushes, const QList<ChatListItemDto>& items);
  void pumpPages(const std::shared_ptr<PagePushes>& pushes);
  QCoro::Task<> pushPages(std::shared_ptr<PagePushes> pushes, QList<ChatListItemDto> items);
  // Ends the pushes of a poll, waiting for one under way.
  QCoro::Task<> endPages(std::shared_ptr<PagePushes> pushes);
  QCoro::Task<> fetchCount(QString chatId);
  Chat withKnownDetail(const Chat& chat) const;
  // The list names a call log's message a system line without words; the
  // realtime record of that message says which call it was.
  Chat withKnownCallLog(Chat chat, const ChatListItemDto& item) const;
  void notePins(const QString& chatId, const std::optional<QDateTime>& pinsUpdatedAt);
  QCoro::Task<> rememberMembers(ChatDetailDto detail);
  QCoro::Task<Result<void>> sendSettings(QString chatId, Json body);
  void onRealtime(const RealtimeEvent& event);
  QCoro::Task<> onRead(QString chatId, QString readerId, qint64 seq);
  void hintList();
  void refreshIfWatched();
  void startRefresh();
  std::optional<ChatListSnapshot> lastSnapshot() const;
  // Counts its listeners, so hints know whether anyone watches the list.
  Stream<ChatListSnapshot> counted();

  Dependencies deps_;
  Clock& clock_;
  std::unique_ptr<Poller<ChatListSnapshot>> poller_;
  QHash<QString, qint64> memberCounts_;
  QHash<QString, std::pair<bool, bool>> groupSettings_;
  QHash<QString, qint64> lastSeqs_;
  QHash<QString, std::optional<QDateTime>> pinTimes_;
  // By chat: the newest call log heard of in realtime, by its message id.
  QHash<QString, std::pair<QString, CallLogContent>> callLogs_;
  StreamController<QString> pinsChanges_;
  StreamController<LastMessageChange> lastMessageChanges_;
  std::unique_ptr<TimerHandle> hintTimer_;
  std::vector<Subscription> subscriptions_;
  int watchers_ = 0;
  // A poll has answered a whole list; until then pages show one by one.
  bool polled_ = false;
  bool disposed_ = false;
};

}  // namespace talvio
