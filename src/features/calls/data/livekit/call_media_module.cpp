#include "features/calls/data/livekit/call_media_module.h"

#include "core/config/build_defines.h"
#include "core/diagnostics/developer_log.h"
#include "core/utils/assets.h"
#include "core/utils/library_symbol.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace talvio {

namespace {

const QString kCallMediaModuleLog = QStringLiteral("talvio.calls.media");

livekit::Client* callMediaClient = nullptr;
bool callMediaTestPattern = false;

// Dev builds trust the test certificate authority. The client library takes
// the authorities it trusts from the file SSL_CERT_FILE names, else from the
// system's bundle: it gets that file with the test authority added. The file
// is named after its content and replaced whole, since other programs of the
// same name (with another authority) may share the cache folder and read theirs
// at any time.
void trustDevAuthorityInCallMedia() {
  const QByteArray devAuthority = devTrustedCaPem();
  if (devAuthority.isEmpty()) return;
  const QString given = qEnvironmentVariable("SSL_CERT_FILE");
  QFile base(given.isEmpty() ? QStringLiteral("/etc/ssl/certs/ca-certificates.crt") : given);
  QByteArray bundle;
  if (base.open(QIODevice::ReadOnly)) bundle = base.readAll() + '\n';
  bundle += devAuthority;
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  QDir().mkpath(folder);
  const QString name = QStringLiteral("call-media-authorities-") +
                       QString::fromLatin1(QCryptographicHash::hash(bundle, QCryptographicHash::Sha256).toHex().left(16)) +
                       QStringLiteral(".pem");
  QSaveFile file(QDir(folder).filePath(name));
  if (!file.open(QIODevice::WriteOnly) || file.write(bundle) != bundle.size() || !file.commit()) {
    developerLog(kCallMediaModuleLog, LogLevel::warning, QStringLiteral("could not write the test authority for calls"));
    return;
  }
  qputenv("SSL_CERT_FILE", QFile::encodeName(file.fileName()));
}

}  // namespace

livekit::Client& CallMediaModule::client() {
  if (callMediaClient) return *callMediaClient;
  trustDevAuthorityInCallMedia();
  livekit::OpenClientFunction open = nullptr;
  if (const auto problem = openAppModule("libtalvio_call_media.so", livekit::kOpenClientSymbol, open)) {
    if (problem->loaded) throw CallMediaUnavailable("the call media module has no entry point");
    throw CallMediaUnavailable("the call media module cannot be loaded: " + problem->detail.toStdString());
  }
  const QDir data(appLibraryDirectory());
  livekit::ClientConfig config;
  config.sdkFile = data.filePath(QStringLiteral("livekit/rtc-node.linux-x64-gnu.node"));
  config.stubFile = data.filePath(QStringLiteral("libtalvio_napi_stub.so"));
  config.log = [](int level, const QString& message) { developerLog(kCallMediaModuleLog, level, message); };
  config.testPatternCamera = callMediaTestPattern || qEnvironmentVariableIntValue("TALVIO_CALL_TEST_CAMERA") == 1;
  QString error;
  livekit::Client* client = open(&config, &error);
  if (!client) throw CallMediaUnavailable(error.toStdString());
  callMediaClient = client;
  return *client;
}

bool CallMediaModule::isLoaded() { return callMediaClient != nullptr; }

void CallMediaModule::useTestPatternCamera(bool on) { callMediaTestPattern = on; }

}  // namespace talvio
