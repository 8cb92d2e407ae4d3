#include "core/security/crypto_library.h"

#include "core/config/build_defines.h"
#include "core/utils/library_symbol.h"

#include <QFile>

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace talvio {

namespace {

CryptoLibrary openCrypto() {
  const QByteArray file = QFile::encodeName(cryptoLibraryFile());
  void* handle = ::dlopen(file.constData(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    const char* error = ::dlerror();
    throw std::runtime_error("the crypto library could not be loaded (" + std::string(error ? error : "") + ")");
  }
  CryptoLibrary library{};
  const char* missing = nullptr;
  const auto need = [&](auto& slot, const char* symbol) {
    if (!findSymbol(handle, symbol, slot) && !missing) missing = symbol;
  };
  need(library.randomBytes, "RAND_bytes");
  need(library.pbkdf2Hmac, "PKCS5_PBKDF2_HMAC");
  need(library.sha256, "EVP_sha256");
  if (missing) {
    ::dlclose(handle);
    throw std::runtime_error(file.toStdString() + " lacks " + missing);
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
