#pragma once

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace talvio {

// OpenSSL's crypto library, opened on first use: nothing before sign-in
// derives or draws a key, so the program starts without it.
struct CryptoLibrary {
  decltype(&::RAND_bytes) randomBytes;
  decltype(&::PKCS5_PBKDF2_HMAC) pbkdf2Hmac;
  decltype(&::EVP_sha256) sha256;
};

// The library, opened once (any thread) and kept for the rest of the process.
// Throws std::runtime_error when it is missing or lacks a call.
const CryptoLibrary& crypto();

}  // namespace talvio
