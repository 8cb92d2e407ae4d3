#include "core/db/query_executor.h"

#include "core/db/database_error.h"
#include "core/db/sqlite_library.h"
#include "core/diagnostics/developer_log.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace talvio {

namespace detail {

void PendingCall::finish(std::exception_ptr error) {
  error_ = std::move(error);
  done_ = true;
  if (auto waiter = std::exchange(waiter_, {})) waiter.resume();
}

void PendingCall::Awaiter::await_resume() const {
  if (call->error_) std::rethrow_exception(call->error_);
}

// Everything that belongs to the worker thread. Only that thread touches the
// connection; the queue is shared under the mutex.
struct WorkerState {
  QString path;
  std::function<void()> beforeOpen;
  std::function<void(SqlConnection&)> setup;
  MigrationStrategy migration;
  QList<RowTracking> trackedRows;

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
  std::thread thread;

  // Worker thread only.
  std::unique_ptr<SqlConnection> connection;
  std::exception_ptr openFailure;

  // The integrity check's own thread and connection; `checking` is set while
  // its connection may be interrupted.
  std::thread checkThread;
  std::mutex checkMutex;
  sqlite3* checking = nullptr;
  bool checkCancelled = false;

  // Interrupts a running check and waits for its thread.
  void endCheck() {
    {
      std::lock_guard lock(checkMutex);
      checkCancelled = true;
      if (checking) sqlite().interrupt(checking);
    }
    if (checkThread.joinable()) checkThread.join();
  }

  // On the check's thread: true when every page reads back sound.
  bool check() {
    SqlConnection own(path);
    {
      std::lock_guard lock(checkMutex);
      if (checkCancelled) return true;
      checking = own.handle();
    }
    struct Forget {
      WorkerState* state;
      ~Forget() {
        std::lock_guard lock(state->checkMutex);
        state->checking = nullptr;
      }
    } forget{this};
    try {
      if (setup) setup(own);
      // Each encrypted page against its checksum first: a page that fails it
      // stops quick_check with a bare SQLITE_ERROR instead of naming it.
      for (const SqlRow& schema : own.select(QStringLiteral("SELECT name FROM pragma_database_list WHERE name != 'temp'"))) {
        const QString name = schema.text(QStringLiteral("name"));
        // A schema name of this connection's own, not outside input.
        if (!own.select(QStringLiteral("PRAGMA \"%1\".cipher_integrity_check").arg(name)).empty()) return false;
      }
      for (const SqlRow& row : own.select(QStringLiteral("PRAGMA quick_check"))) {
        if (row.text(QStringLiteral("quick_check")) != QLatin1String("ok")) return false;
      }
    } catch (const DatabaseException& error) {
      if (error.isDamage()) return false;
      if (error.primaryCode() == SQLITE_INTERRUPT) return true;
      throw;
    }
    return true;
  }

  void enqueue(std::function<void()> job) {
    {
      std::lock_guard lock(mutex);
      jobs.push_back(std::move(job));
    }
    wake.notify_one();
  }

  void loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return !jobs.empty() || stopping; });
        if (jobs.empty()) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      job();
    }
  }

  SqlConnection& open() {
    if (connection) return *connection;
    if (openFailure) std::rethrow_exception(openFailure);
    try {
      if (beforeOpen) std::exchange(beforeOpen, {})();
      auto opened = std::make_unique<SqlConnection>(path);
      if (setup) setup(*opened);
      migrate(*opened);
      opened->trackRows(trackedRows);
      opened->takeChanges();
      connection = std::move(opened);
    } catch (...) {
      openFailure = std::current_exception();
      throw;
    }
    return *connection;
  }

  void migrate(SqlConnection& db) {
    const int from = db.userVersion();
    if (from == migration.schemaVersion) return;
    if (from > migration.schemaVersion) {
      // A newer version wrote this file and will look for its own schema in
      // it: no step runs and the version stays, so the tables this version
      // knows are used as they are and nothing of the newer schema is touched.
      developerLog(QStringLiteral("talvio.db"), LogLevel::warning,
                   QStringLiteral("the store was written by a newer version (schema %1, this one knows %2): "
                                  "used as it is")
                       .arg(from)
                       .arg(migration.schemaVersion));
      return;
    }
    // One step and its version write together: a step that fails halfway
    // leaves the old version and is tried again cleanly at the next opening.
    db.transaction([&] {
      if (from == 0) {
        if (migration.onCreate) migration.onCreate(db);
      } else if (migration.onUpgrade) {
        migration.onUpgrade(db, from);
      }
      db.setUserVersion(migration.schemaVersion);
    });
  }
};

}  // namespace detail

namespace {

void postToCaller(std::function<void()> fn) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

// One close in progress, with the coroutines waiting for it.
struct CloseWaiters {
  bool done = false;
  std::vector<std::shared_ptr<detail::PendingCall>> waiting;
};

QHash<QString, std::vector<std::shared_ptr<CloseWaiters>>>& pendingCloses() {
  static QHash<QString, std::vector<std::shared_ptr<CloseWaiters>>> closes;
  return closes;
}

}  // namespace

std::shared_ptr<QueryExecutor> QueryExecutor::create(QString path, std::function<void(SqlConnection&)> setup,
                                                     MigrationStrategy migration, QList<RowTracking> trackedRows,
                                                     std::function<void()> beforeOpen) {
  auto worker = std::make_shared<detail::WorkerState>();
  worker->path = path;
  worker->beforeOpen = std::move(beforeOpen);
  worker->setup = std::move(setup);
  worker->migration = std::move(migration);
  worker->trackedRows = std::move(trackedRows);
  worker->thread = std::thread([worker = worker.get()] { worker->loop(); });
  return std::shared_ptr<QueryExecutor>(new QueryExecutor(std::move(path), std::move(worker)));
}

QueryExecutor::QueryExecutor(QString path, std::shared_ptr<detail::WorkerState> worker)
    : path_(std::move(path)), worker_(std::move(worker)) {}

QueryExecutor::~QueryExecutor() {
  worker_->endCheck();
  if (!worker_->thread.joinable()) return;
  // Not closed by its owner: finish the queued jobs and close here.
  worker_->enqueue([worker = worker_.get()] { worker->connection.reset(); });
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stopping = true;
  }
  worker_->wake.notify_one();
  worker_->thread.join();
}

void QueryExecutor::submit(Job job, bool inTransaction, std::function<void(std::exception_ptr)> onDone) {
  if (closed_) {
    auto error = std::make_exception_ptr(DatabaseClosedException());
    postToCaller([onDone = std::move(onDone), error] { onDone(error); });
    return;
  }
  std::weak_ptr<QueryExecutor> self = weak_from_this();
  worker_->enqueue([worker = worker_.get(), job = std::move(job), inTransaction, onDone = std::move(onDone), self] {
    std::exception_ptr error;
    try {
      SqlConnection& connection = worker->open();
      if (inTransaction) {
        connection.transaction([&] { job(connection); });
      } else {
        job(connection);
      }
    } catch (...) {
      error = std::current_exception();
    }
    // What a failed job committed before failing (outside a transaction) is
    // published too; what it rolled back never reached the change log.
    ChangeSet changed = worker->connection ? worker->connection->takeChanges() : ChangeSet{};
    const bool damaged = isStoreDamage(error);
    postToCaller([self, onDone, error, damaged, changed = std::move(changed)] {
      if (!changed.isEmpty()) {
        if (auto executor = self.lock()) executor->publish(changed);
      }
      if (damaged) {
        if (auto executor = self.lock()) executor->damageFound_.add(true);
      }
      onDone(error);
    });
  });
}

void QueryExecutor::publish(const ChangeSet& changes) { changes_.add(changes); }

QCoro::Task<> QueryExecutor::close() {
  if (closed_) co_return;
  closed_ = true;
  auto self = shared_from_this();  // the close outlives whoever started it
  auto waiters = std::make_shared<CloseWaiters>();
  pendingCloses()[path_].push_back(waiters);

  // A check in progress ends first: the files are closed when this is done.
  worker_->endCheck();
  detail::PendingCall pending;
  worker_->enqueue([worker = worker_.get(), &pending] {
    worker->connection.reset();  // closes the file, checkpointing the WAL
    {
      std::lock_guard lock(worker->mutex);
      worker->stopping = true;
    }
    postToCaller([&pending] { pending.finish({}); });
  });
  co_await pending.wait();
  worker_->thread.join();
  worker_->endCheck();
  changes_.close();
  damageFound_.close();

  waiters->done = true;
  auto& list = pendingCloses()[path_];
  std::erase(list, waiters);
  if (list.empty()) pendingCloses().remove(path_);
  for (auto& waiting : waiters->waiting) waiting->finish({});
}

QCoro::Task<bool> QueryExecutor::checkIntegrity() {
  if (closed_) throw DatabaseClosedException();
  if (checkRunning_) throw std::logic_error("an integrity check is already running");
  checkRunning_ = true;
  // The thread of an earlier check has finished by now.
  if (worker_->checkThread.joinable()) worker_->checkThread.join();
  auto self = shared_from_this();
  struct Outcome {
    bool sound = true;
    std::exception_ptr error;
  };
  auto outcome = std::make_shared<Outcome>();
  auto pending = std::make_shared<detail::PendingCall>();
  worker_->checkThread = std::thread([worker = worker_, outcome, pending] {
    try {
      outcome->sound = worker->check();
    } catch (...) {
      outcome->error = std::current_exception();
    }
    postToCaller([pending] { pending->finish({}); });
  });
  co_await pending->wait();
  checkRunning_ = false;
  if (outcome->error) std::rethrow_exception(outcome->error);
  if (!outcome->sound && !closed_) damageFound_.add(true);
  co_return outcome->sound;
}

QCoro::Task<> QueryExecutor::waitForAllCloses() {
  while (!pendingCloses().isEmpty()) {
    auto waiting = waitForCloses(pendingCloses().begin().key());
    co_await std::move(waiting);
  }
}

QCoro::Task<> QueryExecutor::waitForCloses(QString path) {
  for (;;) {
    auto it = pendingCloses().find(path);
    if (it == pendingCloses().end() || it->empty()) co_return;
    auto waiters = it->front();
    auto pending = std::make_shared<detail::PendingCall>();
    waiters->waiting.push_back(pending);
    co_await pending->wait();
  }
}

}  // namespace talvio
