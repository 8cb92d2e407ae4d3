#pragma once

#include <QString>

namespace talvio {

// What SQLite will make of a store's write-ahead log when the store next
// opens, read before it does (opening replays the log and may fold it away).
enum class WalState {
  // No log, or one SQLite reads to its end: every commit in it counts.
  whole,
  // SQLite will stop reading it before commits that are in the file: a
  // damaged frame, or a damaged header that makes it skip the whole log.
  // Those commits are lost, without any error from SQLite.
  dropsCommits,
};

// Reads the log at `walPath` the way SQLite does (header, salts and the
// running checksum of each frame). Never throws; an unreadable file counts as
// whole, as SQLite has nothing to go on either.
WalState checkWal(const QString& walPath);

}  // namespace talvio
