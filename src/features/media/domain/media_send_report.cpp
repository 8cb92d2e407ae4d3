/*
 * Combines send reports and prints one; the text gives the number of refused files and leaves out
 * the client ids.
 */
#include "features/media/domain/media_send_report.h"

namespace talvio {

MediaSendReport MediaSendReport::merged(const MediaSendReport& other) const {
  MediaSendReport sum = *this;
  sum.sentCount += other.sentCount;
  sum.tooLarge += other.tooLarge;
  sum.unreadableCount += other.unreadableCount;
  // A duplicate id is kept.
  sum.clientIds += other.clientIds;
  return sum;
}

QString MediaSendReport::toString() const {
  return QStringLiteral("MediaSendReport(sent: %1, tooLarge: %2, unreadable: %3)")
      .arg(sentCount)
      .arg(tooLarge.size())
      .arg(unreadableCount);
}

}  // namespace talvio
