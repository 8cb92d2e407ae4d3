#pragma once

#include <QString>

namespace talvio {

// The four defines that the build fixes (texts, empty when not given).
struct BuildDefines {
  QString backend;
  QString appEnv;
  QString apiBaseUrl;
  QString supportEmail;
};

// The defines of this build.
const BuildDefines& compiledBuildDefines();

// Each environment's API endpoint, fixed at build time.
QString productionApiEndpoint();
QString stagingApiEndpoint();

// The support address used when SUPPORT_EMAIL is empty.
QString builtInSupportEmail();

// PEM text of the test certificate authority that a dev build trusts beside the
// system store; empty in every other build.
QByteArray devTrustedCaPem();

// Whether signed storage addresses may be plain http to a loopback host: test
// builds only; every other build asks for https.
bool storageAllowsLoopbackHttp();

// The shared libraries the program opens on first use, by the names the build
// found them under ("libsqlcipher.so.1").
QString sqlCipherLibraryFile();
QString cryptoLibraryFile();

}  // namespace talvio
