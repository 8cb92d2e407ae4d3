#pragma once

#include "core/config/app_config.h"
#include "core/di/build_slot.h"
#include "core/di/provider.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace talvio {

class ProviderContainer;
class SecureStore;

// What the installation check found at start.
class InstallCheck {
 public:
  enum Value {
    // The install marker was there: a later launch.
    existing,
    // No marker, but a local database: the first launch after an update.
    updated,
    // Neither: the first launch of a new installation.
    fresh,
    // The support directory or a file in it could not be looked at.
    unknown,
  };

  constexpr InstallCheck(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  QString name() const;
  // "InstallCheck.fresh"
  QString toString() const;

 private:
  Value value_;
};

// The leftover session did not end within the guard's time limit.
class LeftoverSessionTimeout : public std::runtime_error {
 public:
  LeftoverSessionTimeout();
};

// Tells a fresh installation from an update and a later launch by a marker file
// in the support directory, and on a fresh installation can remove what an
// earlier installation left in the secure store. Everything is fixed at
// construction; run() never throws.
class InstallGuard {
 public:
  using SupportDirectoryLookup = std::function<QCoro::Task<QString>()>;
  using LeftoverSessionEnder = std::function<QCoro::Task<>()>;

  static constexpr std::chrono::milliseconds defaultLeftoverSessionTimeout{3000};

  InstallGuard(std::shared_ptr<SecureStore> store, SupportDirectoryLookup supportDirectory,
               LeftoverSessionEnder leftoverSessionEnder = {}, bool wipeOnFresh = false,
               std::chrono::milliseconds leftoverSessionTimeout = defaultLeftoverSessionTimeout);

  // Looks for the marker, writes it when missing and, with wipeOnFresh, first
  // wipes the secure store on a fresh installation. The guard must outlive the task.
  QCoro::Task<InstallCheck> run() const;

  const std::shared_ptr<SecureStore>& store() const noexcept { return store_; }
  const SupportDirectoryLookup& supportDirectory() const noexcept { return supportDirectory_; }
  const LeftoverSessionEnder& leftoverSessionEnder() const noexcept { return leftoverSessionEnder_; }
  bool wipeOnFresh() const noexcept { return wipeOnFresh_; }
  std::chrono::milliseconds leftoverSessionTimeout() const noexcept { return leftoverSessionTimeout_; }

 private:
  QCoro::Task<bool> wipe() const;
  QCoro::Task<> endLeftoverSession() const;

  std::shared_ptr<SecureStore> store_;
  SupportDirectoryLookup supportDirectory_;
  LeftoverSessionEnder leftoverSessionEnder_;
  bool wipeOnFresh_;
  std::chrono::milliseconds leftoverSessionTimeout_;
};

// The marker's name in the support directory; only its existence matters.
inline constexpr QLatin1String installMarkerFileName{"talvio.install.v1"};

// Ends the session kept under "talvio.session.v1" on the server.
using LeftoverSessionSignOut = std::function<QCoro::Task<>()>;

// The sign-out that signOutLeftoverSession reads from its own container: the
// authentication repository's sign-out, built over the container's
// configuration and secure store.
extern const Provider<LeftoverSessionSignOut> leftoverSessionSignOutProvider;
// Its build, which reads the authentication repository; filled by the wiring.
extern constinit BuildSlot<LeftoverSessionSignOut> leftoverSessionSignOutSlot;

// Ends a session that an earlier installation left open: builds a separate,
// short-lived container in which only the configuration and the store are
// given, reads the sign-out from `signOut` there and awaits it. The container
// is disposed when the sign-out has finished, successfully or not; the
// sign-out's error, or the error of starting it, is passed on.
QCoro::Task<> signOutLeftoverSession(AppConfig configuration, std::shared_ptr<SecureStore> store,
                                     Provider<LeftoverSessionSignOut> signOut = leftoverSessionSignOutProvider);

// Runs the install guard at start over the container's secure store and the
// platform's support directory; the wipe is off in this build. Completes
// without error in every case.
QCoro::Task<> checkInstallation(ProviderContainer& container, const AppConfig& configuration);

}  // namespace talvio
