#pragma once

#include "core/domain/app_failure.h"
#include "core/utils/reactive/stream_controller.h"
#include "features/messages/data/thread_watermarks.h"
#include "features/messages/domain/message_repository.h"

#include <QDateTime>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class LocalCache;
class OnlineSignal;
class Outbox;
class OutboxSender;
class RemoteMirrorBase;
class ThreadPageWriter;
class ThreadWatermarks;

// The message repository the application uses: threads and pins are read from
// the local store while the remote is mirrored into it, sending goes through
// the persistent outbox, reactions change the stored row at once and roll
// back on refusal, and search and shared media fall back to the store offline.
class CachedMessageRepository final : public MessageRepository,
                                      public std::enable_shared_from_this<CachedMessageRepository> {
 public:
  static constexpr int pageSize = 50;

  struct Inputs {
    std::shared_ptr<MessageRepository> remote;
    std::shared_ptr<LocalCache> cache;
    std::shared_ptr<const OnlineSignal> online;
    // Every write to the outbox goes through it.
    std::shared_ptr<Outbox> outbox;
    std::shared_ptr<OutboxSender> sender;
    // The remote's thread-load failures of a chat, when it has them.
    std::function<Stream<AppFailure>(QString)> threadFailures{};
    // Which runs of a chat's thread the store holds whole; none trusts no cached older page.
    std::shared_ptr<ThreadWatermarks> watermarks{};
  };

  explicit CachedMessageRepository(Inputs inputs);
  ~CachedMessageRepository() override;

  Stream<QList<Message>> watchMessages(QString chatId) override;
  QCoro::Task<Result<QList<Message>>> loadEarlier(QString chatId, MessageCursor before) override;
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

  // Up to 50 stored hits, newest first.
  QCoro::Task<QList<MessageSearchHit>> searchCached(QString query, std::optional<QString> chatId,
                                                    std::optional<MessageSearchSection> section);
  QCoro::Task<> dispose();

  static QList<MessageReaction> withoutMine(const QList<MessageReaction>& reactions);
  static QList<MessageReaction> withReaction(const QList<MessageReaction>& reactions, const QString& emoji);
  static QList<MessageReaction> withoutReaction(const QList<MessageReaction>& reactions, const QString& emoji);
  static bool isSendable(const MessageContent& content);
  // The spellings a local search looks for, each once: as typed, zero-width
  // spaces as spaces, and white space as zero-width spaces.
  static QStringList searchSpellings(const QString& query);
  // The newest stored messages (newest first) down to the first gap in their
  // seqs that no thread read has seen whole: below it may lie an island that
  // scrolling up would skip the hole above.
  static QList<Message> newestRun(const QList<Message>& newestFirst, const ThreadWatermarks& watermarks,
                                  const QString& chatId);

 private:
  // The read window of one chat: the newest page, or everything from a time on.
  struct Window {
    std::optional<QDateTime> oldestShown;
    StreamController<std::optional<QDateTime>> changes;
    void extendTo(const QDateTime& time);
    Stream<std::optional<QDateTime>> watch();
  };
  using PendingRow = std::optional<Message>;

  std::shared_ptr<Window> windowOf(const QString& chatId);
  std::shared_ptr<RemoteMirrorBase> mirrorOf(const QString& chatId);
  std::shared_ptr<RemoteMirrorBase> pinMirrorOf(const QString& chatId);
  QCoro::Task<Result<QList<Message>>> loadEarlierIn(QString chatId, MessageCursor before);
  QCoro::Task<PendingRow> writePending(OutgoingMessage outgoing);
  QCoro::Task<PendingRow> requeue(QString clientId);
  Stream<Message> follow(QCoro::Task<PendingRow> row);
  QCoro::Task<std::optional<QuotedMessage>> quote(OutgoingMessage outgoing);
  QCoro::Task<Result<void>> changeReaction(
      QString messageId, std::function<QList<MessageReaction>(const QList<MessageReaction>&)> transform,
      std::function<QCoro::Task<Result<void>>()> call);
  QCoro::Task<Result<MessageSearchPage>> searchOr(std::optional<QString> cursor, QString query,
                                                  std::function<QCoro::Task<Result<MessageSearchPage>>()> remoteCall,
                                                  std::optional<QString> chatId,
                                                  std::optional<MessageSearchSection> section);
  QCoro::Task<Result<QList<Message>>> sharedFromStore(QString chatId, SharedKind kind, std::optional<QString> before);
  bool isOnline() const;
  // Whether a cached page before `anchor` holds every message of its span.
  bool trusted(const QString& chatId, const Message& anchor, const QList<Message>& page) const;

  Inputs in_;
  // Every chat's mirror writes through it, so pages that arrive together share a commit.
  std::shared_ptr<ThreadPageWriter> pageWriter_;
  QHash<QString, std::shared_ptr<RemoteMirrorBase>> mirrors_;
  QHash<QString, std::shared_ptr<RemoteMirrorBase>> pinMirrors_;
  QHash<QString, std::shared_ptr<Window>> windows_;
  bool disposed_ = false;
};

}  // namespace talvio
