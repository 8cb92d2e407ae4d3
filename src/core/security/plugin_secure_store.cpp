#include "core/security/plugin_secure_store.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/security/secret_service.h"
#include "core/security/secure_store_exception.h"
#include "core/security/secure_store_keys.h"
#include "core/utils/clock.h"
#include "core/utils/library_symbol.h"
#include "core/utils/reactive/stream_await.h"
#include "core/utils/reactive/value_stream.h"
#include "core/utils/signal_wait.h"
#include "core/utils/wait_at_most.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QUuid>
#include <qt6keychain/keychain.h>

#include <dlfcn.h>

#include <atomic>
#include <exception>
#include <functional>
#include <type_traits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace talvio {

namespace {

// An error answered by the keyring, before the guard names the operation and key.
struct PlatformError {
  int code = 0;
  QString message;
};

struct DeleteLater {
  void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <typename J>
using JobPtr = std::unique_ptr<J, DeleteLater>;

template <typename J>
JobPtr<J> makeJob(const QString& service, const QString& key) {
  JobPtr<J> job(new J(service));
  // Deleted by us once read, not by the job itself while we may still look at it.
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  job->setKey(key);
  return job;
}

// How long a keyring job may take before it counts as not answered. Prompts
// are opened before any job (prepareDefaultKeyring), so a job never waits on
// the user. Set on the UI thread, read on the keyring's.
std::atomic<std::chrono::milliseconds>& answerLimitSetting() {
  static std::atomic<std::chrono::milliseconds> limit{PluginSecureStore::defaultAnswerLimit};
  return limit;
}

std::chrono::milliseconds answerLimit() { return answerLimitSetting().load(); }

// The keyring's own thread. A keyring call answers in a turn of the event loop
// of the thread that made it, a few turns per call: made on the UI thread, a
// read waited out the first paint or a screen being built at each of them.
// Every job, Secret Service call and check runs here instead, and only the
// outcome goes back. One for the process, since QtKeychain queues its jobs on
// the thread of the first; it ends with the application object.
QObject& keyringThread() {
  struct Running {
    QThread thread;
    QObject context;
  };
  static Running* running = [] {
    auto* started = new Running;
    started->thread.setObjectName(QStringLiteral("keyring"));
    started->context.moveToThread(&started->thread);
    started->thread.start();
    // A call still waiting for the keyring is left to the process's end.
    qAddPostRoutine([] {
      running->thread.quit();
      running->thread.wait(QDeadlineTimer(std::chrono::seconds(1)));
    });
    return started;
  }();
  return running->context;
}

template <typename T>
QCoro::Task<> settle(QPromise<T> promise, QCoro::Task<T> body) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(body);
    } else {
      promise.addResult(co_await std::move(body));
    }
  } catch (...) {
    promise.setException(std::current_exception());
  }
  promise.finish();
}

// Runs `body` on the keyring's thread; the caller resumes on its own thread
// with the outcome.
template <typename T>
QCoro::Task<T> onKeyringThread(std::function<QCoro::Task<T>()> body) {
  auto promise = std::make_shared<QPromise<T>>();
  QFuture<T> outcome = promise->future();
  promise->start();
  QMetaObject::invokeMethod(
      &keyringThread(), [body = std::move(body), promise] { spawn(settle(std::move(*promise), body())); },
      Qt::QueuedConnection);
  co_return co_await outcome;
}

// Runs `report` on the UI thread, after whatever the keyring's thread posted before.
void onUiThread(std::function<void()> report) {
  if (auto* application = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(application, std::move(report), Qt::QueuedConnection);
  }
}

// Starts the job and resumes once it has finished, or fails once the limit passed.
template <typename J>
QCoro::Task<> runJob(JobPtr<J>& job) {
  // A job that cannot start at all may finish inside start().
  auto finished = std::make_shared<bool>(false);
  const auto connection =
      QObject::connect(job.get(), &QKeychain::Job::finished, job.get(), [finished] { *finished = true; });
  job->start();
  if (!*finished) {
    const std::chrono::milliseconds limit = answerLimit();
    auto answering = awaitSignal(job.get(), &QKeychain::Job::finished, limit);
    const auto answered = co_await std::move(answering);
    if (!answered) {
      // The keyring may still answer: the job lives until then, or is dropped with the program.
      J* abandoned = job.release();
      QObject::disconnect(connection);
      QObject::connect(abandoned, &QKeychain::Job::finished, abandoned, &QObject::deleteLater);
      throw PlatformError{
          static_cast<int>(QKeychain::OtherError),
          QStringLiteral("the keyring did not answer within %1 s").arg(static_cast<double>(limit.count()) / 1000.0)};
    }
  }
  QObject::disconnect(connection);
}

PlatformError platformErrorOf(const QKeychain::Job& job) {
  return PlatformError{static_cast<int>(job.error()), job.errorString()};
}

// The stored text, or nothing when the keyring answers "not found".
QCoro::Task<std::optional<QString>> platformRead(QString service, QString key) {
  auto job = makeJob<QKeychain::ReadPasswordJob>(service, key);
  co_await runJob(job);
  switch (job->error()) {
    case QKeychain::NoError:
      co_return job->textData();
    case QKeychain::EntryNotFound:
      co_return std::nullopt;
    default:
      throw platformErrorOf(*job);
  }
}

QCoro::Task<> platformWrite(QString service, QString key, QString value) {
  auto job = makeJob<QKeychain::WritePasswordJob>(service, key);
  job->setTextData(value);
  co_await runJob(job);
  if (job->error() != QKeychain::NoError) throw platformErrorOf(*job);
}

// "Not found" counts as removed.
QCoro::Task<> platformRemove(QString service, QString key) {
  auto job = makeJob<QKeychain::DeletePasswordJob>(service, key);
  co_await runJob(job);
  if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
    throw platformErrorOf(*job);
  }
}

enum class Probe { untested, running, usable };

struct ProbeState {
  ValueStream<Probe> probe{Probe::untested};
  // The failure of the check now running, or of the last one. Each check has
  // its own: waiters woken by a failed check may start the next one before the
  // last of them has looked.
  std::shared_ptr<std::exception_ptr> lastFailure = std::make_shared<std::exception_ptr>();
  // A prompt of the desktop is open for the running check.
  bool prompting = false;
  // The failure of a check whose prompt the user dismissed: it stands for
  // every operation until the user asks to try again.
  std::exception_ptr refusal;
};

// One per service for the whole process: every store instance of a service
// shares it, so two probes of the same entry never interleave.
ProbeState& probeStateFor(const QString& service) {
  static std::map<QString, std::unique_ptr<ProbeState>> states;
  auto& slot = states[service];
  if (!slot) slot = std::make_unique<ProbeState>();
  return *slot;
}

// The warm-up's end, once one has started: set on the UI thread, read on the keyring's.
struct WarmUp {
  std::mutex lock;
  std::optional<QFuture<void>> ended;
};

WarmUp& warmUp() {
  static WarmUp state;
  return state;
}

// Returns once a started warm-up has ended (at once when none was started), or
// after `limit`: a read that went ahead would make a second backend, and its key
// exchange, on this thread.
QCoro::Task<> warmUpEnded(std::chrono::milliseconds limit) {
  std::optional<QFuture<void>> warming;
  {
    const std::lock_guard locked(warmUp().lock);
    warming = warmUp().ended;
  }
  if (!warming || warming->isFinished()) co_return;
  auto waiting = [](QFuture<void> ended) -> QCoro::Task<> { co_await ended; }(*warming);
  // Not the run's clock, which belongs to the UI thread (and to tests).
  static SystemClock clock;
  auto bounded = waitAtMost(std::move(waiting), limit, clock);
  co_await std::move(bounded);
}

// The write-read-delete probe of "talvio.self_check", for keyrings that are not
// reached through a Secret Service and cannot be asked whether they are open.
QCoro::Task<> probeWithAnEntry(QString service) {
  const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
  co_await platformWrite(service, SecureStoreKeys::selfCheck, token);
  const auto kept = co_await platformRead(service, SecureStoreKeys::selfCheck);
  if (!kept) {
    throw PlatformError{static_cast<int>(QKeychain::EntryNotFound),
                        QStringLiteral("the keyring did not keep a test entry")};
  }
  co_await platformRemove(service, SecureStoreKeys::selfCheck);
}

// The check itself: asks the Secret Service whether the default keyring is
// open, opening a locked or missing one through the desktop's prompt; without
// a Secret Service, proves the keyring with an entry. Its error goes to
// `failure`, its outcome to the probe state.
QCoro::Task<> runCheck(QString service, std::function<void()> onPrompt, std::shared_ptr<std::exception_ptr> failure) {
  auto& state = probeStateFor(service);
  try {
    // Built outside the co_await: its temporaries must not live across the suspension.
    std::function<void()> prompted = [&state, onPrompt] {
      state.prompting = true;
      if (onPrompt) onPrompt();
    };
    auto preparing = prepareDefaultKeyring(answerLimit(), std::move(prompted));
    const auto readiness = co_await std::move(preparing);
    auto warming = warmUpEnded(answerLimit());
    co_await std::move(warming);
    if (readiness == KeyringReadiness::noService) {
      auto probing = probeWithAnEntry(service);
      co_await std::move(probing);
    }
  } catch (const SecretServiceError& error) {
    *failure = std::make_exception_ptr(PlatformError{error.code, error.message});
    if (error.code == static_cast<int>(QKeychain::AccessDeniedByUser)) state.refusal = *failure;
  } catch (...) {
    *failure = std::current_exception();
  }
  state.prompting = false;
  // Waiters wake to the same failure; the next caller tries again.
  state.probe.set(*failure ? Probe::untested : Probe::usable);
}

// Returns once the keyring has shown in this process that it is open, so that
// its "not found" (or a delete that found nothing) can be believed and a write
// does not stop at a prompt. A locked or missing keyring is opened through the
// desktop's prompt, reported through `onPrompt`. Otherwise throws the check's
// error. The caller that starts the check waits in line like every later one:
// callers go on in the order they came, so the first operation of a run (the
// stored theme, which the first window waits for) is not queued behind the rest.
QCoro::Task<> confirmUsable(QString service, std::function<void()> onPrompt) {
  auto& state = probeStateFor(service);
  if (state.probe.value() == Probe::usable) co_return;
  if (state.refusal) std::rethrow_exception(state.refusal);
  if (state.probe.value() == Probe::running) {
    if (onPrompt && state.prompting) onPrompt();
  } else {
    state.probe.set(Probe::running);
    state.lastFailure = std::make_shared<std::exception_ptr>();
    spawn(runCheck(service, std::move(onPrompt), state.lastFailure));
  }
  const auto failure = state.lastFailure;
  const Probe outcome = co_await firstWhere(state.probe.watch(), [](Probe probe) { return probe != Probe::running; });
  if (outcome == Probe::usable) co_return;
  if (*failure) std::rethrow_exception(*failure);
  throw PlatformError{static_cast<int>(QKeychain::OtherError), QStringLiteral("the keyring check did not finish")};
}

using StateHolder = std::shared_ptr<ValueStream<SecureStoreState>>;

// Runs one operation's platform work; a keyring error becomes a
// SecureStoreException naming the operation and the key. Other errors pass
// unchanged. The outcome is the store's state for the screens.
template <typename T>
QCoro::Task<T> guard(StateHolder state, QString operation, QString key, QCoro::Task<T> body) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(body);
      state->set(SecureStoreState::ready);
    } else {
      T value = co_await std::move(body);
      state->set(SecureStoreState::ready);
      co_return value;
    }
  } catch (const PlatformError& error) {
    state->set(SecureStoreState::unusable);
    throw SecureStoreException(std::move(operation), std::move(key),
                               QString::number(error.code) + QStringLiteral(": ") + error.message);
  }
}

// Called on the keyring's thread; the state belongs to the UI thread.
std::function<void()> reportPrompt(const StateHolder& state) {
  return [weak = std::weak_ptr(state)] {
    onUiThread([weak] {
      if (const StateHolder state = weak.lock()) state->set(SecureStoreState::waitingForUser);
    });
  };
}

// On the keyring's thread: makes sure the keyring is open, then runs
// `platform`. Tasks are built outside the co_await: their temporaries must not
// live across the suspension.
template <typename T>
QCoro::Task<T> checkedPlatformCall(std::function<void()> onPrompt, QString service,
                                   std::function<QCoro::Task<T>()> platform) {
  auto confirming = confirmUsable(service, std::move(onPrompt));
  co_await std::move(confirming);
  auto running = platform();
  co_return co_await std::move(running);
}

// One operation of a store: its platform work on the keyring's thread, its
// outcome the store's state. `platform` copies what it needs: it runs after
// the caller has moved on.
template <typename T>
QCoro::Task<T> runOperation(const StateHolder& state, QString operation, QString key, QString service,
                            std::function<QCoro::Task<T>()> platform) {
  return guard(state, std::move(operation), std::move(key),
               onKeyringThread<T>([onPrompt = reportPrompt(state), service, platform] {
                 return checkedPlatformCall<T>(onPrompt, service, platform);
               }));
}

QCoro::Task<bool> platformContains(QString service, QString key) {
  auto reading = platformRead(std::move(service), std::move(key));
  const auto value = co_await std::move(reading);
  co_return value.has_value();
}

// The client's calls the warm-up makes, looked up in the client library (and
// the GLib it brings): QtKeychain's own load of it is then only a count.
struct KeyringClient {
  using GetBackend = void (*)(int flags, void* cancellable, void (*ready)(void*, void*, void*), void* data);
  using GetBackendFinish = void* (*)(void* result, void** error);
  using NewContext = void* (*)();
  using OnContext = void (*)(void* context);
  using Iterate = int (*)(void* context, int mayBlock);
  using Release = void (*)(void*);

  GetBackend getBackend = nullptr;
  GetBackendFinish getBackendFinish = nullptr;
  NewContext newContext = nullptr;
  OnContext pushContext = nullptr;
  OnContext popContext = nullptr;
  Iterate iterate = nullptr;
  Release unrefContext = nullptr;
  Release freeError = nullptr;

  bool load(void* library) {
    return findSymbol(library, "secret_backend_get", getBackend) &&
           findSymbol(library, "secret_backend_get_finish", getBackendFinish) &&
           findSymbol(library, "g_main_context_new", newContext) &&
           findSymbol(library, "g_main_context_push_thread_default", pushContext) &&
           findSymbol(library, "g_main_context_pop_thread_default", popContext) &&
           findSymbol(library, "g_main_context_iteration", iterate) &&
           findSymbol(library, "g_main_context_unref", unrefContext) && findSymbol(library, "g_error_free", freeError);
  }
};

struct BackendWait {
  const KeyringClient* client = nullptr;
  bool done = false;
};

void openKeyringClient() {
  // Not through QLibrary: the first thread to use Qt counts as its main
  // thread. Never closed, as QtKeychain never unloads it.
  void* library = ::dlopen("libsecret-1.so.0", RTLD_LAZY | RTLD_LOCAL);
  KeyringClient client;
  if (!library || !client.load(library)) return;
  // Every read and write of QtKeychain goes through the client's one shared
  // backend, made on first use: its connection to the service, and the
  // session that carries secrets encrypted, cost a key exchange. Made here,
  // the first read finds them ready instead of making them on the UI thread.
  // Nothing is read or unlocked; a failure leaves the first read to try.
  // The calls answer in a context of this thread's own, turned until done.
  void* context = client.newContext();
  client.pushContext(context);
  BackendWait wait{&client};
  constexpr int openSession = 1 << 1;
  client.getBackend(
      openSession, nullptr,
      [](void*, void* result, void* data) {
        auto* wait = static_cast<BackendWait*>(data);
        void* error = nullptr;
        // The backend made here is the client's shared one: it stays, as the
        // client's own callers leave it.
        wait->client->getBackendFinish(result, &error);
        if (error) wait->client->freeError(error);
        wait->done = true;
      },
      &wait);
  while (!wait.done) client.iterate(context, 1);
  client.popContext(context);
  client.unrefContext(context);
}

}  // namespace

PluginSecureStore::PluginSecureStore(QString service) : service_(std::move(service)) {}

void PluginSecureStore::setAnswerLimit(std::chrono::milliseconds limit) { answerLimitSetting().store(limit); }

void PluginSecureStore::startOpeningKeyring() {
  static std::once_flag started;
  // Detached: a keyring that never answers must not hold up the program's end.
  std::call_once(started, [] {
    QPromise<void> ended;
    {
      const std::lock_guard locked(warmUp().lock);
      warmUp().ended = ended.future();
    }
    ended.start();
    std::thread([ended = std::move(ended)]() mutable {
      openKeyringClient();
      ended.finish();
    }).detach();
  });
}

void PluginSecureStore::askAgain() {
  // Queued before any later operation of this thread.
  QMetaObject::invokeMethod(
      &keyringThread(), [service = service_] { probeStateFor(service).refusal = nullptr; }, Qt::QueuedConnection);
}

QCoro::Task<std::optional<QString>> PluginSecureStore::read(QString key) {
  return runOperation<std::optional<QString>>(stateHolder(), QStringLiteral("read"), key, service_,
                                              [service = service_, key] { return platformRead(service, key); });
}

QCoro::Task<> PluginSecureStore::write(QString key, QString value) {
  return runOperation<void>(stateHolder(), QStringLiteral("write"), key, service_,
                            [service = service_, key, value] { return platformWrite(service, key, value); });
}

QCoro::Task<> PluginSecureStore::remove(QString key) {
  return runOperation<void>(stateHolder(), QStringLiteral("delete"), key, service_,
                            [service = service_, key] { return platformRemove(service, key); });
}

QCoro::Task<bool> PluginSecureStore::containsKey(QString key) {
  return runOperation<bool>(stateHolder(), QStringLiteral("containsKey"), key, service_,
                            [service = service_, key] { return platformContains(service, key); });
}

}  // namespace talvio
