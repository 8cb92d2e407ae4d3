#pragma once

#include "core/domain/app_failure.h"
#include "core/domain/result.h"
#include "core/utils/lifetime.h"
#include "features/messages/domain/message.h"
#include "features/messages/domain/shared_kind.h"

#include <QCoroTask>
#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class Clock;
class MessageRepository;

struct SharedItemsState {
  QList<Message> items;
  bool loading = true;
  bool reachedEnd = false;
  // The first page failed: shown instead of the items.
  std::optional<AppFailure> failure;
  // A later page failed: paging waits for the user (a scroll or "Try again").
  bool pagingStopped = false;
  bool operator==(const SharedItemsState&) const = default;
};

// The shared items of one kind in one chat, page by page (50 a page). A later
// page that fails stops automatic paging until the user scrolls again or asks
// for a retry, and a retry-after from the backend is waited out first, so a
// failing backend never gets a stream of requests.
class SharedItems {
 public:
  using Fetch = std::function<QCoro::Task<Result<QList<Message>>>(std::optional<QString> before)>;
  static constexpr int pageSize = 50;
  // How close to the end a built item must be for the next page to load.
  static constexpr int nearEndItems = 6;

  SharedItems(Fetch fetch, std::function<void()> changed, Clock* clock = nullptr);
  // The pages of one chat's shared items of `kind`, from the message repository.
  static Fetch fetchFrom(std::shared_ptr<MessageRepository> repository, QString chatId, SharedKind kind);

  const SharedItemsState& state() const { return state_; }
  void loadFirst();
  // The list built item `index`: near the end, the next page loads unless paging stopped.
  void nearEnd(int index);
  // The user scrolled or tapped retry: paging may go on (after any retry-after).
  void resumeByUser();
  void reload();

 private:
  void loadMore();
  void apply(SharedItemsState next);

  Fetch fetch_;
  std::function<void()> changed_;
  Clock& clock_;
  SharedItemsState state_;
  std::optional<std::chrono::nanoseconds> waitUntil_;
  int generation_ = 0;
  Lifetime lifetime_;
};

}  // namespace talvio
