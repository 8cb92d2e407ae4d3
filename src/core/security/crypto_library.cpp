/*
 * Loads the crypto library at run time and hands out a table of pointers to its calls.
 * openCrypto() runs as the initialiser of a static inside crypto(), so threads that arrive
 * together wait for one load and then share the same table.
 */
#include "core/security/crypto_library.h"

#include "core/config/build_defines.h"
#include "core/utils/library_symbol.h"

#include <QFile>

#include <stdexcept>
#include <string>

namespace talvio {

namespace {

CryptoLibrary openCrypto() {
  const QByteArray file = QFile::encodeName(cryptoLibraryFile());
  CryptoLibrary library{};
  const auto problem = openLibraryCalls(file, RTLD_LAZY | RTLD_LOCAL, [&library](const auto& find) {
    find("RAND_bytes", library.randomBytes);
    find("PKCS5_PBKDF2_HMAC", library.pbkdf2Hmac);
    find("EVP_sha256", library.sha256);
  });
  // `loaded` separates a library that opened but misses a call from one that did not open.
  if (problem) {
    const std::string detail = problem->detail.toStdString();
    throw std::runtime_error(problem->loaded ? file.toStdString() + " lacks " + detail
                                             : "the crypto library could not be loaded (" + detail + ")");
  }
  return library;
}

}  // namespace

const CryptoLibrary& crypto() {
  // A failed open throws out of the initialiser, so the next call tries again.
  static const CryptoLibrary library = openCrypto();
  return library;
}

}  // namespace talvio
