#pragma once

#include "core/db/change_set.h"
#include "core/db/sql_connection.h"
#include "core/db/watch_scope.h"
#include "core/db/watched.h"
#include "core/utils/reactive/stream_controller.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <concepts>
#include <cstdint>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace talvio {

// How a database file reaches its schema: the version kept in user_version,
// the step for a new file (version 0) and the step for any other version.
// Each step runs with its user_version write in one transaction.
struct MigrationStrategy {
  int schemaVersion = 1;
  std::function<void(SqlConnection&)> onCreate;
  std::function<void(SqlConnection&, int from)> onUpgrade;
};

namespace detail {

// One call handed to the worker, awaited on the calling (UI) thread with
// `co_await call.wait()`. The awaiter only points at the call, since the
// coroutine library may copy what is awaited.
class PendingCall {
 public:
  PendingCall() = default;
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;

  void finish(std::exception_ptr error);

  struct Awaiter {
    PendingCall* call;
    bool await_ready() const noexcept { return call->done_; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { call->waiter_ = handle; }
    void await_resume() const;
  };
  Awaiter wait() { return Awaiter{this}; }

 private:
  bool done_ = false;
  std::exception_ptr error_;
  std::coroutine_handle<> waiter_;
};

struct WorkerState;

}  // namespace detail

// The typed query layer's engine: one background thread that owns the SQLite
// connection and runs every statement. The connection opens at the first job,
// which first runs `beforeOpen` (on the files, with no connection yet), then
// `setup` (the key) and the migration; a failure there fails that job and
// every later one. Results come back on the thread of the caller
// (the UI thread, through its event loop). Jobs run one at a time in order, so
// a job is atomic with respect to every other job; transaction() adds
// BEGIN/COMMIT so that a failure leaves nothing half written.
class QueryExecutor : public std::enable_shared_from_this<QueryExecutor> {
 public:
  using Job = std::function<void(SqlConnection&)>;

  // `trackedRows`: the tables whose changed rows are named by key and chat
  // (tracked from the end of the migration on).
  static std::shared_ptr<QueryExecutor> create(QString path, std::function<void(SqlConnection&)> setup,
                                               MigrationStrategy migration, QList<RowTracking> trackedRows = {},
                                               std::function<void()> beforeOpen = {});
  ~QueryExecutor();
  QueryExecutor(const QueryExecutor&) = delete;
  QueryExecutor& operator=(const QueryExecutor&) = delete;

  // Runs `job` on the worker; its value (or exception) comes back.
  template <typename F, typename R = std::invoke_result_t<F&, SqlConnection&>>
  QCoro::Task<R> run(F job) {
    return call<R>(std::move(job), false);
  }
  // Like run(), inside one transaction.
  template <typename F, typename R = std::invoke_result_t<F&, SqlConnection&>>
  QCoro::Task<R> transaction(F job) {
    return call<R>(std::move(job), true);
  }

  // A watched query: runs `query` when listened to and again after every
  // committed change inside `scope`, and emits only results that differ from
  // the last one emitted. Errors of a run are passed on as stream errors.
  template <typename F, typename R = std::invoke_result_t<F&, SqlConnection&>>
  Stream<R> watch(WatchScope scope, F query) {
    return watchChanges(std::move(scope), std::move(query)).map([](const Watched<R>& watched) {
      return watched.value;
    });
  }
  // The same over whole tables.
  template <typename F, typename R = std::invoke_result_t<F&, SqlConnection&>>
  Stream<R> watch(QSet<QString> tables, F query) {
    return watch(WatchScope::tables(tables), std::move(query));
  }
  // Like watch(), each result with the changes inside `scope` since the
  // previous result was emitted.
  template <typename F, typename R = std::invoke_result_t<F&, SqlConnection&>>
  Stream<Watched<R>> watchChanges(WatchScope scope, F query);

  // What each committed job changed, on the caller's thread.
  Stream<ChangeSet> changes() const { return changes_.stream(); }
  // The tables of changes().
  Stream<QSet<QString>> tableUpdates() const {
    return changes().map([](const ChangeSet& changes) { return changes.tables(); });
  }

  // How many times watched queries have run, all watches together.
  std::uint64_t watchRuns() const noexcept { return watchRuns_; }
  // One value for each job that found the file damaged (SQLite's "corrupt"),
  // and for a checkIntegrity() that did.
  Stream<bool> damageFound() const { return damageFound_.stream(); }

  // Reads every page of the store (with what `setup` attaches) on a
  // connection and a thread of their own, while jobs run as usual: damage
  // that no read has met yet shows here. True when all is well. A close
  // interrupts it (answering true). One check at a time.
  QCoro::Task<bool> checkIntegrity();

  // Finishes the queued jobs, closes the connection and ends the thread.
  // Later calls fail with DatabaseClosedException.
  QCoro::Task<> close();
  bool isClosed() const noexcept { return closed_; }
  const QString& path() const noexcept { return path_; }

  // Waits until every close() started on a connection to `path` has finished,
  // so that a new opening never races a late checkpoint of the old one.
  static QCoro::Task<> waitForCloses(QString path);
  // The same for every path: at the end of the run, so that each store is
  // closed (and checkpointed) before the process exits.
  static QCoro::Task<> waitForAllCloses();

  // The untyped submission; `onDone` runs on the caller's thread.
  void submit(Job job, bool inTransaction, std::function<void(std::exception_ptr)> onDone);

 private:
  QueryExecutor(QString path, std::shared_ptr<detail::WorkerState> worker);

  template <typename R, typename F>
  QCoro::Task<R> call(F job, bool inTransaction) {
    detail::PendingCall pending;
    if constexpr (std::is_void_v<R>) {
      submit([job = std::move(job)](SqlConnection& connection) mutable { job(connection); }, inTransaction,
             [&pending](std::exception_ptr error) { pending.finish(std::move(error)); });
      co_await pending.wait();
    } else {
      auto result = std::make_shared<std::optional<R>>();
      submit([job = std::move(job), result](SqlConnection& connection) mutable { result->emplace(job(connection)); },
             inTransaction, [&pending](std::exception_ptr error) { pending.finish(std::move(error)); });
      co_await pending.wait();
      co_return std::move(**result);
    }
  }

  void publish(const ChangeSet& changes);

  QString path_;
  std::shared_ptr<detail::WorkerState> worker_;
  StreamController<ChangeSet> changes_;
  std::uint64_t watchRuns_ = 0;
  StreamController<bool> damageFound_;
  bool closed_ = false;
  bool checkRunning_ = false;
};

template <typename F, typename R>
Stream<Watched<R>> QueryExecutor::watchChanges(WatchScope scope, F query) {
  struct State {
    std::weak_ptr<QueryExecutor> executor;
    WatchScope scope;
    std::function<R(SqlConnection&)> query;
    Listener<Watched<R>> out;
    std::optional<R> last;
    // Changes inside the scope not yet reflected in an emitted result.
    ChangeSet changes;
    Subscription updates;
    bool running = false;
    bool dirty = false;
    bool cancelled = false;
  };
  auto shared = std::make_shared<std::function<R(SqlConnection&)>>(std::move(query));
  std::weak_ptr<QueryExecutor> weak = weak_from_this();
  return Stream<Watched<R>>([weak, scope = std::move(scope), shared](Listener<Watched<R>> out) {
    auto state = std::make_shared<State>();
    state->executor = weak;
    state->scope = scope;
    state->query = *shared;
    state->out = std::move(out);

    auto trigger = std::make_shared<std::function<void()>>();
    std::weak_ptr<State> weakState = state;
    *trigger = [weakState, trigger]() {
      auto state = weakState.lock();
      if (!state || state->cancelled) return;
      if (state->running) {
        state->dirty = true;
        return;
      }
      auto executor = state->executor.lock();
      if (!executor || executor->isClosed()) return;
      state->running = true;
      ++executor->watchRuns_;
      auto result = std::make_shared<std::optional<R>>();
      executor->submit(
          [query = state->query, result](SqlConnection& connection) { result->emplace(query(connection)); }, false,
          [weakState, trigger, result](std::exception_ptr error) {
            auto state = weakState.lock();
            if (!state || state->cancelled) return;
            state->running = false;
            if (state->dirty) {
              state->dirty = false;
              (*trigger)();
              return;
            }
            if (error) {
              state->out.onError(error);
              return;
            }
            // The result reflects every change received so far.
            ChangeSet changes = std::exchange(state->changes, ChangeSet{});
            if constexpr (std::equality_comparable<R>) {
              if (state->last && *state->last == **result) return;
            }
            const bool initial = !state->last;
            state->last.emplace(**result);
            state->out.onData(Watched<R>{**result, std::move(changes), initial});
          });
    };

    if (auto executor = weak.lock()) {
      state->updates = executor->changes().listen([weakState, trigger](const ChangeSet& changed) {
        auto state = weakState.lock();
        if (!state || !changed.touches(state->scope)) return;
        state->changes.merge(changed.within(state->scope));
        (*trigger)();
      });
    }
    (*trigger)();
    // The trigger lives as long as the state holds the subscription.
    return Subscription([state, trigger] {
      state->cancelled = true;
      state->updates.cancel();
      *trigger = nullptr;
    });
  });
}

}  // namespace talvio
