#include "core/db/wal_check.h"

#include <QFile>

#include <cstdint>

namespace talvio {

namespace {

constexpr std::uint32_t kWalMagicLittle = 0x377f0682;
constexpr std::uint32_t kWalMagicBig = 0x377f0683;
constexpr qint64 kWalHeaderBytes = 32;
constexpr qint64 kWalFrameHeaderBytes = 24;

std::uint32_t walWordAt(const QByteArray& bytes, qint64 at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

std::uint32_t walWordIn(const QByteArray& bytes, qint64 at, bool bigEndian) {
  if (bigEndian) return walWordAt(bytes, at);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
  return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | std::uint32_t(p[0]);
}

struct WalSum {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  bool operator==(const WalSum&) const = default;
};

// SQLite's running checksum over `length` bytes (a multiple of 8) from `at`.
WalSum walSumOver(const QByteArray& bytes, qint64 at, qint64 length, bool bigEndian, WalSum sum) {
  for (qint64 i = at; i < at + length; i += 8) {
    sum.first += walWordIn(bytes, i, bigEndian) + sum.second;
    sum.second += walWordIn(bytes, i + 4, bigEndian) + sum.first;
  }
  return sum;
}

bool isWalPageSize(std::uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

}  // namespace

WalState checkWal(const QString& walPath) {
  QFile file(walPath);
  if (!file.open(QIODevice::ReadOnly)) return WalState::whole;
  const QByteArray log = file.readAll();
  if (log.size() < kWalHeaderBytes) return WalState::whole;

  const std::uint32_t magic = walWordAt(log, 0);
  const std::uint32_t pageSize = walWordAt(log, 8);
  // A header SQLite cannot use makes it skip the log as a whole.
  const bool headerReadable = (magic == kWalMagicLittle || magic == kWalMagicBig) && isWalPageSize(pageSize);
  const qint64 frameBytes = kWalFrameHeaderBytes + (headerReadable ? pageSize : 512);
  const bool holdsAFrame = log.size() >= kWalHeaderBytes + frameBytes;
  if (!headerReadable) return holdsAFrame ? WalState::dropsCommits : WalState::whole;
  const bool bigEndian = (magic & 1) != 0;
  WalSum sum = walSumOver(log, 0, 24, bigEndian, {});
  if (!(sum == WalSum{walWordAt(log, 24), walWordAt(log, 28)})) {
    return holdsAFrame ? WalState::dropsCommits : WalState::whole;
  }
  const std::uint32_t salt1 = walWordAt(log, 16);
  const std::uint32_t salt2 = walWordAt(log, 20);

  // The frames SQLite reads: each of this log's generation (its salts), with
  // the running checksum; it stops at the first that is not.
  qint64 at = kWalHeaderBytes;
  for (; at + frameBytes <= log.size(); at += frameBytes) {
    if (walWordAt(log, at + 8) != salt1 || walWordAt(log, at + 12) != salt2) break;
    if (walWordAt(log, at) == 0) break;
    WalSum next = walSumOver(log, at, 8, bigEndian, sum);
    next = walSumOver(log, at + kWalFrameHeaderBytes, pageSize, bigEndian, next);
    if (!(next == WalSum{walWordAt(log, at + 16), walWordAt(log, at + 20)})) break;
    sum = next;
  }
  // Frames of an older generation after the end are left-overs; a commit of
  // this generation there was written, and will not be read.
  for (; at + frameBytes <= log.size(); at += frameBytes) {
    const bool thisGeneration = walWordAt(log, at + 8) == salt1 && walWordAt(log, at + 12) == salt2;
    if (thisGeneration && walWordAt(log, at + 4) != 0) return WalState::dropsCommits;
  }
  return WalState::whole;
}

}  // namespace talvio
