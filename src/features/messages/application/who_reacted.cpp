/*
 * Keeps the list of people behind one message's reactions in step with the counts on the message
 * itself. build starts the first load and listens to the thread; a thread change goes through
 * check, which loads again only if the list no longer explains the other people's counts. load
 * compares once more when its answer arrives, since the counts may have moved meanwhile.
 * generation_ lets the newest load win, and whoReactedRows arranges the result for display.
 */
#include "features/messages/application/who_reacted.h"

#include "features/messages/application/chat_thread.h"
#include "features/messages/application/message_actions.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/domain/message_repository.h"
#include "features/people/application/current_user_provider.h"

#include <QHash>

namespace talvio {

WhoReactedState WhoReacted::build(Ref& ref) {
  ref.onDispose([this] {
    // A load still waiting for its answer then finds another generation and ends without touching
    // the state.
    ++generation_;
    lifetime_.renew();
  });
  ref.listen(chatThreadProvider(chatId_), [this](const ChatThreadState&) { check(current()); });
  const std::optional<Message> message = current();
  // The baseline for check, so a thread change that leaves the reactions alone is ignored.
  lastReactions_ = message ? std::optional(message->reactions) : std::nullopt;
  if (message && message->id) {
    spawn(load(*message->id));
    return WhoReactedState(nullptr, true, std::nullopt);
  }
  return {};
}

std::optional<QString> WhoReacted::me() const {
  const auto* id = ref().read(currentUserIdProvider).valueOrNull();
  return id ? *id : std::nullopt;
}

std::optional<Message> WhoReacted::current() const {
  const ChatThreadState thread = ref().read(chatThreadProvider(chatId_));
  for (const Message& message : thread.messages()) {
    if (message.clientId == clientId_) return message;
  }
  return std::nullopt;
}

// Compares totals per emoji with the viewer left out on both sides. A summary of 3 hearts, one of
// them mine, expects 2, so the list must hold two other people with a heart. An emoji that only
// the viewer used comes to 0 and gets no entry, since a zero entry would make the hashes differ.
bool WhoReacted::othersMatch(const QList<MessageReaction>& summary, const QList<MessageReactor>& reactors,
                             const std::optional<QString>& me) {
  QHash<QString, qint64> loaded;
  for (const MessageReactor& reactor : reactors) {
    if (me && reactor.person.id == *me) continue;
    loaded[reactor.emoji] += 1;
  }
  QHash<QString, qint64> expected;
  for (const MessageReaction& reaction : summary) {
    const qint64 count = reaction.count - (reaction.mine ? 1 : 0);
    if (count >= 1) expected[reaction.emoji] = count;
  }
  return loaded == expected;
}

void WhoReacted::check(const std::optional<Message>& message) {
  if (!message || !message->id) return;
  if (lastReactions_ == message->reactions) return;
  lastReactions_ = message->reactions;
  const WhoReactedState now = state();
  // There is no list to compare yet; a load in flight checks the counts itself when it ends.
  if (!now.reactors()) return;
  if (othersMatch(message->reactions, *now.reactors(), me())) return;
  setState(WhoReactedState(now.reactors(), true, std::nullopt));
  spawn(load(*message->id));
}

QCoro::Task<> WhoReacted::load(QString messageId) {
  const LifetimeGuard alive = lifetime_.guard();
  const int generation = ++generation_;
  const std::optional<Message> before = current();
  const std::optional<QList<MessageReaction>> summaryBefore =
      before ? std::optional(before->reactions) : std::nullopt;
  auto repository = ref().read(messageRepositoryProvider);
  auto asking = repository->reactors(messageId);
  const Result<QList<MessageReactor>> result = co_await std::move(asking);
  if (!alive || !mounted() || generation != generation_) co_return;
  if (const auto* err = result.err()) {
    setState(WhoReactedState(state().reactors(), false, err->failure));
    co_return;
  }
  auto list = std::make_shared<const QList<MessageReactor>>(result.ok()->value);
  setState(WhoReactedState(list, false, std::nullopt));
  const std::optional<Message> after = current();
  // An unchanged summary ends here even when the list does not match it, so a lasting mismatch
  // cannot cause endless requests.
  if (!after || (summaryBefore && after->reactions == *summaryBefore)) co_return;
  lastReactions_ = after->reactions;
  if (!othersMatch(after->reactions, *list, me())) {
    setState(WhoReactedState(list, true, std::nullopt));
    spawn(load(messageId));
  }
}

QCoro::Task<> WhoReacted::reload() {
  const std::optional<Message> message = current();
  if (!message || !message->id) co_return;
  setState(WhoReactedState(state().reactors(), true, std::nullopt));
  auto loading = load(*message->id);
  co_await std::move(loading);
}

const NotifierFamily<std::pair<QString, QString>, WhoReacted> whoReactedProvider{
    QStringLiteral("whoReactedProvider"), ProviderOptions{.autoDispose = true}};

QList<MessageReactor> whoReactedRows(const QList<MessageReaction>& counts, const QList<MessageReactor>& reactors,
                                     const std::optional<QString>& me, const std::optional<QString>& selected) {
  QList<MessageReactor> rows;
  // The viewer's own change triggers no reload, so the loaded list may lag behind it. These rows
  // therefore come from the counts, and the loop below skips the viewer.
  if (me) {
    for (const MessageReaction& reaction : counts) {
      if (reaction.mine) rows.append(MessageReactor{PersonRef{*me, QString()}, reaction.emoji});
    }
  }
  for (const MessageReaction& reaction : counts) {
    for (const MessageReactor& reactor : reactors) {
      if (me && reactor.person.id == *me) continue;
      if (reactor.emoji == reaction.emoji) rows.append(reactor);
    }
  }
  if (!selected) return rows;
  QList<MessageReactor> chosen;
  for (const MessageReactor& row : rows) {
    if (row.emoji == *selected) chosen.append(row);
  }
  return chosen;
}

}  // namespace talvio
