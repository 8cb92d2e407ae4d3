/*
 * Keeps one unbroken run of sequence numbers per chat, which noteRead() grows or replaces and
 * covers() checks against.
 */
#include "features/messages/data/thread_watermarks.h"

#include <algorithm>

namespace talvio {

void ThreadWatermarks::noteRead(const QString& chatId, qint64 low, qint64 high) {
  if (high < low) return;
  low = std::max<qint64>(low, 1);
  const auto it = ranges_.find(chatId);
  if (it == ranges_.end()) {
    ranges_.insert(chatId, Range{low, high});
    return;
  }
  Range& known = *it;
  // The + 1 joins runs that merely touch: 10–20 and 21–30 become 10–30. With 22–30, number 21
  // would be a hole, so the newer run replaces the old one; an older separate run such as 1–5 is
  // ignored.
  const bool meets = low <= known.high + 1 && high + 1 >= known.low;
  if (meets) {
    known = Range{std::min(known.low, low), std::max(known.high, high)};
  } else if (high > known.high) {
    known = Range{low, high};
  }
}

void ThreadWatermarks::forget(const QString& chatId) { ranges_.remove(chatId); }

std::optional<ThreadWatermarks::Range> ThreadWatermarks::range(const QString& chatId) const {
  const auto it = ranges_.constFind(chatId);
  if (it == ranges_.constEnd()) return std::nullopt;
  return *it;
}

bool ThreadWatermarks::covers(const QString& chatId, qint64 low, qint64 high) const {
  const auto known = range(chatId);
  return known && known->low <= low && high <= known->high;
}

}  // namespace talvio
