#pragma once

#include "core/utils/clock.h"
#include "core/utils/lifetime.h"

#include <chrono>
#include <memory>
#include <optional>

namespace talvio {

class TalvioDatabase;

// Keeps the full-text indexes up with the message rows. A write only queues
// its rows (message_index_queue), so a sync pays for plain row inserts; once
// writes pause (or have gone on for a while), the queue is indexed here in
// chunks, each its own job so that statements queued meanwhile are not held
// up for long. After a large catch-up the indexes' segments are merged in
// small steps. A search indexes whatever still waits before it reads
// (MessagesDao::search).
class MessageIndexer {
 public:
  // How long writes must pause before indexing starts.
  static constexpr std::chrono::milliseconds quietPeriod{300};
  // How long writes that never pause keep indexing waiting.
  static constexpr std::chrono::milliseconds longestWait{2000};
  // Rows per indexing job: tens of milliseconds of work, so that a read queued
  // behind one is not held up for long.
  static constexpr int chunkRows = 500;
  // Rows indexed since the last merge that make merging pay.
  static constexpr int mergeAfterRows = 20'000;
  // A queue left by an earlier run is looked at this long after opening, out of start-up's way.
  static constexpr std::chrono::milliseconds firstLook{2000};

  explicit MessageIndexer(TalvioDatabase& db);
  MessageIndexer(const MessageIndexer&) = delete;
  MessageIndexer& operator=(const MessageIndexer&) = delete;

  // No job is started from here on.
  void stop();

 private:
  void wake(std::chrono::milliseconds delay);
  QCoro::Task<> catchUp();

  TalvioDatabase& db_;
  bool running_ = false;
  bool wokenWhileRunning_ = false;
  int sinceMerge_ = 0;
  std::optional<std::chrono::nanoseconds> waitingSince_;
  std::unique_ptr<TimerHandle> timer_;
  Lifetime lifetime_;
};

}  // namespace talvio
