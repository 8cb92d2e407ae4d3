#pragma once

#include "core/di/di.h"
#include "core/domain/app_failure.h"
#include "core/utils/lifetime.h"
#include "features/messages/domain/message.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace talvio {

// The people behind a message's reactions. Two states are equal only when
// they hold the same list object.
class WhoReactedState {
 public:
  WhoReactedState() = default;
  WhoReactedState(std::shared_ptr<const QList<MessageReactor>> reactors, bool loading,
                  std::optional<AppFailure> failure)
      : reactors_(std::move(reactors)), loading_(loading), failure_(std::move(failure)) {}

  // Null until the first list has loaded.
  const std::shared_ptr<const QList<MessageReactor>>& reactors() const { return reactors_; }
  bool loading() const { return loading_; }
  const std::optional<AppFailure>& failure() const { return failure_; }

  bool operator==(const WhoReactedState& other) const {
    return reactors_ == other.reactors_ && loading_ == other.loading_ && failure_ == other.failure_;
  }

 private:
  std::shared_ptr<const QList<MessageReactor>> reactors_;
  bool loading_ = false;
  std::optional<AppFailure> failure_;
};

// Loads the reactors of one message (chat id, client id) and loads again
// when other people's reactions change; the user's own change never reloads.
class WhoReacted final : public Notifier<WhoReactedState> {
 public:
  explicit WhoReacted(std::pair<QString, QString> key) : chatId_(std::move(key.first)), clientId_(std::move(key.second)) {}

  WhoReactedState build(Ref& ref) override;
  QCoro::Task<> reload();

  // The message in the chat's thread.
  std::optional<Message> current() const;
  // Whether the loaded reactors explain the other people's counts of the summary.
  static bool othersMatch(const QList<MessageReaction>& summary, const QList<MessageReactor>& reactors,
                          const std::optional<QString>& me);

 private:
  void check(const std::optional<Message>& message);
  QCoro::Task<> load(QString messageId);
  std::optional<QString> me() const;

  QString chatId_;
  QString clientId_;
  int generation_ = 0;
  std::optional<QList<MessageReaction>> lastReactions_;
  Lifetime lifetime_;
};

extern const NotifierFamily<std::pair<QString, QString>, WhoReacted> whoReactedProvider;

// The rows of the who-reacted list: the user's own first (from the counts),
// then the others grouped by emoji in the counts' order.
QList<MessageReactor> whoReactedRows(const QList<MessageReaction>& counts, const QList<MessageReactor>& reactors,
                                     const std::optional<QString>& me, const std::optional<QString>& selected);

}  // namespace talvio
