#include "core/security/plugin_secure_store.h"

#include "core/security/secure_store_exception.h"
#include "core/security/secure_store_keys.h"
#include "core/utils/reactive/stream_await.h"
#include "core/utils/reactive/value_stream.h"

#include <QCoroSignal>
#include <QUuid>
#include <qt6keychain/keychain.h>

#include <exception>
#include <map>
#include <memory>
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

// Starts the job and resumes once it has finished.
QCoro::Task<> runJob(QKeychain::Job* job) {
  // A job that cannot start at all may finish inside start().
  auto finished = std::make_shared<bool>(false);
  const auto connection = QObject::connect(job, &QKeychain::Job::finished, job, [finished] { *finished = true; });
  job->start();
  if (!*finished) co_await qCoro(job, &QKeychain::Job::finished);
  QObject::disconnect(connection);
}

PlatformError platformErrorOf(const QKeychain::Job& job) {
  return PlatformError{static_cast<int>(job.error()), job.errorString()};
}

// The stored text, or nothing when the keyring answers "not found".
QCoro::Task<std::optional<QString>> platformRead(QString service, QString key) {
  auto job = makeJob<QKeychain::ReadPasswordJob>(service, key);
  co_await runJob(job.get());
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
  co_await runJob(job.get());
  if (job->error() != QKeychain::NoError) throw platformErrorOf(*job);
}

// "Not found" counts as removed.
QCoro::Task<> platformRemove(QString service, QString key) {
  auto job = makeJob<QKeychain::DeletePasswordJob>(service, key);
  co_await runJob(job.get());
  if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
    throw platformErrorOf(*job);
  }
}

enum class Probe { untested, running, usable };

struct ProbeState {
  ValueStream<Probe> probe{Probe::untested};
  std::exception_ptr lastFailure;
};

// One per service for the whole process: every store instance of a service
// shares it, so two probes of the same entry never interleave.
ProbeState& probeStateFor(const QString& service) {
  static std::map<QString, std::unique_ptr<ProbeState>> states;
  auto& slot = states[service];
  if (!slot) slot = std::make_unique<ProbeState>();
  return *slot;
}

// Returns once the keyring has shown in this process that it keeps what it is
// given, so that its "not found" (or a delete that found nothing) can be
// believed. Otherwise throws the probe's error.
QCoro::Task<> confirmUsable(QString service) {
  auto& state = probeStateFor(service);
  if (state.probe.value() == Probe::usable) co_return;
  if (state.probe.value() == Probe::running) {
    const Probe outcome =
        co_await firstWhere(state.probe.watch(), [](Probe probe) { return probe != Probe::running; });
    if (outcome == Probe::usable) co_return;
    std::rethrow_exception(state.lastFailure);
  }

  state.probe.set(Probe::running);
  try {
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    co_await platformWrite(service, SecureStoreKeys::selfCheck, token);
    const auto kept = co_await platformRead(service, SecureStoreKeys::selfCheck);
    if (!kept) {
      throw PlatformError{static_cast<int>(QKeychain::EntryNotFound),
                          QStringLiteral("the keyring did not keep a test entry")};
    }
    co_await platformRemove(service, SecureStoreKeys::selfCheck);
  } catch (...) {
    state.lastFailure = std::current_exception();
    state.probe.set(Probe::untested);
    throw;
  }
  state.lastFailure = nullptr;
  state.probe.set(Probe::usable);
}

// Runs one operation's platform work; a keyring error becomes a
// SecureStoreException naming the operation and the key. Other errors pass unchanged.
template <typename T>
QCoro::Task<T> guard(QString operation, QString key, QCoro::Task<T> body) {
  try {
    co_return co_await std::move(body);
  } catch (const PlatformError& error) {
    throw SecureStoreException(std::move(operation), std::move(key),
                               QString::number(error.code) + QStringLiteral(": ") + error.message);
  }
}

QCoro::Task<std::optional<QString>> readBody(QString service, QString key) {
  auto value = co_await platformRead(service, key);
  if (!value) co_await confirmUsable(service);
  co_return value;
}

// The keyring reports success for a delete that found nothing, even when it
// holds no usable collection at all.
QCoro::Task<> removeBody(QString service, QString key) {
  co_await platformRemove(service, key);
  co_await confirmUsable(service);
}

QCoro::Task<bool> containsBody(QString service, QString key) {
  const bool present = (co_await platformRead(service, key)).has_value();
  if (!present) co_await confirmUsable(service);
  co_return present;
}

}  // namespace

PluginSecureStore::PluginSecureStore(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> PluginSecureStore::read(QString key) {
  return guard(QStringLiteral("read"), key, readBody(service_, key));
}

QCoro::Task<> PluginSecureStore::write(QString key, QString value) {
  return guard(QStringLiteral("write"), key, platformWrite(service_, key, std::move(value)));
}

QCoro::Task<> PluginSecureStore::remove(QString key) {
  return guard(QStringLiteral("delete"), key, removeBody(service_, key));
}

QCoro::Task<bool> PluginSecureStore::containsKey(QString key) {
  return guard(QStringLiteral("containsKey"), key, containsBody(service_, key));
}

}  // namespace talvio
