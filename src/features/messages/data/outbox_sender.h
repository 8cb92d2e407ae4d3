#pragma once

#include "core/db/tables/outbox.h"
#include "core/utils/reactive/subscription.h"
#include "features/messages/data/attachment_uploader.h"
#include "features/messages/domain/message.h"
#include "features/messages/domain/outgoing_message.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace talvio {

class Clock;
class MessageRepository;
class OnlineSignal;
class Outbox;
class TimerHandle;

// Delivers the outbox: oldest entry first, files uploaded before the message,
// one request at a time, and the outcome written back into the stored row
// through the outbox's own steps. An entry that cannot go now holds back only
// its own chat; the others go on.
class OutboxSender : public std::enable_shared_from_this<OutboxSender> {
 public:
  static constexpr std::chrono::milliseconds sendTimeout{60000};
  static constexpr std::chrono::milliseconds firstRetryDelay{2000};
  static constexpr std::chrono::milliseconds longestRetryDelay{60000};
  // After this many attempts without an answer the message is failed, so one
  // that can never go does not wait in the queue for ever.
  static constexpr int maxAttempts = 10;
  // After this many uploads that the link broke off while online, the message
  // is failed (the user can send it again), so that the chat's later messages
  // are not held behind it.
  static constexpr int maxUploadStalls = 3;

  struct Inputs {
    // The API repository: its send makes the request.
    std::shared_ptr<MessageRepository> remote;
    std::shared_ptr<Outbox> outbox;
    std::shared_ptr<const OnlineSignal> online;
    std::shared_ptr<AttachmentUploader> uploader{};
    Clock* clock = nullptr;
    std::chrono::milliseconds sendTimeout = OutboxSender::sendTimeout;
  };

  explicit OutboxSender(Inputs inputs);
  ~OutboxSender();

  // Once: "sending" rows without an entry become "failed", then the queue drains
  // now and whenever the app comes online.
  void start();
  void kick();
  QCoro::Task<> releaseAttachment(QString clientId);
  QCoro::Task<> dispose();

  bool isDraining() const { return draining_; }
  // The delay of the retry now pending, for tests.
  std::optional<std::chrono::milliseconds> pendingRetry() const { return pendingRetry_; }

 private:
  enum class Next { next, holdChat, stop };
  struct Attempt;

  QCoro::Task<> drain();
  QCoro::Task<Next> sendNext(QSet<QString>& heldChats);
  // What the upload's answer leads to, one step per answer.
  QCoro::Task<Next> afterUpload(OutboxEntry entry, UploadReady ready);
  QCoro::Task<Next> afterUpload(OutboxEntry entry, UploadCancelled cancelled);
  QCoro::Task<Next> afterUpload(OutboxEntry entry, UploadDeferred deferred);
  QCoro::Task<Next> afterUpload(OutboxEntry entry, UploadRefused refused);
  QCoro::Task<Next> deliver(OutboxEntry entry, OutgoingMessage message, Message row);
  QCoro::Task<Next> markAttempt(OutboxEntry entry, QString mark);
  // `busy`: the store was held by another process, rather than no answer.
  void scheduleRetry(bool busy = false);
  bool isOnline() const;

  Inputs in_;
  Clock& clock_;
  std::unique_ptr<TimerHandle> retryTimer_;
  int retryCount_ = 0;
  bool retryNeeded_ = false;
  Subscription onlineSubscription_;
  bool draining_ = false;
  bool again_ = false;
  bool started_ = false;
  bool disposed_ = false;
  std::optional<std::chrono::milliseconds> pendingRetry_;
};

}  // namespace talvio
