/*
 * Classifies the launch and, when wiping is enabled, clears what an earlier installation left.
 * checkInstallation() builds an InstallGuard over the container's secure store and awaits run(),
 * which looks for the marker first and the database second, and writes the marker last. With
 * wiping on, a fresh launch first goes through wipe(), which ends a stored session within a time
 * limit and then deletes the keys one by one. Failures on this path are logged by type rather than
 * passed on, so start-up continues.
 */
#include "core/config/installation_check.h"

#include "core/config/config_providers.h"
#include "core/config/support_directory.h"
#include "core/diagnostics/developer_log.h"
#include "core/di/provider_container.h"
#include "core/security/secure_store.h"
#include "core/security/secure_store_keys.h"
#include "core/security/secure_store_provider.h"
#include "core/utils/wait_at_most.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace talvio {

namespace {

namespace fs = std::filesystem;

const QString kInstallationCheckLog = QStringLiteral("talvio.install");

// The local database; its presence without a marker means an earlier version ran here.
constexpr QLatin1String kDatabaseFileName{"talvio.sqlite"};

void log(int level, const QString& message) { developerLog(kInstallationCheckLog, level, message); }

// Call this inside a catch block; elsewhere there is no current exception to name.
QString currentErrorType() { return errorTypeName(std::current_exception()); }

// Going through UTF-16 keeps non-ASCII directory names intact, independent of the local 8-bit
// encoding.
fs::path toPath(const QString& text) { return fs::path(text.toStdU16String()); }

// Unlike QFileInfo::exists, this tells "absent" from "could not look" by throwing.
bool fileExists(const QString& directory, QLatin1String name) { return fs::exists(toPath(directory) / toPath(name)); }

void writeMarker(const QString& directory) {
  const fs::path folder = toPath(directory);
  // On a first launch the support directory may not exist yet.
  fs::create_directories(folder);
  const fs::path marker = folder / toPath(installMarkerFileName);
  std::ofstream out(marker, std::ios::binary | std::ios::trunc);
  if (out) {
    out << '1';
    out.close();
  }
  // Tested after close(), because buffered data may reach the disk only then, and a full disk
  // would show up there. A failed stream need not set errno, so EIO stands in when it is zero.
  if (!out) {
    throw fs::filesystem_error("could not write the install marker", marker,
                               std::error_code(errno ? errno : EIO, std::generic_category()));
  }
}

// A marker that cannot be written leaves the decision to the next start.
void writeMarkerOrLog(const QString& directory) {
  try {
    writeMarker(directory);
  } catch (...) {
    log(LogLevel::warning, QStringLiteral("could not write the install marker: ") + currentErrorType());
  }
}

// How one run of the leftover-session ender went, shared with the task that may outlive the wait.
struct Ending {
  bool abandoned = false;
  std::exception_ptr error;
};

// Both parameters are taken by value, so the coroutine keeps its own ender and its share of the
// state if it runs on after the wait was given up.
QCoro::Task<> runEnder(InstallGuard::LeftoverSessionEnder ender, std::shared_ptr<Ending> ending) {
  try {
    co_await ender();
  } catch (...) {
    // After the time limit nobody waits for the outcome any more.
    if (!ending->abandoned) ending->error = std::current_exception();
  }
}

QCoro::Task<QString> lookUpSupportDirectory() { co_return applicationSupportDirectory(); }

}  // namespace

QString InstallCheck::name() const {
  switch (value_) {
    case existing:
      return QStringLiteral("existing");
    case updated:
      return QStringLiteral("updated");
    case fresh:
      return QStringLiteral("fresh");
    case unknown:
      return QStringLiteral("unknown");
  }
  return {};
}

QString InstallCheck::toString() const { return QStringLiteral("InstallCheck.") + name(); }

LeftoverSessionTimeout::LeftoverSessionTimeout() : std::runtime_error("the leftover session did not end in time") {}

InstallGuard::InstallGuard(std::shared_ptr<SecureStore> store, SupportDirectoryLookup supportDirectory,
                           LeftoverSessionEnder leftoverSessionEnder, bool wipeOnFresh,
                           std::chrono::milliseconds leftoverSessionTimeout)
    : store_(std::move(store)),
      supportDirectory_(std::move(supportDirectory)),
      leftoverSessionEnder_(std::move(leftoverSessionEnder)),
      wipeOnFresh_(wipeOnFresh),
      leftoverSessionTimeout_(leftoverSessionTimeout) {
  // Tests the member, since the parameter has been moved from. Refusing null here lets the other
  // methods use store_ without a check.
  if (!store_) throw std::invalid_argument("the install guard needs a secure store");
}

QCoro::Task<InstallCheck> InstallGuard::run() const {
  QString directory;
  bool markerExists = false;
  bool databaseExists = false;
  bool lookedUp = false;
  try {
    directory = co_await supportDirectory_();
    // An empty path would make the checks below look in the working directory.
    if (directory.isEmpty()) throw std::runtime_error("the support directory lookup gave no path");
    markerExists = fileExists(directory, installMarkerFileName);
    // The database matters only when the marker is missing, so a later launch needs just one file
    // check.
    if (!markerExists) databaseExists = fileExists(directory, kDatabaseFileName);
    lookedUp = true;
  } catch (...) {
    log(LogLevel::warning, QStringLiteral("could not look for the install marker: ") + currentErrorType());
  }
  if (!lookedUp) co_return InstallCheck::unknown;
  if (markerExists) co_return InstallCheck::existing;

  if (databaseExists) {
    log(LogLevel::info, QStringLiteral("first launch after an update"));
    // From the next start on, the marker makes this installation count as existing.
    writeMarkerOrLog(directory);
    co_return InstallCheck::updated;
  }

  if (wipeOnFresh_) {
    log(LogLevel::info, QStringLiteral("new installation: deleting what a previous one left"));
    // Without the marker the next start tries the wipe again.
    if (!co_await wipe()) co_return InstallCheck::fresh;
  }
  writeMarkerOrLog(directory);
  co_return InstallCheck::fresh;
}

QCoro::Task<bool> InstallGuard::wipe() const {
  // Must come before the deletions: it looks for the session key in the store, and the sign-out
  // works over that same store.
  co_await endLeftoverSession();
  bool everyKeyDeleted = true;
  for (const QLatin1String key : SecureStoreKeys::installationWipeKeys) {
    try {
      co_await store_->remove(key);
    } catch (...) {
      log(LogLevel::warning, QStringLiteral("could not delete \"") + key + QStringLiteral("\": ") + currentErrorType());
      // One failed key does not stop the others. If the second of three fails, the first and third
      // are still deleted, and the false result keeps run() from writing the marker.
      everyKeyDeleted = false;
    }
  }
  co_return everyKeyDeleted;
}

QCoro::Task<> InstallGuard::endLeftoverSession() const {
  if (!leftoverSessionEnder_) co_return;

  bool hasSession = false;
  try {
    hasSession = co_await store_->containsKey(SecureStoreKeys::session);
  } catch (...) {
    // A failed lookup leaves hasSession false, so the sign-out is skipped and the wipe goes on.
    log(LogLevel::warning, QStringLiteral("could not look for a session: ") + currentErrorType());
  }
  if (!hasSession) co_return;

  auto ending = std::make_shared<Ending>();
  bool inTime = false;
  try {
    // The outcome is one of three: finished, failed with the error in `ending`, or out of time.
    // With the default limit, an ender still running after 3000 ms is no longer waited for.
    inTime = co_await waitAtMost(runEnder(leftoverSessionEnder_, ending), leftoverSessionTimeout_);
  } catch (...) {
    ending->error = std::current_exception();
    // Marks the wait as over, so that the error just stored isn't replaced by the timeout below.
    inTime = true;
  }
  if (!inTime) {
    // From here a late failure in runEnder() is dropped and cannot overwrite the timeout.
    ending->abandoned = true;
    ending->error = std::make_exception_ptr(LeftoverSessionTimeout());
  }
  if (ending->error) {
    // The error ends here in the log; wipe() deletes the keys whether or not the server was told.
    log(LogLevel::warning, QStringLiteral("previous session not ended on the server: ") + errorTypeName(ending->error));
  }
}

// constinit guarantees the slot is set up before any dynamic initialisation runs, so initialisers
// in other source files can refer to it.
constinit BuildSlot<LeftoverSessionSignOut> leftoverSessionSignOutSlot{"leftoverSessionSignOutSlot"};

// The slot is consulted when the provider is built, not when it is defined, which leaves time for
// the wiring to fill it.
const Provider<LeftoverSessionSignOut> leftoverSessionSignOutProvider{
    QStringLiteral("leftoverSessionSignOutProvider"), [](Ref& ref) { return leftoverSessionSignOutSlot(ref); }};

QCoro::Task<> signOutLeftoverSession(AppConfig configuration, std::shared_ptr<SecureStore> store,
                                     Provider<LeftoverSessionSignOut> signOut) {
  std::vector<Override> overrides;
  overrides.push_back(appConfigProvider.overrideWithValue(std::move(configuration)));
  overrides.push_back(secureStoreProvider.overrideWithValue(std::move(store)));
  ProviderContainer container(std::move(overrides));

  std::exception_ptr failure;
  try {
    // The read is inside the try as well, so an error while building the sign-out also reaches the
    // disposal below.
    const LeftoverSessionSignOut run = container.read(signOut);
    co_await run();
  } catch (...) {
    failure = std::current_exception();
  }
  // Runs on success and on failure, and before the rethrow, so the error cannot skip it.
  container.dispose();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> checkInstallation(ProviderContainer& container, const AppConfig& configuration) {
  // Declared outside the try so that it lives in this coroutine's frame until run() has finished.
  std::optional<InstallGuard> guard;
  try {
    auto store = container.read(secureStoreProvider);
    InstallGuard::LeftoverSessionEnder ender;
    if (configuration.backend == Backend::api) {
      // The lambda is not a coroutine itself: it passes copies to signOutLeftoverSession(), whose
      // by-value parameters keep them alive after the lambda is gone.
      ender = [configuration, store] { return signOutLeftoverSession(configuration, store); };
    }
    // The ender is reached only through wipe(). With wipeOnFresh false, run() therefore classifies
    // the launch and writes the marker, but ends no session and deletes no key.
    guard.emplace(std::move(store), &lookUpSupportDirectory, std::move(ender), /*wipeOnFresh=*/false);
  } catch (...) {
    log(LogLevel::warning, QStringLiteral("could not check the installation: ") + currentErrorType());
  }
  // Skipped when the store could not be read or the guard could not be built; that failure is
  // already logged.
  if (guard) co_await guard->run();
}

}  // namespace talvio
