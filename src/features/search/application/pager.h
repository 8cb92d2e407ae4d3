/*
 * Runs a cursor-based search for items of type T without keeping the results itself: state is read
 * and written through the owner's hooks. A text enters through queue, which marks the state as
 * loading and starts the first page at once or after the debounce; loadMore then appends further
 * pages for as long as there is a cursor. generation_ ties the two paths together, since a new
 * query raises it and a running fetch compares its own number before writing. The owner must keep
 * the hooks usable while the pager lives and call dispose when its state goes away.
 */
#pragma once

#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/result.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime.h"
#include "features/search/domain/paged_search_results.h"

#include <QCoroTask>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace talvio {

// One page of a paged search: its items and the cursor of the next page.
template <class T>
struct SearchPage {
  QList<T> items;
  // No value means this was the last page, and loadMore then does nothing.
  std::optional<QString> nextCursor;
};

// The machine behind a paged search list: the debounce, the first page (with
// the results saved on this device shown while it runs, when there are any),
// the next pages, de-duplication, retries and the protection against late
// answers.
template <class T>
class Pager {
 public:
  static constexpr std::chrono::milliseconds debounce{300};

  // Only localItems is tested before it is called, so the owner has to set all the other hooks.
  struct Hooks {
    std::function<QCoro::Task<Result<SearchPage<T>>>(QString query, std::optional<QString> cursor)> fetchPage;
    // Stored results to show while the first page is fetched; may be empty.
    std::function<QCoro::Task<QList<T>>(QString query)> localItems{};
    // Items with equal keys count as the same result, within a page and across pages.
    std::function<QString(const T&)> keyOf;
    std::function<PagedSearchResults<T>()> readState;
    std::function<void(PagedSearchResults<T>)> writeState;
    std::function<bool()> isMounted;
  };

  explicit Pager(Hooks hooks) : hooks_(std::move(hooks)) {}

  // With force an unchanged query is accepted too, as a retry needs; with now the debounce is
  // skipped.
  void queue(const QString& text, bool force = false, bool now = false) {
    const QString query = text.trimmed();
    const PagedSearchResults<T> current = hooks_.readState();
    if (!force && query == current.query) return;
    timer_.reset();
    // Makes a running first or next page out of date, even before the new fetch has started.
    ++generation_;
    if (query.isEmpty()) {
      hooks_.writeState(PagedSearchResults<T>{});
      return;
    }
    // The old items stay visible, but the old cursor is not carried over, so the next page of the
    // previous query cannot be requested.
    PagedSearchResults<T> next;
    next.query = query;
    next.items = current.items;
    next.loading = true;
    hooks_.writeState(next);
    if (now) {
      spawn(first(query));
    } else {
      timer_ = Clock::current().startTimer(debounce, lifetime_.bind([this, query] { spawn(first(query)); }));
    }
  }

  void loadMore() {
    const PagedSearchResults<T> current = hooks_.readState();
    // Needs a cursor and no fetch in progress. Because more sets loadingMore before it waits,
    // repeated scroll events do not fetch the same page twice.
    if (!current.nextCursor || current.loading || current.loadingMore) return;
    spawn(more(current));
  }

  void retry() {
    const PagedSearchResults<T> current = hooks_.readState();
    // The kind of failure decides. If a next page failed, the items and the cursor are kept and
    // only that page is asked for again; otherwise the whole query starts over without the
    // debounce.
    if (!current.moreFailure) {
      queue(current.query, true, true);
      return;
    }
    hooks_.writeState(with(current, false, std::nullopt));
    loadMore();
  }

  // Stops the waiting timer and renews the lifetime, but leaves the hooks in place, so the pager
  // can be queued again later.
  void dispose() {
    timer_.reset();
    lifetime_.renew();
  }

  // The new items whose keys are not present yet; duplicates inside the page go too.
  QList<T> unique(const QList<T>& items, const QList<T>& present) const {
    // Keeps the order of the new items. With keys a and b present, a page of b, c, c yields a
    // single c.
    QSet<QString> keys;
    for (const T& item : present) keys.insert(hooks_.keyOf(item));
    QList<T> fresh;
    for (const T& item : items) {
      const QString key = hooks_.keyOf(item);
      if (keys.contains(key)) continue;
      keys.insert(key);
      fresh.append(item);
    }
    return fresh;
  }

  // Works on a copy and keeps its query, items and cursor, while any first-page loading or failure
  // is cleared.
  static PagedSearchResults<T> with(PagedSearchResults<T> state, bool loadingMore,
                                    std::optional<AppFailure> moreFailure) {
    state.loading = false;
    state.loadingMore = loadingMore;
    state.moreFailure = std::move(moreFailure);
    state.failure.reset();
    return state;
  }

 private:
  bool current(quint64 generation) const { return hooks_.isMounted() && generation == generation_; }

  QCoro::Task<> first(QString query) {
    const quint64 generation = ++generation_;
    const LifetimeGuard alive = lifetime_.guard();
    if (hooks_.localItems) {
      auto reading = hooks_.localItems(query);
      const QList<T> local = co_await std::move(reading);
      // The guard is tested before current, which reads members and calls a hook.
      if (!alive || !current(generation)) co_return;
      if (!local.isEmpty()) {
        PagedSearchResults<T> shown;
        shown.query = query;
        shown.items = unique(local, {});
        // Still loading, and without a cursor, so no next page can be requested on top of stored
        // items.
        shown.loading = true;
        hooks_.writeState(shown);
      }
    }
    auto fetching = hooks_.fetchPage(query, std::nullopt);
    const Result<SearchPage<T>> result = co_await std::move(fetching);
    if (!alive || !current(generation)) co_return;
    PagedSearchResults<T> next;
    next.query = query;
    if (const auto* ok = result.ok()) {
      next.items = unique(ok->value.items, {});
      next.nextCursor = ok->value.nextCursor;
    } else {
      next.failure = result.err()->failure;
    }
    hooks_.writeState(next);
  }

  QCoro::Task<> more(PagedSearchResults<T> state) {
    // Takes the present number without raising it: loading a further page belongs to the same
    // query, and a later queue makes it out of date.
    const quint64 generation = generation_;
    const LifetimeGuard alive = lifetime_.guard();
    hooks_.writeState(with(state, true, std::nullopt));
    auto fetching = hooks_.fetchPage(state.query, state.nextCursor);
    const Result<SearchPage<T>> result = co_await std::move(fetching);
    if (!alive || !current(generation)) co_return;
    PagedSearchResults<T> now = hooks_.readState();
    if (const auto* ok = result.ok()) {
      PagedSearchResults<T> next;
      next.query = now.query;
      // Results may shift between requests. If items 1 to 20 are shown and the page brings 20 to
      // 39, only 21 to 39 are appended.
      next.items = now.items + unique(ok->value.items, now.items);
      next.nextCursor = ok->value.nextCursor;
      hooks_.writeState(next);
    } else {
      // The items and the cursor survive the failure, so retry can ask for the same page.
      hooks_.writeState(with(now, false, result.err()->failure));
    }
  }

  Hooks hooks_;
  std::unique_ptr<TimerHandle> timer_;
  quint64 generation_ = 0;
  Lifetime lifetime_;
};

}  // namespace talvio
