#pragma once

#include "core/di/di.h"
#include "core/domain/app_failure.h"
#include "core/domain/result.h"
#include "core/utils/lifetime.h"
#include "core/utils/reactive/subscription.h"
#include "features/messages/domain/message.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <set>

namespace talvio {

class MessageRepository;

// The messages of one open chat, newest first, and where paging stands. The
// list is shared: two states are equal only when they hold the same list
// object, so every stream event reaches the screen.
class ChatThreadState {
 public:
  ChatThreadState();
  ChatThreadState(std::shared_ptr<const QList<Message>> messages, bool loaded, bool isLoadingEarlier, bool reachedStart,
                  std::optional<AppFailure> failure);

  const QList<Message>& messages() const { return *messages_; }
  const std::shared_ptr<const QList<Message>>& sharedMessages() const { return messages_; }
  bool loaded() const { return loaded_; }
  bool isLoadingEarlier() const { return isLoadingEarlier_; }
  bool reachedStart() const { return reachedStart_; }
  const std::optional<AppFailure>& failure() const { return failure_; }

  ChatThreadState copyWith(std::optional<bool> isLoadingEarlier, std::optional<bool> reachedStart) const;
  bool holds(const QString& serverId) const;

  bool operator==(const ChatThreadState& other) const;

 private:
  std::shared_ptr<const QList<Message>> messages_;
  bool loaded_ = false;
  bool isLoadingEarlier_ = false;
  bool reachedStart_ = false;
  std::optional<AppFailure> failure_;
};

enum class JumpOutcome { found, gone, failed };
// "JumpOutcome.found" ...
QString toString(JumpOutcome outcome);

// The controller between a chat's screen and the message repository.
class ChatThread final : public Notifier<ChatThreadState> {
 public:
  explicit ChatThread(QString chatId) : chatId_(std::move(chatId)) {}

  ChatThreadState build(Ref& ref) override;

  const QString& chatId() const { return chatId_; }

  // One older page, unless one is loading, the start is reached or a page failed under 5 s ago.
  QCoro::Task<> loadEarlier();
  // Pages back until the message with this server id is held.
  QCoro::Task<JumpOutcome> loadUntil(QString messageId, std::optional<qint64> seq = std::nullopt);
  // Fire and forget; blank text sends nothing.
  void sendText(const QString& text, const std::set<QString>& mentions, const std::optional<Message>& replyTo);
  QCoro::Task<Result<void>> edit(Message message, QString text, std::set<QString> mentions);
  QCoro::Task<Result<void>> remove(Message message);
  QCoro::Task<Result<void>> discard(Message message);
  void retry(const Message& message);
  QCoro::Task<Result<void>> unpinAll();
  // Starts over from the initial state with a new subscription.
  void reload();

  // Completes when the message is held, or after 5 s.
  QCoro::Task<> waitFor(QString messageId);

 private:
  struct Waiter {
    QString messageId;
    std::shared_ptr<bool> done;
  };

  std::shared_ptr<MessageRepository> repository() const;
  std::optional<MessageCursor> oldestCursor() const;
  QCoro::Task<Result<QList<Message>>> loadPage(MessageCursor cursor);
  void accept(const QList<Message>& list);
  void wakeWaiters();
  void completeAllWaiters();

  QString chatId_;
  std::optional<std::chrono::nanoseconds> lastPageFailure_;
  QList<Waiter> waiters_;
  Subscription subscription_;
  bool building_ = false;
  std::optional<ChatThreadState> builtState_;
  Lifetime lifetime_;
};

extern const NotifierFamily<QString, ChatThread> chatThreadProvider;

}  // namespace talvio
