/*
 * Loads a chat's shared messages page by page and reports each state change through one callback.
 * A page starts at loadFirst or loadMore, and its answer builds a new state that goes through
 * apply. The generation number ties an answer to the load that asked for it, while waitUntil_
 * holds back later pages after a rate limit.
 */
#include "features/groups/application/shared_items.h"

#include "core/utils/clock.h"
#include "features/messages/domain/message_repository.h"

namespace talvio {

SharedItems::SharedItems(Fetch fetch, std::function<void()> changed, Clock* clock)
    : fetch_(std::move(fetch)), changed_(std::move(changed)), clock_(clock ? *clock : Clock::current()) {}

SharedItems::Fetch SharedItems::fetchFrom(std::shared_ptr<MessageRepository> repository, QString chatId,
                                          SharedKind kind) {
  return [repository = std::move(repository), chatId = std::move(chatId), kind](std::optional<QString> before) {
    return repository->sharedMessages(chatId, kind, std::move(before));
  };
}

void SharedItems::apply(SharedItemsState next) {
  // An equal state is dropped, so the callback runs only for real changes.
  if (next == state_) return;
  state_ = std::move(next);
  if (changed_) changed_();
}

void SharedItems::loadFirst() {
  const int generation = ++generation_;
  apply(SharedItemsState{});
  lifetime_.run(fetch_(std::nullopt), [this, generation](Result<QList<Message>> page) {
    // A newer loadFirst has started since: this late answer must not overwrite its state.
    if (generation != generation_) return;
    SharedItemsState next;
    next.loading = false;
    if (const auto* ok = page.ok()) {
      next.items = ok->value;
      // A short page is the last one: 49 items end the list, while 50 leave it open and a next,
      // empty page ends it.
      next.reachedEnd = ok->value.size() < pageSize;
    } else {
      next.failure = page.err()->failure;
    }
    apply(std::move(next));
  });
}

void SharedItems::reload() {
  waitUntil_.reset();
  loadFirst();
}

void SharedItems::nearEnd(int index) {
  // With 50 items loaded, index 44 is the first to ask for more (50 - 6).
  if (state_.pagingStopped || index < state_.items.size() - nearEndItems) return;
  loadMore();
}

void SharedItems::resumeByUser() {
  if (!state_.pagingStopped) return;
  if (waitUntil_ && clock_.monotonicNow() < *waitUntil_) {
    // The backend asked for a pause: the page goes out when it is over.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*waitUntil_ - clock_.monotonicNow());
    // The cast drops any fraction of a millisecond; the extra one keeps the timer from firing just
    // before the deadline.
    lifetime_.after(left + std::chrono::milliseconds(1), [this] { resumeByUser(); });
    return;
  }
  SharedItemsState next = state_;
  next.pagingStopped = false;
  apply(std::move(next));
  loadMore();
}

void SharedItems::loadMore() {
  if (state_.loading || state_.reachedEnd || state_.items.isEmpty() || state_.pagingStopped) return;
  // The last item's id is the cursor for the next page; without one there is nothing to ask from.
  const std::optional<QString> before = state_.items.last().id;
  if (!before) return;
  if (waitUntil_ && clock_.monotonicNow() < *waitUntil_) return;
  const int generation = generation_;
  SharedItemsState loading = state_;
  loading.loading = true;
  apply(std::move(loading));
  lifetime_.run(fetch_(before), [this, generation](Result<QList<Message>> page) {
    if (generation != generation_) return;
    SharedItemsState next = state_;
    next.loading = false;
    if (const auto* ok = page.ok()) {
      next.items += ok->value;
      next.reachedEnd = ok->value.size() < pageSize;
      waitUntil_.reset();
    } else {
      // The items already loaded stay; only paging stops.
      next.pagingStopped = true;
      waitUntil_.reset();
      if (const auto* limited = page.err()->failure.as<AppFailureRateLimited>(); limited && limited->retryAfter) {
        waitUntil_ = clock_.monotonicNow() + std::chrono::duration_cast<std::chrono::nanoseconds>(*limited->retryAfter);
      }
    }
    apply(std::move(next));
  });
}

}  // namespace talvio
