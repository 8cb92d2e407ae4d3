/*
 * Puts together the identity of this installation: a lasting id from the secure store, and names
 * from the describer. read() goes through a shared load, whose work is done by load(); that awaits
 * loadDeviceId() first and the description second. Store exceptions and describer failures are
 * logged and bridged with a new id or generic names, so they do not fail the load.
 */
#include "core/network/device_identity.h"

#include "core/diagnostics/developer_log.h"
#include "core/domain/client_message_id.h"
#include "core/security/secure_store.h"
#include "core/security/secure_store_exception.h"
#include "core/security/secure_store_keys.h"

#include <QRegularExpression>

namespace talvio {

namespace {

const QString kDeviceIdentityLog = QStringLiteral("talvio.device");

// Accepts lower-case hex in groups of 8-4-4-4-12; an id stored in upper case fails and is
// replaced.
bool isDeviceId(const QString& text) {
  static const QRegularExpression kUuid(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
  return kUuid.match(text).hasMatch();
}

QString quotedKey() { return QLatin1Char('"') + QString(SecureStoreKeys::deviceId) + QLatin1Char('"'); }

}  // namespace

QString DeviceIdentity::platformLabel() const {
  if (platformKey == QLatin1String("android")) return QStringLiteral("Android");
  if (platformKey == QLatin1String("ios")) return QStringLiteral("iOS");
  if (platformKey == QLatin1String("macos")) return QStringLiteral("macOS");
  if (platformKey == QLatin1String("windows")) return QStringLiteral("Windows");
  if (platformKey == QLatin1String("linux")) return QStringLiteral("Linux");
  // An unknown key is shown as it is rather than hidden.
  return platformKey;
}

// With no system name, the key "linux" gives "Linux".
QString DeviceIdentity::systemLabel() const { return systemName.isEmpty() ? platformLabel() : systemName; }

QString DeviceIdentity::toString() const {
  // The device id is left out of the text.
  return QStringLiteral("DeviceIdentity(%1, %2)").arg(deviceName, systemLabel());
}

QString deviceKindName(const QString& platformKey) {
  if (platformKey == QLatin1String("android")) return QStringLiteral("Android phone");
  if (platformKey == QLatin1String("ios")) return QStringLiteral("iPhone");
  if (platformKey == QLatin1String("macos")) return QStringLiteral("Mac");
  if (platformKey == QLatin1String("windows")) return QStringLiteral("Windows PC");
  if (platformKey == QLatin1String("linux")) return QStringLiteral("Linux PC");
  return QStringLiteral("Device");
}

// The loader captures this, so the store object must stay in place while a load can still run.
DeviceIdentityStore::DeviceIdentityStore(std::shared_ptr<SecureStore> store,
                                         std::shared_ptr<PluginDeviceDescriber> describer, RandomSource random,
                                         QString platformKey)
    : store_(std::move(store)),
      describer_(std::move(describer)),
      random_(std::move(random)),
      platformKey_(std::move(platformKey)),
      identity_([this] { return load(); }) {}

QCoro::Task<DeviceIdentity> DeviceIdentityStore::read() { return identity_.get(); }

QCoro::Task<QString> DeviceIdentityStore::loadDeviceId() {
  try {
    const auto stored = co_await store_->read(SecureStoreKeys::deviceId);
    if (stored && isDeviceId(*stored)) co_return *stored;
  } catch (const SecureStoreException& e) {
    developerLog(kDeviceIdentityLog, LogLevel::warning, QStringLiteral("could not read %1: %2").arg(quotedKey(), e.detail()));
  }
  // Reached when nothing is stored, when the stored text is not a valid id, or when reading
  // failed. The new id has to match isDeviceId, or the next start would discard it.
  const QString created = ClientMessageId::fromRandomBytes(random_()).value();
  try {
    co_await store_->write(SecureStoreKeys::deviceId, created);
  } catch (const SecureStoreException& e) {
    // The id still serves this run; the next start makes another.
    developerLog(kDeviceIdentityLog, LogLevel::warning, QStringLiteral("could not write %1: %2").arg(quotedKey(), e.detail()));
  }
  co_return created;
}

QCoro::Task<DeviceIdentity> DeviceIdentityStore::load() {
  DeviceIdentity identity;
  identity.deviceId = co_await loadDeviceId();
  std::optional<DeviceDescription> description;
  try {
    // The description is optional: any exception here leaves it empty, and the id obtained above
    // is still returned.
    description = co_await describer_->describe();
  } catch (...) {
    developerLog(kDeviceIdentityLog, LogLevel::warning,
                 QStringLiteral("could not describe the device: ") + errorTypeName(std::current_exception()));
  }
  identity.platformKey = platformKey_;
  identity.deviceName = description ? description->name.trimmed() : QString();
  // Also covers a description whose name is blank after trimming: on "linux" the name becomes
  // "Linux PC".
  if (identity.deviceName.isEmpty()) identity.deviceName = deviceKindName(platformKey_);
  // May stay empty, since systemLabel() falls back to the platform's label.
  identity.systemName = description ? description->systemName.trimmed() : QString();
  co_return identity;
}

}  // namespace talvio
