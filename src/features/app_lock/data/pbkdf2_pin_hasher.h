#pragma once

#include "core/di/provider.h"
#include "features/app_lock/domain/pin_hasher.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace talvio {

// PBKDF2-HMAC-SHA-256 with a 16-byte random salt and a 32-byte key. The
// derivation runs on a short QtConcurrent job; the PIN bytes it gets are wiped
// once it is done.
class Pbkdf2PinHasher final : public PinHasher {
 public:
  static constexpr const char* algorithmName = "pbkdf2-hmac-sha256";
  static constexpr qint64 defaultIterations = 100000;
  static constexpr qint64 minIterations = 1000;
  static constexpr qint64 maxIterations = 10000000;
  static constexpr int saltLength = 16;
  static constexpr int keyLength = 32;

  // `randomBytes` fills a buffer of the given length; OpenSSL's secure source by default.
  using RandomSource = std::function<QByteArray(int)>;
  explicit Pbkdf2PinHasher(qint64 iterations = defaultIterations, RandomSource randomBytes = {});

  QCoro::Task<PinHash> hash(QString pin) override;
  QCoro::Task<bool> verify(QString pin, PinHash stored) override;

 private:
  qint64 iterations_;
  RandomSource randomBytes_;
};

// PBKDF2-HMAC-SHA-256 of `password` and `salt`, `length` bytes. Throws on an OpenSSL failure.
QByteArray pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, qint64 iterations, int length);

// Same length and bytes, looking at every byte whatever the differences.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

extern const Provider<std::shared_ptr<PinHasher>> pinHasherProvider;

}  // namespace talvio
