/*
 * Turns a PIN into a salted, slow hash and checks a PIN against a stored one. Both paths move the
 * PIN's UTF-8 bytes into an awaitable that derives the key on a worker thread, wipes those bytes
 * and queues the caller's resumption on the application's thread. The stored record carries its
 * own algorithm, iteration count and salt, so checking depends on the record and not on the
 * hasher's current settings.
 */
#include "features/app_lock/data/pbkdf2_pin_hasher.h"

#include "core/security/crypto_library.h"
#include "core/security/secret_wipe.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include <climits>
#include <coroutine>
#include <stdexcept>

namespace talvio {

namespace {

QByteArray secureRandomBytes(int length) {
  QByteArray bytes(length, Qt::Uninitialized);
  // The buffer starts uninitialized, so a failed call must throw: returning it would pass off
  // leftover memory as random bytes.
  if (crypto().randomBytes(reinterpret_cast<unsigned char*>(bytes.data()), length) != 1) {
    throw std::runtime_error("secure random source failed");
  }
  return bytes;
}

// data() detaches a QByteArray that shares its buffer, and the wipe would then clear only a fresh
// copy. Pass an array that is the sole owner of its bytes.
void wipe(QByteArray& bytes) {
  if (!bytes.isEmpty()) wipeSecret(bytes.data(), static_cast<size_t>(bytes.size()));
  bytes.clear();
}

// Derives on a short worker job and resumes the caller on the UI thread. The
// PIN bytes have a single owner, wiped once the job is done (also on an error).
class Derivation {
 public:
  Derivation(QByteArray pin, QByteArray salt, qint64 iterations)
      : state_(std::make_shared<State>()),
        pin_(std::make_shared<QByteArray>(std::move(pin))),
        salt_(std::move(salt)),
        iterations_(iterations) {}

  // Always suspends, so the slow derivation never runs on the awaiting thread.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> caller) {
    auto* context = QCoreApplication::instance();
    // Only the pointer is copied, so the wipe reaches the one buffer of PIN bytes.
    auto job = [state = state_, pin = pin_, salt = salt_, iterations = iterations_, caller, context] {
      try {
        state->derived = pbkdf2HmacSha256(*pin, salt, iterations, Pbkdf2PinHasher::keyLength);
      } catch (...) {
        // An exception must not end the job here, or the caller would never be resumed. It is kept
        // and thrown again in await_resume.
        state->error = std::current_exception();
      }
      wipe(*pin);
      // Comes last: once the resumption is queued, the caller may read the state at any moment, so
      // the result and the wipe must be finished.
      QMetaObject::invokeMethod(
          context, [caller] { caller.resume(); }, Qt::QueuedConnection);
    };
    (void)QtConcurrent::run(std::move(job));
  }
  QByteArray await_resume() {
    if (state_->error) std::rethrow_exception(state_->error);
    return std::move(state_->derived);
  }

 private:
  struct State {
    QByteArray derived;
    std::exception_ptr error;
  };
  std::shared_ptr<State> state_;
  std::shared_ptr<QByteArray> pin_;
  QByteArray salt_;
  qint64 iterations_;
};

// Base64 that must be valid; nothing otherwise.
std::optional<QByteArray> strictBase64(const QString& text) {
  auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // Qt also decodes Base64 without its padding, so the length is checked too: "QUI=" gives the two
  // bytes "AB", while "QUI" is refused. Empty text passes as empty bytes, which verify turns down
  // itself.
  if (!decoded || text.size() % 4 != 0) return std::nullopt;
  return std::move(decoded.decoded);
}

}  // namespace

QByteArray pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, qint64 iterations, int length) {
  // The library takes the count as an int, so a larger value would be changed by the cast below
  // instead of being refused.
  if (iterations <= 0 || iterations > INT_MAX) throw std::invalid_argument("pbkdf2: iteration count out of range");
  QByteArray out(length, Qt::Uninitialized);
  const CryptoLibrary& library = crypto();
  const int ok = library.pbkdf2Hmac(password.constData(), static_cast<int>(password.size()),
                                    reinterpret_cast<const unsigned char*>(salt.constData()),
                                    static_cast<int>(salt.size()), static_cast<int>(iterations), library.sha256(),
                                    length, reinterpret_cast<unsigned char*>(out.data()));
  if (ok != 1) throw std::runtime_error("pbkdf2: derivation failed");
  return out;
}

// Differences are gathered with OR, so a later equal byte cannot clear an earlier mismatch: 0x41
// against 0x43 leaves 0x02 in acc to the end. Only a length mismatch returns early.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char acc = 0;
  for (qsizetype i = 0; i < a.size(); ++i) {
    acc |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return acc == 0;
}

// Keep the count between minIterations and maxIterations: hash() would store a count outside them,
// but verify() would then refuse the right PIN.
Pbkdf2PinHasher::Pbkdf2PinHasher(qint64 iterations, RandomSource randomBytes)
    : iterations_(iterations), randomBytes_(randomBytes ? std::move(randomBytes) : RandomSource(secureRandomBytes)) {}

// Each call draws a new salt, so the same PIN gives a different record every time. The 16-byte
// salt becomes 24 Base64 characters and the 32-byte key 44.
QCoro::Task<PinHash> Pbkdf2PinHasher::hash(QString pin) {
  const QByteArray salt = randomBytes_(saltLength);
  if (salt.size() != saltLength) throw std::runtime_error("random source gave a short salt");
  Derivation derivation(pin.toUtf8(), salt, iterations_);
  const QByteArray derived = co_await derivation;
  co_return PinHash{QString::fromLatin1(algorithmName), iterations_, QString::fromLatin1(salt.toBase64()),
                    QString::fromLatin1(derived.toBase64())};
}

// A malformed or unknown record counts as a mismatch, while a failing derivation throws. The
// iteration bounds are checked before any work starts, so a damaged count cannot keep a worker
// busy without limit.
QCoro::Task<bool> Pbkdf2PinHasher::verify(QString pin, PinHash stored) {
  if (stored.algorithm != QLatin1String(algorithmName)) co_return false;
  if (stored.iterations < minIterations || stored.iterations > maxIterations) co_return false;
  const auto salt = strictBase64(stored.salt);
  const auto expected = strictBase64(stored.hash);
  if (!salt || !expected || salt->isEmpty() || expected->size() != keyLength) co_return false;
  Derivation derivation(pin.toUtf8(), *salt, stored.iterations);
  QByteArray derived = co_await derivation;
  const bool same = constantTimeEquals(derived, *expected);
  wipe(derived);
  co_return same;
}

const Provider<std::shared_ptr<PinHasher>> pinHasherProvider{
    QStringLiteral("pinHasherProvider"),
    [](Ref&) -> std::shared_ptr<PinHasher> { return std::make_shared<Pbkdf2PinHasher>(); }};

}  // namespace talvio
